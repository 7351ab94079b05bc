// "Undo Last Posting": takes the last batch back out of QuickBooks. Every
// entry that the last posting pass on the current company file created (and
// that is still there as far as the journal knows) is deleted, one request
// each, in one session, each deletion journaled; the entries that pass
// deleted to replace them with corrected rows are put back in QuickBooks,
// journaled like any addition; and the payroll file that pass archived is
// put back under its name, so that the operator can mend it and post again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quickbooks/exchange/qb_exchange.h"
#include "support/activity_log.h"
#include "tables/memtable.h"

namespace kvr {

inline constexpr std::string_view kNothingToUndo = "Nothing to undo";

// The labels of the report lines of entries not deleted and of entries that
// QuickBooks no longer held.
inline constexpr std::string_view kNotDeletedLabel = "Not Deleted from QB     ";
inline constexpr std::string_view kAlreadyDeletedLabel = "Already Deleted in QB   ";
// The label of an entry the undone pass replaced that QuickBooks refused to
// take back.
inline constexpr std::string_view kNotPutBackLabel = "Not Put Back in QB      ";
// The label of the rows of the archived payroll that a damaged journal knows
// no entry for.
inline constexpr std::string_view kNoEntryInJournalLabel = "No Entry in Journal     ";

// What the undo works on, all owned by the main window.
struct PostingUndo {
    const QBExchange& exchange;
    std::string journalFile;
    // The time-system employees, for the names in the report.
    TMemTable& mtKXEmp;
    TLog::Clock clock = LocalTimeNow;
    std::function<void(const std::vector<std::string>& lines)> showReport;
};

// Asked first when the journal has damaged lines.
std::string DamagedJournalQuestion(std::int64_t damagedLines);

// "Delete the N time entries posted on DATE from QuickBooks?", the date of
// the pass as "yyyy-mm-dd hh:nn"; when the pass replaced entries, " and put
// back the M entries they replaced" before the question mark.
std::string UndoQuestion(std::size_t count, std::string_view passStarted, std::size_t putBack = 0);

// "Put back N time entries that the posting had replaced."
std::string PutBackText(int count);

// UndoLastPosting1Click. With no company file configured it shows
// kCompanyFileNotSetup; with no batch to take back, the information box
// kNothingToUndo. When the journal has damaged lines, DamagedJournalQuestion
// is asked first; when the operator answers No to it or to UndoQuestion,
// nothing more. After a Yes to the first, the report lists the rows of the
// archived payroll (or of the payroll file, when the pass kept it) whose
// outcome the journal does not tell (kNoEntryInJournalLabel).
// Another posting or undo running on the company file: an error box with
// kAnotherPostingRunning, and nothing more. Otherwise every entry of the batch gets a TxnDelRq. An entry
// QuickBooks refuses to delete gets a report line (kNotDeletedLabel, the
// row as the posting report names it, ": " and QuickBooks' message); one it
// no longer holds counts as deleted and is reported the same way under
// kAlreadyDeletedLabel. Then every entry the pass replaced is added again
// with the values it had (employee, wage item, date, duration); one
// QuickBooks refuses gets a line under kNotPutBackLabel, and the report (or
// the box) tells how many went back (PutBackText). An error of the session
// ends the deletions and additions and is reported with its advice. When no entry of the batch is left and the pass
// archived its payroll file whose name is free now, the archive gets that
// name back. The report is shown when it has lines; otherwise an
// information box tells how many entries were deleted. Errors of reading
// the journal or of writing its first record reach the caller before
// anything is deleted.
void UndoLastPosting(const PostingUndo& undo);

}  // namespace kvr
