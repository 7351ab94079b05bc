// TfmDlgMemo: the modal dialog that shows a report of text lines in a
// fixed-pitch font with one OK button.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace kvr::gui {

class TfmDlgMemo : public QDialog {
    Q_OBJECT

public:
    explicit TfmDlgMemo(QWidget* parent = nullptr);

    // Shows the dialog modally and returns when it is closed, by OK, Enter
    // or the close box alike.
    void Execute();
    // The whole text of RichEdit1, lines separated by "\r\n".
    std::string Text() const;
    void SetText(const std::string& text);
    // Empties the text area and appends each line in order.
    void SetLines(const std::vector<std::string>& lines);

    QPlainTextEdit* RichEdit1;
    QPushButton* OKBtn;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kvr::gui
