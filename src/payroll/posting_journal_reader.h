// Reading the posting journal: as a stream of records, a block at a time, or
// whole for tools and tests; and the history of earlier passes that a pass
// keeps of it: the next pass number, the time entries this program created
// that are still in QuickBooks as far as it knows (by TxnID, each with the
// pass that made it and where its record is, so that a million of them cost
// little), the entries replaced and not put back since, the rows whose
// request went out without an answer, the passes and archives, and how many
// lines were damaged. Layout: posting_journal_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "payroll/posting_journal_format.h"

namespace kvr {

// What a reading of the journal met besides its records.
struct JournalScan {
    // Lines skipped: cut short, checksum wrong, or not readable as a record.
    std::int64_t damagedLines = 0;
    bool hasFirstLine = false;    // the signature line was read
    bool endsInLineFeed = true;   // false after a write cut short
};

// Each record as it is read, in file order; a handler left empty skips
// the records of its kind.
struct JournalRecordHandlers {
    std::function<void(JournalPass&&)> pass = {};
    std::function<void(JournalRow&&)> row = {};
    std::function<void(JournalEnd&&)> end = {};
    std::function<void(JournalArchive&&)> archive = {};
};

// Reads the journal as a stream, a block at a time, handing each record on
// as it is read; nothing when there is no file. A line longer than any
// record can be is damaged and not kept. Raises EFileError when the file
// cannot be read or is no regular file, EStreamError when its first
// readable line is not the signature line ("The file "%s" is not a posting
// journal.") or names a later layout version ("The posting journal "%s" was
// written by a later version of the program."). Errors of the handlers
// reach the caller.
JournalScan ScanPostingJournal(const std::string& path, const JournalRecordHandlers& handlers);

// The row record whose line starts at offset (JournalRow::offset). Raises
// EFileError when it cannot be read, EStreamError ("The posting journal "%s"
// changed while it was read.") when no row record starts there.
JournalRow ReadJournalRowAt(const std::string& path, std::uint64_t offset);

// The whole journal as read: each kind of record in file order. For tools
// and tests; the passes keep only what they need (PostingHistory below).
struct PostingJournal : JournalScan {
    std::vector<JournalPass> passes;
    std::vector<JournalRow> rows;
    std::vector<JournalEnd> ends;
    std::vector<JournalArchive> archives;

    const JournalPass* FindPass(std::int64_t pass) const;
};

// The journal in the file, or an empty one when there is no file; errors
// as ScanPostingJournal's.
PostingJournal ReadPostingJournal(const std::string& path);

// "The posting journal has N damaged lines."; N from 1.
std::string DamagedLinesText(std::int64_t count);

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
