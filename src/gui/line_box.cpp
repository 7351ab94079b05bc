// The line list's text box.
#include "gui/line_box.h"

#include "gui/qt_text.h"

namespace kvr::gui {

TLineBox::TLineBox(QWidget* parent) : QPlainTextEdit(parent) { setLineWrapMode(QPlainTextEdit::NoWrap); }

// The list's text is taken a buffer at a time rather than line by line: a
// response can hold hundreds of thousands of lines.
void TLineBox::showEvent(QShowEvent* event) {
    QString text;
    for (const std::string_view piece : lines_.Pieces()) text += ToQt(piece);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The box shows no empty line after the last one.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    setPlainText(text);
    QPlainTextEdit::showEvent(event);
}

}  // namespace kvr::gui
