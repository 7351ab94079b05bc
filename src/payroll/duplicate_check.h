// Never the same row twice: what QuickBooks already holds for the payroll's
// dates, asked for with one time entry query, and which rows it answers for.
// A row whose employee, wage item, date and duration equal an entry is in
// QuickBooks already; each entry answers for one row at most. A row that
// equals no entry but has the employee, wage item and date of an entry this
// program created (a corrected export) differs from what was posted earlier.
// Entries that a request sent without an answer created are recognised by
// their values. Every step is a hash look-up per row or entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "payroll/posting_journal_reader.h"
#include "quickbooks/exchange/qb_exchange.h"
#include "xml/xml_node.h"

namespace kvr {

// What identifies a time entry for the check.
struct TimeEntryKey {
    std::string employeeListID, wageItemListID;
    std::string txnDate;  // "yyyy-mm-dd"
    std::int64_t seconds = 0;
};

struct QBTimeEntry {
    std::string txnID;
    TimeEntryKey key;  // seconds -1 when QuickBooks' duration did not read
};

inline constexpr std::string_view kTimeEntriesNotRead = "The time entries already in QuickBooks could not be read: ";

// The entries of the query's answer, in the answer's order. An answer whose
// status is an error (status 1, nothing found, is none) raises an Exception
// with kTimeEntriesNotRead and QuickBooks' message: without it nothing may
// be sent.
std::vector<QBTimeEntry> ReadTimeEntries(const TxdataNode& answer);

enum class DuplicateVerdict { Send, AlreadyThere, Differs };

struct RowVerdict {
    DuplicateVerdict verdict = DuplicateVerdict::Send;
    std::size_t entry = 0;  // AlreadyThere, Differs: the entry answering for the row
};

// One verdict per row; rows given as nothing are not sent anyway and stay
// Send. Rows equal to an entry come first, in row order, so that an entry
// answering for an equal row is never taken for a differing one.
std::vector<RowVerdict> MatchRowsToEntries(const std::vector<const TimeEntryKey*>& rows,
                                           const std::vector<QBTimeEntry>& entries, const CreatedEntries& created);

// The unresolved sends (UnresolvedSends) that an entry not known as created
// equals: the request was carried out. Each entry and each send is paired
// once at most; pairs are (send, index of the entry).
std::vector<std::pair<const JournalRow*, std::size_t>> ResolveLostAnswers(
    const std::vector<JournalRow>& unresolved, const std::vector<QBTimeEntry>& entries,
    const CreatedEntries& created);

// What the check found for the rows of a pass.
struct DuplicateFindings {
    std::vector<QBTimeEntry> entries;
    std::vector<RowVerdict> verdicts;  // one per row
    // See ResolveLostAnswers; the sends are the history's.
    std::vector<std::pair<const JournalRow*, std::size_t>> resolved;

    int Count(DuplicateVerdict verdict) const;
};

// The whole check within a session: one query over the dates of the rows
// given (nothing is asked when none is), then ResolveLostAnswers and
// MatchRowsToEntries against what the journal history tells; the entries of
// lost answers found join the history's created entries. The query shows
// in memResults; its answer, every entry over the dates, is not written into
// memParse. Errors reach the caller.
DuplicateFindings FindDuplicates(const QBExchange& exchange, IQBSessionManager& manager,
                                 const std::vector<const TimeEntryKey*>& rows, PostingHistory& history);

}  // namespace kvr
