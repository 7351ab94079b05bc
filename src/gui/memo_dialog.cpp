// The report window.
#include "gui/memo_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "gui/qt_text.h"
#include "support/file_io.h"

namespace kvr::gui {

namespace {

// The desktop's fixed-pitch font at the size of the desktop's own text.
QFont ReportFont() {
    // Starts from the platform's fixed-pitch family and copies only the desktop font's size, so
    // the report's columns line up while the text stays the size of the rest of the desktop.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont desktop = QApplication::font();
    // A font sized in pixels has no point size (Qt reports -1), so its pixel size is copied
    // instead; when neither is set, the fixed font keeps its own size.
    if (desktop.pointSizeF() > 0) {
        font.setPointSizeF(desktop.pointSizeF());
    } else if (desktop.pixelSize() > 0) {
        font.setPixelSize(desktop.pixelSize());
    }
    return font;
}

// Wide enough for a posting report's line of about 100 characters and tall
// enough for 25 lines, but never larger than most of the screen.
QSize StartSize(const QFontMetrics& metrics, const QWidget* near) {
    // With an 8-pixel M and 16-pixel line spacing, this gives 800 + 40 = 840 wide and 16 × 25 + 90
    // = 490 high.
    QSize size(metrics.horizontalAdvance(QString(100, 'M')) + 40, metrics.lineSpacing() * 25 + 90);
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (screen) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // The floor is applied after the screen bound, so even a screen smaller than 493 × 176 gets a
    // window at least that large.
    return size.expandedTo(QSize(493, 176));
}

}  // namespace

TfmDlgMemo::TfmDlgMemo(QWidget* parent) : QDialog(parent) {
    setObjectName("fmDlgMemo");
    setWindowTitle("Dialog");
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);

    Summary1 = new QLabel(this);
    Summary1->setObjectName("Summary1");
    Summary1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Summary1);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setFont(ReportFont());
    // A report's lines are columns: wrapping them would break the columns.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stretch factor 1 gives the text area alone the height the dialog gains when it is resized.
    layout->addWidget(RichEdit1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    CopyBtn = new QPushButton("Copy", panel);
    CopyBtn->setObjectName("CopyBtn");
    // Not auto-default, so Enter still means OK while Copy or Save has focus.
    CopyBtn->setAutoDefault(false);
    SaveBtn = new QPushButton("Save...", panel);
    SaveBtn->setObjectName("SaveBtn");
    SaveBtn->setAutoDefault(false);
    OKBtn = new QPushButton("OK", panel);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    for (QPushButton* button : {CopyBtn, SaveBtn, OKBtn}) buttons->addWidget(button);
    connect(CopyBtn, &QPushButton::clicked, this, &TfmDlgMemo::CopyText);
    connect(SaveBtn, &QPushButton::clicked, this, &TfmDlgMemo::SaveText);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(panel);

    // Measured with the report font set on the text area above, so this must stay after setFont;
    // the parent picks the screen that bounds the size.
    resize(StartSize(QFontMetrics(RichEdit1->font()), parent));
}

void TfmDlgMemo::Execute() { exec(); }

void TfmDlgMemo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Enter closes the report at once; a click puts the caret into the text.
    OKBtn->setFocus();
}

std::string TfmDlgMemo::Text() const {
    std::string text;
    // A document always has at least one block, so an empty text area yields an empty string
    // rather than nothing.
    for (QTextBlock block = RichEdit1->document()->begin(); block.isValid(); block = block.next()) {
        // The separator goes before every block but the first, so nothing trails: blocks "a" and
        // "b" give "a\r\nb".
        if (block != RichEdit1->document()->begin()) text += "\r\n";
        text += FromQt(block.text());
    }
    return text;
}

void TfmDlgMemo::SetText(const std::string& text) {
    QString lines = ToQt(text);
    // Turns Windows line ends into single breaks, so SetText("a\r\nb") followed by Text() gives
    // back "a\r\nb".
    lines.replace("\r\n", "\n");
    RichEdit1->setPlainText(lines);
}

void TfmDlgMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    // An empty vector empties the text area, and a line that itself holds "\r\n" becomes several
    // lines.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
    SetText(text);
}

void TfmDlgMemo::SetSummary(const std::string& summary) { Summary1->setText(ToQt(summary)); }

std::string TfmDlgMemo::Summary() const { return FromQt(Summary1->text()); }

// Copies Qt's own text, with "\n" between lines and no Windows-1252 conversion, unlike Text() and
// the saved file.
void TfmDlgMemo::CopyText() { QGuiApplication::clipboard()->setText(RichEdit1->toPlainText()); }

void TfmDlgMemo::SaveText() {
    if (!ChooseSaveFile) return;
    const std::optional<std::string> path = ChooseSaveFile();
    if (!path) return;
    try {
        // The program's own 8-bit text, each line ended as Windows ends it.
        ReplaceFileAtomically(*path, Text() + "\r\n");
    } catch (const std::exception& e) {
        // With ShowError unset, a failed save goes unreported; either way the dialog stays open.
        if (ShowError) ShowError(e.what());
    }
}

}  // namespace kvr::gui
