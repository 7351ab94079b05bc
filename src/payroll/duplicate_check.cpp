// Matching payroll rows to the time entries QuickBooks holds.
#include "payroll/duplicate_check.h"

#include <limits>
#include <optional>
#include <unordered_map>

#include "payroll/qb_value_text.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "support/errors.h"

namespace kvr {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A separator that no ListID, date or number holds.
constexpr char kSeparator = '\x1f';

std::string DayKey(const TimeEntryKey& key) {
    std::string text;
    text.reserve(key.employeeListID.size() + key.wageItemListID.size() + key.txnDate.size() + 24);
    text.append(key.employeeListID).append(1, kSeparator).append(key.wageItemListID).append(1, kSeparator);
    text.append(key.txnDate);
    return text;
}

std::string FullKey(const TimeEntryKey& key) {
    return DayKey(key).append(1, kSeparator).append(std::to_string(key.seconds));
}

// A multiset of indexes by key: each key leads to a chain of indexes, taken
// one at a time in the order they were put in.
class TKeyChains {
public:
    explicit TKeyChains(std::size_t size) : next_(size, kNone) {}

    void Put(std::string key, std::size_t index) {
        const auto [found, added] = heads_.try_emplace(std::move(key), Chain{index, index});
        if (!added) {
            next_[found->second.last] = index;
            found->second.last = index;
        }
    }

    std::optional<std::size_t> Take(const std::string& key) {
        const auto found = heads_.find(key);
        if (found == heads_.end() || found->second.first == kNone) return std::nullopt;
        const std::size_t index = found->second.first;
        found->second.first = next_[index];
        return index;
    }

private:
    struct Chain {
        std::size_t first, last;
    };
    std::unordered_map<std::string, Chain> heads_;
    std::vector<std::size_t> next_;
};

TimeEntryKey KeyOfSend(const JournalRow& row) {
    return TimeEntryKey{row.employeeListID, row.wageItemListID, row.date, std::int64_t{row.minutes} * 60};
}

}  // namespace

std::vector<QBTimeEntry> ReadTimeEntries(const TxdataNode& answer) {
    const QBStatus status = ResponseStatus(answer, "TimeTrackingQueryRs");
    if (status.Failed()) {
        throw Exception(std::string(kTimeEntriesNotRead) +
                        (status.present ? status.message : std::string("QuickBooks gave no answer.")));
    }
    std::vector<QBTimeEntry> entries;
    answer.ForEach("QBXMLMsgsRs/TimeTrackingQueryRs", "TimeTrackingRet", [&entries](TxdataNode* record) {
        QBTimeEntry entry;
        entry.txnID = record->ValueByPath("TxnID");
        entry.key.txnDate = record->ValueByPath("TxnDate");
        entry.key.employeeListID = record->ValueByPath("EntityRef/ListID");
        entry.key.wageItemListID = record->ValueByPath("PayrollItemWageRef/ListID");
        if (!ParseDurationText(record->ValueByPath("Duration"), entry.key.seconds)) entry.key.seconds = -1;
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::vector<RowVerdict> MatchRowsToEntries(const std::vector<const TimeEntryKey*>& rows,
                                           const std::vector<QBTimeEntry>& entries, const CreatedEntries& created) {
    std::vector<RowVerdict> verdicts(rows.size());
    std::vector<bool> taken(entries.size(), false);

    TKeyChains equal(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) equal.Put(FullKey(entries[i].key), i);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] == nullptr) continue;
        if (const std::optional<std::size_t> entry = equal.Take(FullKey(*rows[r]))) {
            verdicts[r] = {DuplicateVerdict::AlreadyThere, *entry};
            taken[*entry] = true;
        }
    }

    TKeyChains sameDay(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!taken[i] && created.contains(entries[i].txnID)) sameDay.Put(DayKey(entries[i].key), i);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] == nullptr || verdicts[r].verdict != DuplicateVerdict::Send) continue;
        if (const std::optional<std::size_t> entry = sameDay.Take(DayKey(*rows[r]))) {
            verdicts[r] = {DuplicateVerdict::Differs, *entry};
        }
    }
    return verdicts;
}

std::vector<std::pair<const JournalRow*, std::size_t>> ResolveLostAnswers(
    const std::vector<const JournalRow*>& unresolved, const std::vector<QBTimeEntry>& entries,
    const CreatedEntries& created) {
    std::vector<std::pair<const JournalRow*, std::size_t>> resolved;
    if (unresolved.empty()) return resolved;
    TKeyChains sends(unresolved.size());
    for (std::size_t s = 0; s < unresolved.size(); ++s) sends.Put(FullKey(KeyOfSend(*unresolved[s])), s);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (created.contains(entries[i].txnID)) continue;
        if (const std::optional<std::size_t> send = sends.Take(FullKey(entries[i].key))) {
            resolved.emplace_back(unresolved[*send], i);
        }
    }
    return resolved;
}

int DuplicateFindings::Count(DuplicateVerdict verdict) const {
    int count = 0;
    for (const RowVerdict& row : verdicts) count += row.verdict == verdict ? 1 : 0;
    return count;
}

DuplicateFindings FindDuplicates(const QBExchange& exchange, IQBSessionManager& manager,
                                 const std::vector<const TimeEntryKey*>& rows, const PostingJournal& history) {
    DuplicateFindings found;
    found.verdicts.resize(rows.size());
    const TimeEntryKey* first = nullptr;
    const TimeEntryKey* last = nullptr;
    for (const TimeEntryKey* row : rows) {
        if (row == nullptr) continue;
        if (first == nullptr || row->txnDate < first->txnDate) first = row;
        if (last == nullptr || row->txnDate > last->txnDate) last = row;
    }
    if (first == nullptr) return found;

    const std::unique_ptr<TxdataNode> answer =
        ExchangeRequest(exchange, manager, *BuildTimeEntryQuery(first->txnDate, last->txnDate));
    found.entries = ReadTimeEntries(*answer);
    found.created = CreatedEntriesOf(history);
    found.resolved = ResolveLostAnswers(UnresolvedSends(history), found.entries, found.created);
    for (const auto& [send, entry] : found.resolved) found.created.emplace(found.entries[entry].txnID, send);
    found.verdicts = MatchRowsToEntries(rows, found.entries, found.created);
    return found;
}

}  // namespace kvr
