// The line list's text box.
#include "gui/line_box.h"

#include "gui/qt_text.h"

namespace kvr::gui {

TLineBox::TLineBox(QWidget* parent) : QPlainTextEdit(parent) { setLineWrapMode(QPlainTextEdit::NoWrap); }

void TLineBox::showEvent(QShowEvent* event) {
    QStringList lines;
    for (const std::string& line : lines_) lines << ToQt(line);
    setPlainText(lines.join('\n'));
    QPlainTextEdit::showEvent(event);
}

}  // namespace kvr::gui
