// The memo dialog.
#include "gui/memo_dialog.h"

#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace kvr::gui {

namespace {

// The system's fixed-pitch font at 11 pixels, in place of "Fixedsys".
QFont ReportFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    return font;
}

}  // namespace

TfmDlgMemo::TfmDlgMemo(QWidget* parent) : QDialog(parent) {
    setObjectName("fmDlgMemo");
    setWindowTitle("Dialog");
    resize(493, 176);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setFont(ReportFont());
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(RichEdit1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    panel->setFixedHeight(25);
    OKBtn = new QPushButton("OK", panel);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(206, 0, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(panel);
}

void TfmDlgMemo::Execute() { exec(); }

void TfmDlgMemo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Enter closes the report at once; a click puts the caret into the text.
    OKBtn->setFocus();
}

std::string TfmDlgMemo::Text() const {
    std::string text;
    for (QTextBlock block = RichEdit1->document()->begin(); block.isValid(); block = block.next()) {
        if (block != RichEdit1->document()->begin()) text += "\r\n";
        text += FromQt(block.text());
    }
    return text;
}

void TfmDlgMemo::SetText(const std::string& text) {
    QString lines = ToQt(text);
    lines.replace("\r\n", "\n");
    RichEdit1->setPlainText(lines);
}

void TfmDlgMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
    SetText(text);
}

}  // namespace kvr::gui
