// What the posting journal tells about earlier passes, read as a stream and
// keeping only what a pass needs: the next pass number, the time entries
// this program created that are still in QuickBooks as far as it knows (by
// TxnID, each with the pass that made it and where its record is, so that
// a million of them cost little), the rows whose request went out without
// an answer, the passes and archives, and how many lines were damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "payroll/posting_journal.h"

namespace kvr {

// The accepted record that says this program created an entry.
struct CreatedEntry {
    std::int64_t pass = 0;
    std::uint64_t offset = 0;  // of the record's line; ReadJournalRowAt reads it back
};

// TxnID -> its creation: every accepted record whose entry no record says
// was deleted since.
using CreatedEntries = std::unordered_map<std::string, CreatedEntry>;

// An entry a posting pass deleted to replace it with a corrected row, not
// put back since: the undo of that pass puts it back, journaled under the
// pass and row that first created it, as if that row had made it.
struct ReplacedEntry {
    std::int64_t pass = 0;       // the posting pass that deleted it
    std::int64_t createdBy = 0;  // the pass whose row it answered for
    int row = 0;                 // that row
    std::uint64_t offset = 0;    // of the deletion record's line, which holds the entry's values
};

struct PostingHistory {
    JournalScan scan;
    std::int64_t largestPass = 0;
    std::vector<JournalPass> passes;        // in file order
    std::vector<JournalArchive> archives;   // in file order
    CreatedEntries created;
    // The rows whose latest record is "sending" or "answer lost": sent,
    // perhaps carried out, outcome unknown. One record each, in file order.
    std::vector<JournalRow> unresolved;
    // In file order. An outcome journaled under the creating pass and row
    // (the put-back accepted or refused) ends an entry's place here; one
    // whose put-back has no answer yet is also among the unresolved.
    std::vector<ReplacedEntry> replaced;
};

// The history of the journal file; empty when there is none. Errors as
// ScanPostingJournal's.
PostingHistory ReadPostingHistory(const std::string& path);

// One more than the largest pass number in the journal.
std::int64_t NextPassNumber(const PostingHistory& history);

// The entries of the last posting pass on the company file (compared without
// regard to letter case) that created entries not all deleted since, or
// that replaced entries not put back since.
struct PostingBatch {
    const JournalPass* pass = nullptr;
    std::vector<JournalRow> entries;  // its accepted records still in QuickBooks, in the order posted
    const JournalArchive* archive = nullptr;  // the pass kept its payroll file as an archive
    // The entries it deleted to replace them (ReplacedEntry), in the order
    // deleted: the values of each, under the pass and row that created it.
    std::vector<JournalRow> putBack = {};
    // The pass's rows whose outcome the journal tells (any record but
    // sending, answer lost and deletions), by RowValuesText of the row.
    std::unordered_map<std::string, int> rowsKnown = {};
};
// What identifies a payroll row among the rows of one pass: the Id, earn
// code, date ("yyyy-mm-dd") and minutes.
std::string RowValuesText(std::int32_t id, std::string_view earn, std::string_view date, std::int32_t minutes);

// The batch's records are read again from the journal at path. Errors as
// ScanPostingJournal's, and EStreamError ("The posting journal "%s" changed
// while it was read.") when they are no longer there.
std::optional<PostingBatch> LastPostingBatch(const PostingHistory& history, const std::string& path,
                                             std::string_view company);

}  // namespace kvr
