// A view without a screen, for tests and unattended runs: it keeps the state
// a window would show, records every box, dialog and report in a transcript,
// and answers from a script. Scripted strictly (the default), any box,
// dialog or report that was not announced with an Expect call is recorded as
// unexpected and answered No / cancelled; unscripted, every box is accepted
// and questions get one fixed answer.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/main_view.h"

namespace kvr {

class TScriptedView : public IMainView {
public:
    TScriptedView();

    // ---- the script
    void ExpectBox(TMessageKind kind, std::string text, bool answerYes = false);
    void ExpectException(std::string text);
    void ExpectReport();
    void ExpectOpenDialog(std::optional<std::string> answer);
    void ExpectSaveDialog(std::optional<std::string> answer);
    // Unscripted: boxes, exceptions and reports are all accepted, questions
    // are answered with answerYes, and the dialogs take the queued answers
    // (cancelled when none is queued).
    void Unscripted(bool answerYes);
    // Called from ProcessMessages, as a real window would run an event that
    // arrived meanwhile; empty by default.
    std::function<void()> OnProcessMessages;

    // ---- what happened
    // One entry per item, in order: "[error] TEXT", "[info] TEXT",
    // "[confirm] TEXT -> Yes|No", "[exception] TEXT", "[report]" followed by
    // "| LINE" per report line, "[open] PATH" or "[open] (cancelled)", the
    // same for "[save]", and with RecordPanels "[panel N] TEXT".
    const std::vector<std::string>& Transcript() const { return transcript_; }
    // Every transcript entry is also handed here as it happens.
    std::function<void(const std::string&)> Echo;
    bool RecordPanels = false;
    // What arrived without being expected, and what was expected but never came.
    const std::vector<std::string>& Unexpected() const { return unexpected_; }
    std::vector<std::string> Unmet() const;
    int ProcessMessagesCalls() const { return processMessagesCalls_; }
    bool BusyPointer() const { return busy_; }
    bool TabVisible(TTab tab) const { return tabVisible_.at(static_cast<std::size_t>(tab)); }
    const std::vector<std::vector<std::string>>& Reports() const { return reports_; }

    // ---- IMessageBoxes
    bool MessageBox(const std::string& text, TMessageKind kind) override;
    void ShowException(const std::string& text) override;

    // ---- IMainView
    void SetPanelText(int panel, const std::string& text) override;
    std::string PanelText(int panel) const override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void SetActiveTab(TTab tab) override { activeTab_ = tab; }
    TTab ActiveTab() const override { return activeTab_; }
    void SetTabVisible(TTab tab, bool visible) override;
    void SetEnabled(TControl control, bool enabled) override { enabled_[control] = enabled; }
    bool Enabled(TControl control) const override;
    void SetLabelText(TLabel label, const std::string& text) override { labels_[label] = text; }
    std::string LabelText(TLabel label) const override;
    void SetShowUnlinkedOnly(bool checked) override { showUnlinkedOnly_ = checked; }
    bool ShowUnlinkedOnly() const override { return showUnlinkedOnly_; }
    void SetBusyPointer(bool busy) override { busy_ = busy; }
    void ProcessMessages() override;
    void ShowRowProgress(int, int) override {}
    TDialogState& OpenDialog() override { return openDialog_; }
    TDialogState& SaveDialog() override { return saveDialog_; }
    std::optional<std::string> ExecuteOpenDialog() override;
    std::optional<std::string> ExecuteSaveDialog(const std::string& proposedName) override;
    void ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                    const std::optional<TPostingCounts>& counts) override;
    XmlLines& memResults() override { return memResults_; }
    XmlLines& memParse() override { return memParse_; }

private:
    enum class Item { Box, Exception, Report, OpenDialog, SaveDialog };
    struct Expectation {
        Item item;
        TMessageKind kind = TMessageKind::Error;
        std::string text;
        bool answerYes = false;
        std::optional<std::string> path;
    };
    void Record(std::string entry);
    // The next expectation when it is of this item, else nothing (and the
    // arrival is recorded as unexpected when scripted).
    std::optional<Expectation> Take(Item item, const std::string& what);

    bool strict_ = true;
    bool unscriptedAnswer_ = false;
    std::deque<Expectation> script_;
    std::vector<std::string> transcript_, unexpected_;
    std::vector<std::vector<std::string>> reports_;
    std::array<std::string, 3> panels_;
    std::string caption_;
    TTab activeTab_ = TTab::Employees;
    std::array<bool, 4> tabVisible_{true, true, true, true};
    std::map<TControl, bool> enabled_;
    std::map<TLabel, std::string> labels_;
    bool showUnlinkedOnly_ = false;
    bool busy_ = false;
    int processMessagesCalls_ = 0;
    TDialogState openDialog_, saveDialog_;
    XmlLines memResults_, memParse_;
};

}  // namespace kvr
