// Every modal thing the main window shows passes through here: message boxes,
// the default error display, the open and save dialogs and the memo report.
// Live, the real dialogs are shown. Scripted (in tests), nothing modal is
// shown: each arrival takes the next answer queued for its kind, and one
// that finds none is handed to the unscripted handler, answered No or
// cancelled, and the run goes on.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/main_view.h"
#include "support/operator_interface.h"

class QWidget;

namespace kvr::gui {

class TfmDlgMemo;

// The operator's answer when saving on close failed.
enum class TCloseAnswer { Retry, CloseWithoutSaving, Cancel };

class TModalSeam {
public:
    explicit TModalSeam(QWidget* parent) : parent_(parent) {}

    bool MessageBox(const std::string& text, TMessageKind kind);
    void ShowException(const std::string& text);
    std::optional<std::string> ExecuteOpenDialog(const TDialogState& dialog);
    std::optional<std::string> ExecuteSaveDialog(const TDialogState& dialog, const std::string& proposedName);
    void ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                    const std::optional<TPostingCounts>& counts);
    // Closing could not save what changed (failures: the errors' texts):
    // "Retry", "Close Without Saving" or "Cancel".
    TCloseAnswer AskAfterFailedSave(const std::vector<std::string>& failures);

    // ---- the script
    using ReportInspector = std::function<void(TfmDlgMemo& dialog)>;
    // From now on nothing modal is shown; unscripted gets a line naming each
    // arrival that found no answer.
    void Script(std::function<void(const std::string&)> unscripted);
    // The next message box or error display is answered Yes (or No; OK for
    // the boxes that have only OK).
    void AnswerNextBox(bool yes = false);
    // The next open or save dialog chooses path; nothing: it is cancelled.
    void ChooseNextFile(std::optional<std::string> path);
    // The next report is put into a real dialog, handed to inspect, and
    // closed as OK closes it.
    void InspectNextReport(ReportInspector inspect = {});
    // The next question after a failed save on close is answered so; one
    // not scripted closes without saving.
    void AnswerNextCloseQuestion(TCloseAnswer answer);

    // What arrived, scripted or live, one entry each: "[error] TEXT",
    // "[info] TEXT", "[message] TEXT", "[confirm] TEXT -> Yes|No",
    // "[exception] TEXT", "[open FILTER] PATH|(cancelled)", "[save FILTER]
    // ...", "[report]" followed by "| LINE" per line, and "[not saved] TEXT
    // -> Retry|Close Without Saving|Cancel".
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    enum class Kind { Box, File, Report, Close };
    struct Answer {
        Kind kind;
        bool yes = false;
        std::optional<std::string> path;
        ReportInspector inspect;
        TCloseAnswer close = TCloseAnswer::CloseWithoutSaving;
    };
    // The queued answer for an arrival of kind, when scripted; when the
    // next one is of another kind, or none is queued, the arrival is told to
    // the unscripted handler.
    std::optional<Answer> Take(Kind kind, const std::string& what);
    bool ShowBox(const std::string& text, TMessageKind kind, const std::string& entry);
    std::optional<std::string> ExecuteFileDialog(bool save, const TDialogState& dialog,
                                                 const std::string& proposedName);

    QWidget* parent_;
    bool scripted_ = false;
    std::function<void(const std::string&)> unscripted_;
    std::deque<Answer> answers_;
    std::vector<std::string> seen_;
};

}  // namespace kvr::gui
