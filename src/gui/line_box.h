// A multi-line text box without word wrap over a list of lines that the
// program fills directly: the box shows the list as it stands whenever it
// comes into view.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace kvr::gui {

class TLineBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TLineBox(QWidget* parent = nullptr);
    std::vector<std::string>& Lines() { return lines_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> lines_;
};

}  // namespace kvr::gui
