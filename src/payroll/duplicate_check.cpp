// Matching payroll rows to the time entries QuickBooks holds.
#include "payroll/duplicate_check.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "payroll/qb_value_text.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "support/errors.h"

namespace kvr {

namespace {

// The day key of an entry leaves its duration out.
constexpr std::int64_t kAnyDuration = std::numeric_limits<std::int64_t>::min();

// A key as numbers: each distinct ListID and date is numbered once, so that
// the keys of a hundred thousand rows hash and compare without their texts.
struct NumberedKey {
    std::uint32_t employee = 0, wageItem = 0, date = 0;
    std::int64_t seconds = 0;
    bool operator==(const NumberedKey&) const = default;
};

std::uint64_t Mixed(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

struct NumberedKeyHash {
    std::size_t operator()(const NumberedKey& key) const noexcept {
        const std::uint64_t references = std::uint64_t{key.employee} << 32 | key.wageItem;
        const std::uint64_t when = (std::uint64_t{key.date} << 40) ^ static_cast<std::uint64_t>(key.seconds);
        return static_cast<std::size_t>(Mixed(references ^ Mixed(when)));
    }
};

// Numbers the texts of keys. It keeps views of the texts, which must outlive it.
class TKeyNumbers {
public:
    NumberedKey Full(const TimeEntryKey& key) {
        return NumberedKey{Of(key.employeeListID), Of(key.wageItemListID), Of(key.txnDate), key.seconds};
    }
    NumberedKey Day(const TimeEntryKey& key) {
        NumberedKey day = Full(key);
        day.seconds = kAnyDuration;
        return day;
    }

private:
    std::uint32_t Of(std::string_view text) {
        return texts_.try_emplace(text, static_cast<std::uint32_t>(texts_.size())).first->second;
    }
    std::unordered_map<std::string_view, std::uint32_t> texts_;
};

// A multiset of indexes by key: each key leads to a chain of indexes, taken
// one at a time in the order they were put in. Open addressing in one array
// of small slots: a hundred thousand keys cost no allocation each, and the
// table stays as small as it can for the processor's caches.
class TKeyChains {
public:
    explicit TKeyChains(std::size_t size) : next_(size, kEnd) {
        std::size_t slots = 16;
        while (slots < size + size / 2) slots *= 2;
        slots_.resize(slots);
        mask_ = slots - 1;
    }

    void Put(const NumberedKey& key, std::size_t index) {
        Slot& slot = SlotOf(key);
        const auto at = static_cast<std::uint32_t>(index);
        if (slot.last == kEnd) {
            slot = Slot{key, at, at};
        } else {
            next_[slot.last] = at;
            slot.last = at;
        }
    }

    std::optional<std::size_t> Take(const NumberedKey& key) {
        Slot& slot = SlotOf(key);
        if (slot.first == kEnd) return std::nullopt;
        const std::uint32_t index = slot.first;
        slot.first = next_[index];
        return index;
    }

private:
    static constexpr std::uint32_t kEnd = std::numeric_limits<std::uint32_t>::max();

    // A slot is free while its last is kEnd; a chain is used up when first is.
    struct Slot {
        NumberedKey key;
        std::uint32_t first = kEnd, last = kEnd;
    };

    // The key's slot, or the free slot where it would go; a third of the
    // slots at least are always free.
    Slot& SlotOf(const NumberedKey& key) {
        std::size_t at = NumberedKeyHash()(key) & mask_;
        while (slots_[at].last != kEnd && !(slots_[at].key == key)) at = (at + 1) & mask_;
        return slots_[at];
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> next_;
};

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
    TKeyNumbers numbers;

    TKeyChains equal(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) equal.Put(numbers.Full(entries[i].key), i);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] == nullptr) continue;
        if (const std::optional<std::size_t> entry = equal.Take(numbers.Full(*rows[r]))) {
            verdicts[r] = {DuplicateVerdict::AlreadyThere, *entry};
            taken[*entry] = true;
        }
    }

    TKeyChains sameDay(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!taken[i] && created.contains(entries[i].txnID)) sameDay.Put(numbers.Day(entries[i].key), i);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] == nullptr || verdicts[r].verdict != DuplicateVerdict::Send) continue;
        if (const std::optional<std::size_t> entry = sameDay.Take(numbers.Day(*rows[r]))) {
            verdicts[r] = {DuplicateVerdict::Differs, *entry};
        }
    }
    return verdicts;
}

std::vector<std::pair<const JournalRow*, std::size_t>> ResolveLostAnswers(
    const std::vector<JournalRow>& unresolved, const std::vector<QBTimeEntry>& entries,
    const CreatedEntries& created) {
    std::vector<std::pair<const JournalRow*, std::size_t>> resolved;
    if (unresolved.empty()) return resolved;
    std::vector<TimeEntryKey> sent;
    sent.reserve(unresolved.size());
    for (const JournalRow& row : unresolved) {
        sent.push_back(TimeEntryKey{row.employeeListID, row.wageItemListID, row.date, std::int64_t{row.minutes} * 60});
    }
    TKeyNumbers numbers;
    TKeyChains sends(sent.size());
    for (std::size_t s = 0; s < sent.size(); ++s) sends.Put(numbers.Full(sent[s]), s);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (created.contains(entries[i].txnID)) continue;
        if (const std::optional<std::size_t> send = sends.Take(numbers.Full(entries[i].key))) {
            resolved.emplace_back(&unresolved[*send], i);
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
                                 const std::vector<const TimeEntryKey*>& rows, PostingHistory& history) {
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

    // The answer holds every entry over the dates: formatted for the response
    // view it would cost more than QuickBooks takes to give it.
    const std::unique_ptr<TxdataNode> answer = ExchangeRequest(
        exchange, manager, *BuildTimeEntryQuery(first->txnDate, last->txnDate), TAnswerView::NotShown);
    found.entries = ReadTimeEntries(*answer);
    found.resolved = ResolveLostAnswers(history.unresolved, found.entries, history.created);
    for (const auto& [send, entry] : found.resolved) {
        history.created.emplace(found.entries[entry].txnID, CreatedEntry{send->pass, send->offset});
    }
    found.verdicts = MatchRowsToEntries(rows, found.entries, history.created);
    return found;
}

}  // namespace kvr
