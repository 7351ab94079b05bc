// The window's modal dialogs, live or scripted.
#include "gui/modal_seam.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "gui/memo_dialog.h"
#include "gui/qt_text.h"
#include "gui/report_summary.h"

namespace kvr::gui {

namespace {

// The same words label the live buttons and end the Seen entry, so a scripted run records what a
// live one would.
std::string CloseAnswerText(TCloseAnswer answer) {
    switch (answer) {
        case TCloseAnswer::Retry: return "Retry";
        case TCloseAnswer::CloseWithoutSaving: return "Close Without Saving";
        case TCloseAnswer::Cancel: return "Cancel";
    }
    // Reached only by a value outside the enum's three.
    return {};
}

// Tags each message box by kind for Seen; the tag is what tells an error box from an information
// box in a test's expectations.
std::string BoxEntry(TMessageKind kind, const std::string& text) {
    switch (kind) {
        case TMessageKind::Error: return "[error] " + text;
        case TMessageKind::Information: return "[info] " + text;
        case TMessageKind::Plain: return "[message] " + text;
        case TMessageKind::Confirmation: return "[confirm] " + text;
    }
    return text;
}

// "Payroll File|*.bin" as Qt spells it: "Payroll File (*.bin)", pairs of
// description and pattern one per line; empty: every file.
QString QtFilter(const std::string& filter) {
    const QStringList parts = ToQt(filter).split('|');
    QStringList filters;
    // Takes parts two at a time and drops an odd last one: "A|*.a|B|*.b" gives "A (*.a);;B (*.b)".
    // An empty filter splits into one empty part, so the loop never runs.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters.join(";;");
}

}  // namespace

void TModalSeam::Script(std::function<void(const std::string&)> unscripted) {
    // Nothing here turns scripting off again, and answers queued before this call remain queued.
    scripted_ = true;
    unscripted_ = std::move(unscripted);
}

void TModalSeam::AnswerNextBox(bool yes) { answers_.push_back({Kind::Box, yes, std::nullopt, {}}); }

void TModalSeam::ChooseNextFile(std::optional<std::string> path) {
    answers_.push_back({Kind::File, false, std::move(path), {}});
}

void TModalSeam::InspectNextReport(ReportInspector inspect) {
    answers_.push_back({Kind::Report, false, std::nullopt, std::move(inspect)});
}

void TModalSeam::AnswerNextCloseQuestion(TCloseAnswer answer) {
    // Answer's members in order are kind, yes, path, inspect and close; only close is set for this
    // kind.
    answers_.push_back({Kind::Close, false, std::nullopt, {}, answer});
}

std::optional<TModalSeam::Answer> TModalSeam::Take(Kind kind, const std::string& what) {
    // Live runs never look at the queue.
    if (!scripted_) return std::nullopt;
    // A mismatched front answer is not consumed: a queued file answer ahead of a box leaves the
    // box unanswered and stays for the next file dialog.
    if (answers_.empty() || answers_.front().kind != kind) {
        if (unscripted_) unscripted_(what);
        return std::nullopt;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

bool TModalSeam::MessageBox(const std::string& text, TMessageKind kind) {
    return ShowBox(text, kind, BoxEntry(kind, text));
}

// Shown like an error box but recorded as "[exception]", so Seen tells it apart from MessageBox
// with Error.
void TModalSeam::ShowException(const std::string& text) { ShowBox(text, TMessageKind::Error, "[exception] " + text); }

bool TModalSeam::ShowBox(const std::string& text, TMessageKind kind, const std::string& entry) {
    const bool question = kind == TMessageKind::Confirmation;
    bool yes = false;
    if (scripted_) {
        const std::optional<Answer> answer = Take(Kind::Box, entry);
        // Only a confirmation can return true; a Yes queued for an OK-only box is used up and
        // ignored.
        yes = question && answer && answer->yes;
    } else {
        QMessageBox box(parent_);
        box.setWindowTitle(QApplication::applicationName());
        box.setText(ToQt(text));
        switch (kind) {
            case TMessageKind::Error: box.setIcon(QMessageBox::Critical); break;
            case TMessageKind::Information: box.setIcon(QMessageBox::Information); break;
            case TMessageKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
            case TMessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        }
        box.setStandardButtons(question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
        // Any result other than Yes counts as No, and an OK-only box always returns false.
        yes = box.exec() == QMessageBox::Yes;
    }
    // Recorded for live and scripted runs alike; only questions get the " -> Yes" or " -> No"
    // suffix.
    seen_.push_back(question ? entry + (yes ? " -> Yes" : " -> No") : entry);
    return yes;
}

std::optional<std::string> TModalSeam::ExecuteOpenDialog(const TDialogState& dialog) {
    return ExecuteFileDialog(false, dialog, {});
}

std::optional<std::string> TModalSeam::ExecuteSaveDialog(const TDialogState& dialog,
                                                         const std::string& proposedName) {
    return ExecuteFileDialog(true, dialog, proposedName);
}

std::optional<std::string> TModalSeam::ExecuteFileDialog(bool save, const TDialogState& dialog,
                                                         const std::string& proposedName) {
    // Built from the filter as the core spells it, not the Qt form, e.g. "[save Text File|*.txt]".
    const std::string entry = std::string(save ? "[save " : "[open ") + dialog.Filter + "]";
    std::optional<std::string> chosen;
    if (scripted_) {
        // The queued path may itself be empty, meaning cancelled; no matching answer also leaves
        // it cancelled.
        if (const std::optional<Answer> answer = Take(Kind::File, entry)) chosen = answer->path;
    } else {
        QString start = PathToQt(dialog.InitialDir);
        // The proposed name follows the initial folder after a "/": "C:\Data" and "Posting
        // Report.txt" give "C:\Data/Posting Report.txt"; with no folder, the name alone.
        if (save && !proposedName.empty()) start = start.isEmpty() ? PathToQt(proposedName) : start + "/" + PathToQt(proposedName);
        const QString path = save ? QFileDialog::getSaveFileName(parent_, "Save As", start, QtFilter(dialog.Filter))
                                  : QFileDialog::getOpenFileName(parent_, "Open", start, QtFilter(dialog.Filter));
        // Qt gives an empty path on cancel; a chosen one is turned into native separators before
        // it reaches the core.
        if (!path.isEmpty()) chosen = PathFromQt(QDir::toNativeSeparators(path));
    }
    seen_.push_back(entry + " " + chosen.value_or("(cancelled)"));
    return chosen;
}

void TModalSeam::ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                             const std::optional<TPostingCounts>& counts) {
    // The lines are recorded before anything else, so even a scripted report with no answer
    // appears in Seen.
    seen_.push_back("[report]");
    for (const std::string& line : lines) seen_.push_back("| " + line);
    std::optional<Answer> answer;
    // Take runs only when scripted; live, answer stays empty and the dialog is executed below.
    if (scripted_ && !(answer = Take(Kind::Report, "[report]"))) return;
    // Owned by the main window, so that it stays in front of it; it goes
    // once the events it still has pending are handled.
    auto* dialog = new TfmDlgMemo(parent_);
    dialog->setWindowTitle(ToQt(ReportTitle(kind)));
    dialog->SetSummary(ReportSummary(lines, kind, counts));
    dialog->SetLines(lines);
    // Saving from the report goes through this same seam, so ChooseNextFile answers it and Seen
    // records it, with "Posting Report.txt" proposed for a posting report.
    dialog->ChooseSaveFile = [this, kind] {
        return ExecuteSaveDialog(TDialogState{"Text File|*.txt", {}}, ReportTitle(kind) + ".txt");
    };
    // Save errors are recorded as "[exception]" entries.
    dialog->ShowError = [this](const std::string& text) { ShowException(text); };
    if (answer) {
        // The inspector is optional; the scripted dialog is built in full, but is never executed
        // and is closed at once.
        if (answer->inspect) answer->inspect(*dialog);
        dialog->accept();
    } else {
        dialog->Execute();
    }
    dialog->deleteLater();
}

TCloseAnswer TModalSeam::AskAfterFailedSave(const std::vector<std::string>& failures) {
    std::string text;
    // Failures are joined one per line; an empty list gives an empty text.
    for (const std::string& failure : failures) text += (text.empty() ? "" : "\n") + failure;
    const std::string entry = "[not saved] " + text;
    // Also the answer for a scripted arrival that finds no queued one.
    TCloseAnswer chosen = TCloseAnswer::CloseWithoutSaving;
    if (scripted_) {
        if (const std::optional<Answer> answer = Take(Kind::Close, entry)) chosen = answer->close;
    } else {
        QMessageBox box(parent_);
        box.setWindowTitle(QApplication::applicationName());
        box.setIcon(QMessageBox::Warning);
        box.setText(ToQt(text));
        box.setInformativeText("Closing now loses the changes that could not be saved.");
        QPushButton* retry = box.addButton(ToQt(CloseAnswerText(TCloseAnswer::Retry)), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(ToQt(CloseAnswerText(TCloseAnswer::CloseWithoutSaving)), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(ToQt(CloseAnswerText(TCloseAnswer::Cancel)), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(cancel);
        box.exec();
        // Closing the box in any other way, including Escape, counts as Cancel.
        chosen = box.clickedButton() == retry     ? TCloseAnswer::Retry
                 : box.clickedButton() == discard ? TCloseAnswer::CloseWithoutSaving
                                                  : TCloseAnswer::Cancel;
    }
    seen_.push_back(entry + " -> " + CloseAnswerText(chosen));
    return chosen;
}

}  // namespace kvr::gui
