// A multi-line text box without word wrap over a list of lines that the
// program fills directly: the box shows the list as it stands whenever it
// comes into view.
#pragma once

#include <QPlainTextEdit>

#include "xml/xml_lines.h"

namespace kvr::gui {

class TLineBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TLineBox(QWidget* parent = nullptr);
    XmlLines& Lines() { return lines_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    XmlLines lines_;
};

}  // namespace kvr::gui
