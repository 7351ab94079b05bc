// The scripted view.
#include "shell/scripted_view.h"

namespace kvr {

namespace {

// The transcript form of a box, also used to show what was expected when a box differs; any kind
// other than Error and Confirmation is written as "[info]".
std::string BoxEntry(TMessageKind kind, const std::string& text) {
    switch (kind) {
        case TMessageKind::Error: return "[error] " + text;
        case TMessageKind::Confirmation: return "[confirm] " + text;
        default: return "[info] " + text;
    }
}

// Indexes by the value of Item, so the order of names must match the order of the enum's members:
// Box, Exception, Report, OpenDialog, SaveDialog.
const char* ItemName(int item) {
    static const char* const names[] = {"box", "exception", "report", "open dialog", "save dialog"};
    return names[item];
}

}  // namespace

// Every control in kAllControls gets its starting state here; Enabled reads with at, which throws
// std::out_of_range for a control that was never put in the map.
TScriptedView::TScriptedView() {
    for (const TControl control : kAllControls) enabled_[control] = InitiallyEnabled(control);
}

// Expectations queue in call order, and Take only looks at the front, so a script must list items
// in the exact order they will arrive.
void TScriptedView::ExpectBox(TMessageKind kind, std::string text, bool answerYes) {
    script_.push_back({Item::Box, kind, std::move(text), answerYes, std::nullopt});
}

void TScriptedView::ExpectException(std::string text) {
    script_.push_back({Item::Exception, TMessageKind::Error, std::move(text), false, std::nullopt});
}

void TScriptedView::ExpectReport() { script_.push_back({Item::Report, TMessageKind::Error, {}, false, std::nullopt}); }

void TScriptedView::ExpectOpenDialog(std::optional<std::string> answer) {
    script_.push_back({Item::OpenDialog, TMessageKind::Error, {}, false, std::move(answer)});
}

void TScriptedView::ExpectSaveDialog(std::optional<std::string> answer) {
    script_.push_back({Item::SaveDialog, TMessageKind::Error, {}, false, std::move(answer)});
}

// Only stops unexpected arrivals from being logged; queued expectations are still taken when their
// item reaches the front.
void TScriptedView::Unscripted(bool answerYes) {
    strict_ = false;
    unscriptedAnswer_ = answerYes;
}

// Items without text end with a space, as "report " or "open dialog ".
std::vector<std::string> TScriptedView::Unmet() const {
    std::vector<std::string> unmet;
    for (const Expectation& e : script_) unmet.push_back(std::string(ItemName(static_cast<int>(e.item))) + " " + e.text);
    return unmet;
}

// Echo sees the entry before it is moved into the transcript.
void TScriptedView::Record(std::string entry) {
    if (Echo) Echo(entry);
    transcript_.push_back(std::move(entry));
}

// Only the item is compared, not the text. A different item leaves the script as it was: with
// [Report] queued, an arriving Box is logged as unexpected and Report stays at the front.
std::optional<TScriptedView::Expectation> TScriptedView::Take(Item item, const std::string& what) {
    if (!script_.empty() && script_.front().item == item) {
        Expectation next = std::move(script_.front());
        script_.pop_front();
        return next;
    }
    if (strict_) unexpected_.push_back(what);
    return std::nullopt;
}

// The default answer is No when scripted and the fixed answer when unscripted. A queued box with a
// different kind or text is still consumed and its answer used, and the mismatch is logged even
// when unscripted. Boxes that are not confirmations return false without an answer suffix; a
// confirmation scripted Yes records "[confirm] TEXT -> Yes" and returns true.
bool TScriptedView::MessageBox(const std::string& text, TMessageKind kind) {
    const std::string entry = BoxEntry(kind, text);
    bool answer = !strict_ && unscriptedAnswer_;
    if (const auto expected = Take(Item::Box, entry)) {
        if (expected->kind != kind || expected->text != text) {
            unexpected_.push_back(entry + " (expected " + BoxEntry(expected->kind, expected->text) + ")");
        }
        answer = expected->answerYes;
    }
    if (kind != TMessageKind::Confirmation) {
        Record(entry);
        return false;
    }
    Record(entry + (answer ? " -> Yes" : " -> No"));
    return answer;
}

// A differing text is logged, but the expectation is still consumed.
void TScriptedView::ShowException(const std::string& text) {
    const std::string entry = "[exception] " + text;
    if (const auto expected = Take(Item::Exception, entry); expected && expected->text != text) {
        unexpected_.push_back(entry + " (expected [exception] " + expected->text + ")");
    }
    Record(entry);
}

// The kind and counts are ignored; the lines are kept whole in reports_ and also recorded one per
// entry.
void TScriptedView::ShowReport(const std::vector<std::string>& lines, TReportKind,
                               const std::optional<TPostingCounts>&) {
    Take(Item::Report, "[report]");
    reports_.push_back(lines);
    Record("[report]");
    for (const std::string& line : lines) Record("| " + line);
}

// Gives cancelled both when no open-dialog expectation is at the front and when the queued answer
// is nullopt.
std::optional<std::string> TScriptedView::ExecuteOpenDialog() {
    const auto expected = Take(Item::OpenDialog, "[open]");
    const std::optional<std::string> path = expected ? expected->path : std::nullopt;
    Record("[open] " + path.value_or("(cancelled)"));
    return path;
}

// The proposed name appears only in an unexpected-arrival note, never in the transcript.
std::optional<std::string> TScriptedView::ExecuteSaveDialog(const std::string& proposedName) {
    const auto expected = Take(Item::SaveDialog, "[save] " + proposedName);
    const std::optional<std::string> path = expected ? expected->path : std::nullopt;
    Record("[save] " + path.value_or("(cancelled)"));
    return path;
}

// panels_ holds three entries, so a panel outside 0..2 makes at throw std::out_of_range.
void TScriptedView::SetPanelText(int panel, const std::string& text) {
    panels_.at(static_cast<std::size_t>(panel)) = text;
    if (RecordPanels) Record("[panel " + std::to_string(panel) + "] " + text);
}

std::string TScriptedView::PanelText(int panel) const { return panels_.at(static_cast<std::size_t>(panel)); }

void TScriptedView::SetTabVisible(TTab tab, bool visible) { tabVisible_.at(static_cast<std::size_t>(tab)) = visible; }

bool TScriptedView::Enabled(TControl control) const { return enabled_.at(control); }

// A label that was never set reads as empty.
std::string TScriptedView::LabelText(TLabel label) const {
    const auto found = labels_.find(label);
    return found == labels_.end() ? std::string() : found->second;
}

// Counted even without a hook; the hook may call back into the window, as an event arriving
// mid-command would.
void TScriptedView::ProcessMessages() {
    ++processMessagesCalls_;
    if (OnProcessMessages) OnProcessMessages();
}

}  // namespace kvr
