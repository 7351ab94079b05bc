// TfmDlgMemo: the report window. It shows a report's lines exactly as they
// are, unwrapped, in a fixed-pitch font at the desktop's size, with scroll
// bars both ways, a title naming the report and a summary line above the
// text; "Copy" puts the text on the clipboard, "Save..." writes it to a file
// and "OK" closes the window.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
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
    void SetSummary(const std::string& summary);
    std::string Summary() const;

    // Where "Save..." writes the text: the chosen path, or nothing when the
    // operator cancelled. Unset: "Save..." does nothing.
    std::function<std::optional<std::string>()> ChooseSaveFile;
    // Shows why the text could not be saved.
    std::function<void(const std::string& text)> ShowError;

    QLabel* Summary1;
    QPlainTextEdit* RichEdit1;
    QPushButton* CopyBtn;
    QPushButton* SaveBtn;
    QPushButton* OKBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CopyText();
    void SaveText();
};

}  // namespace kvr::gui
