// The names of the journal's pass kinds and row states.
#include "payroll/posting_journal.h"

#include <utility>

namespace kvr {

namespace {

// The name each row state is written under; JournalRowStateName and ParseJournalRowState both walk
// this list in order, so the first pair that matches decides the result.
constexpr std::pair<JournalRowState, std::string_view> kStateNames[] = {
    {JournalRowState::Sending, "sending"},
    {JournalRowState::Accepted, "accepted"},
    {JournalRowState::Refused, "refused"},
    {JournalRowState::AnswerLost, "answer-lost"},
    {JournalRowState::AlreadyThere, "already-there"},
    {JournalRowState::Deleted, "deleted"},
    {JournalRowState::NotDeleted, "not-deleted"},
    {JournalRowState::EarningCodeError, "earning-code-error"},
    {JournalRowState::NotJoined, "not-joined"},
    {JournalRowState::Differs, "differs"},
    {JournalRowState::JoinedTwice, "joined-twice"},
    {JournalRowState::CodeOnTwoItems, "code-on-two-items"},
    {JournalRowState::NoDate, "no-date"},
};

}  // namespace

// Any kind other than Post is named "undo".
std::string_view JournalPassKindName(JournalPassKind kind) { return kind == JournalPassKind::Post ? "post" : "undo"; }

// Searches the table; a state not listed in it gets an empty name.
std::string_view JournalRowStateName(JournalRowState state) {
    for (const auto& [known, name] : kStateNames) {
        if (known == state) return name;
    }
    return {};
}

// The name must match exactly, letter case included; any other text gives nullopt, so the caller
// can reject the record that held it.
std::optional<JournalRowState> ParseJournalRowState(std::string_view name) {
    for (const auto& [state, known] : kStateNames) {
        if (known == name) return state;
    }
    return std::nullopt;
}

// Returns the first pass record with that number, in file order, or null; the pointer points into
// passes.
const JournalPass* PostingJournal::FindPass(std::int64_t pass) const {
    for (const JournalPass& record : passes) {
        if (record.pass == pass) return &record;
    }
    return nullptr;
}

// The count is put in as it is, so a count of 1 also reads "1 damaged lines".
std::string DamagedLinesText(std::int64_t count) {
    return "The posting journal has " + std::to_string(count) + " damaged lines.";
}

}  // namespace kvr
