// Taking the last posting back out of QuickBooks.
#include "payroll/undo_posting.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "payroll/duplicate_check.h"
#include "payroll/payroll_lookups.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/posting_journal_writer.h"
#include "payroll/posting_plan.h"
#include "payroll/posting_report.h"
#include "payroll/posting_send.h"
#include "payroll/qb_value_text.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/native_path.h"

namespace kvr {

namespace {

// Counts of one undo: deleted and kept for the deletions, putBack and notPutBack for the entries
// sent again; lines collects the report, and failure the message of the error that ended the
// session, empty when none.
struct UndoTally {
    int deleted = 0, kept = 0;
    int putBack = 0, notPutBack = 0;
    std::vector<std::string> lines;
    std::string failure;
};

std::string EntryLine(const PostingUndo& undo, std::string_view label, const JournalRow& entry,
                      const std::string& message) {
    // The row is named as the posting report names it, with the time-system name looked up in
    // mtKXEmp by the row's id, then ": " and the message.
    return PostingReportLine(label, FindTimeSystemName(undo.mtKXEmp, entry.id), entry.id, entry.earn, entry.date) +
           ": " + message;
}

void DeleteEntry(const PostingUndo& undo, IQBSessionManager& manager, const JournalRow& entry, TPassJournal& journal,
                 UndoTally& tally) {
    const QBStatus answer = DeleteTimeEntry(undo.exchange, manager, entry.txnID);
    const JournalRow record = DeletionRecord(entry, answer);
    // The deletion record is journaled and committed before the next request, so each deletion
    // that got an answer is on disk even if a later one throws.
    journal.Add(record);
    journal.Commit();
    if (record.state != JournalRowState::Deleted) {
        ++tally.kept;
        tally.lines.push_back(EntryLine(undo, kNotDeletedLabel, entry, answer.message));
        return;
    }
    ++tally.deleted;
    // An entry counted as deleted whose answer failed is one QuickBooks no longer held; it is
    // reported under kAlreadyDeletedLabel with QuickBooks' message.
    if (answer.Failed()) tally.lines.push_back(EntryLine(undo, kAlreadyDeletedLabel, entry, answer.message));
}

// An entry the pass replaced goes back as its row first posted it,
// journaled under that row, so that it is that row's entry again.
void PutEntryBack(const PostingUndo& undo, IQBSessionManager& manager, const JournalRow& entry, TPassJournal& journal,
                  UndoTally& tally) {
    const SendOutcome sent =
        SendJournaled(undo.exchange, manager, journal, entry,
                      TimeTrackingEntry{entry.date, entry.employeeListID, DurationText(entry.minutes),
                                        entry.wageItemListID});
    // SendJournaled adds the accepted or refused record without committing it; this commit puts it
    // on disk before the next entry.
    journal.Commit();
    // Success is judged by a TxnID in the answer, not by the category, matching the Accepted state
    // SendJournaled writes.
    if (!sent.txnID.empty()) {
        ++tally.putBack;
        return;
    }
    ++tally.notPutBack;
    tally.lines.push_back(EntryLine(undo, kNotPutBackLabel, entry, sent.status.message));
}

// The entries to put back whose earlier put-back went out without an
// answer: those QuickBooks holds are journaled as put back now and not sent
// again. The rest are returned, to be sent.
std::vector<JournalRow> NotYetPutBack(const PostingUndo& undo, IQBSessionManager& manager,
                                      const PostingBatch& batch, TPassJournal& journal, UndoTally& tally) {
    const PostingHistory& history = journal.History();
    std::vector<JournalRow> inDoubt;
    for (const JournalRow& entry : batch.putBack) {
        // An entry counts as sent before when an unresolved history record has the same pass and
        // row.
        const bool sent = std::any_of(history.unresolved.begin(), history.unresolved.end(), [&](const JournalRow& r) {
            return r.pass == entry.pass && r.row == entry.row;
        });
        if (sent) inDoubt.push_back(entry);
    }
    // Without entries in doubt, no query is sent and every entry is to be sent.
    if (inDoubt.empty()) return batch.putBack;
    // The query covers from the earliest to the latest date in doubt; dates are "yyyy-mm-dd"
    // texts, whose string order is date order.
    const auto [first, last] = std::minmax_element(
        inDoubt.begin(), inDoubt.end(), [](const JournalRow& a, const JournalRow& b) { return a.date < b.date; });
    const std::vector<QBTimeEntry> entries = ReadTimeEntries(*ExchangeRequest(
        undo.exchange, manager, *BuildTimeEntryQuery(first->date, last->date), TAnswerView::NotShown));
    std::unordered_set<std::uint64_t> found;
    // Each pair found names the in-doubt record and the index of the QuickBooks entry it matched,
    // whose TxnID is journaled as accepted.
    for (const auto& [send, entry] : ResolveLostAnswers(inDoubt, entries, history.created)) {
        JournalRow record = *send;
        record.state = JournalRowState::Accepted;
        record.txnID = entries[entry].txnID;
        record.statusCode.clear();
        record.message.clear();
        journal.Add(record);
        // Found records are keyed by journal offset, which is how the rest below is told apart
        // within batch.putBack.
        found.insert(send->offset);
        ++tally.putBack;
    }
    // One commit for all records found, before any entry is sent again.
    journal.Commit();
    std::vector<JournalRow> rest;
    for (const JournalRow& entry : batch.putBack) {
        if (!found.contains(entry.offset)) rest.push_back(entry);
    }
    return rest;
}

// The batch's entries deleted, then the entries it replaced put back: an
// undo cut short in between leaves the batch the last, so that the next
// undo puts them back.
void TakeBatchBack(const PostingUndo& undo, const std::string& company, const PostingBatch& batch,
                   TPassJournal& journal, UndoTally& tally) {
    IStatusReport& status = undo.exchange.status;
    // All deletions and additions run in one session; an error thrown inside ends both loops and
    // reaches UndoLastPosting.
    InQBSession(undo.exchange, company, [&](IQBSessionManager& manager, const std::string&) {
        const std::size_t count = batch.entries.size() + batch.putBack.size();
        std::size_t done = 0;
        for (const JournalRow& entry : batch.entries) {
            status.ShowRowProgress(static_cast<int>(++done), static_cast<int>(count));
            DeleteEntry(undo, manager, entry, journal, tally);
        }
        for (const JournalRow& entry : NotYetPutBack(undo, manager, batch, journal, tally)) {
            status.ShowRowProgress(static_cast<int>(++done), static_cast<int>(count));
            PutEntryBack(undo, manager, entry, journal, tally);
        }
    });
}

// The payroll file comes back under its own name when nothing of its
// posting is left and nothing else took the name since; false otherwise.
bool PutPayrollBack(const PostingBatch& batch, UndoTally& tally) {
    // Any entry kept, or an error that ended the session, leaves the archive where it is; entries
    // not put back do not.
    if (batch.archive == nullptr || tally.kept > 0 || !tally.failure.empty()) return false;
    const JournalArchive& archive = *batch.archive;
    // The archive must still exist and the payroll name must be free.
    if (!FileExists(archive.archiveFile) || FileExists(archive.payrollFile)) return false;
    std::error_code error;
    // The error_code overload does not throw: a failed rename becomes a report line and false.
    std::filesystem::rename(FsPath(archive.archiveFile), FsPath(archive.payrollFile),
                            error);
    if (!error) return true;
    tally.lines.push_back(FormatMessage("Cannot rename file \"%s\" to \"%s\". %s",
                                        {archive.archiveFile, archive.payrollFile, error.message()}));
    return false;
}

// The rows of the payroll the last posting sent (its archive, or the
// payroll file of a pass that kept it) whose outcome the journal does not
// tell: a damaged line may have held the record of an entry that stays in
// QuickBooks.
void AddRowsWithoutEntry(const PostingUndo& undo, const PostingBatch& batch, UndoTally& tally) {
    const std::string& file = batch.archive ? batch.archive->archiveFile : batch.pass->payrollFile;
    TMemTable payroll("payroll");
    try {
        // The archive is a binary table file; a payroll file kept in its
        // place is whichever the export wrote.
        const std::string bytes = ReadWholeFile(file);
        // A file starting with the four bytes "TPF0" is loaded as binary, any other as CSV.
        payroll.DefaultFormat = bytes.starts_with("TPF0") ? TableFormat::Binary : TableFormat::Csv;
        payroll.LoadFromBytes(bytes);
    } catch (const std::exception& e) {
        tally.lines.push_back(FormatMessage("The payroll \"%s\" could not be read, so the rows the journal knows no "
                                            "entry for are not known: %s",
                                            {file, e.what()}));
        return;
    }
    // A copy of the journal's counts per row text: each matching row uses one up, so of two
    // identical rows with a count of 1 the second is reported.
    std::unordered_map<std::string, int> known = batch.rowsKnown;
    // A payroll without a Time field matches with time 0.
    const TField* time = payroll.FindField("Time");
    for (payroll.First(); !payroll.Eof(); payroll.Next()) {
        const PayrollRow row = ReadPayrollRow(payroll);
        // A row without a date is matched and reported with an empty date text.
        const std::string date = row.date ? QBDateText(*row.date) : std::string();
        const auto found = known.find(RowValuesText(row.id, row.earn, date, time ? time->AsInteger() : 0));
        if (found != known.end() && found->second > 0) {
            --found->second;
            continue;
        }
        tally.lines.push_back(
            PostingReportLine(kNoEntryInJournalLabel, FindTimeSystemName(undo.mtKXEmp, row.id), row.id, row.earn, date));
    }
}

}  // namespace

std::string DamagedJournalQuestion(std::int64_t damagedLines) {
    return "The posting journal has " + std::to_string(damagedLines) +
           " damaged lines, so some entries of the last posting may stay in QuickBooks. Undo what the journal still "
           "knows?";
}

std::string UndoQuestion(std::size_t count, std::string_view passStarted, std::size_t putBack) {
    // passStarted is cut to its first 16 characters, the "yyyy-mm-dd hh:nn" of the start text.
    std::string question = "Delete the " + std::to_string(count) + " time entries posted on " +
                           std::string(passStarted.substr(0, 16)) + " from QuickBooks";
    if (putBack > 0) question += " and put back the " + std::to_string(putBack) + " entries they replaced";
    return question + "?";
}

std::string PutBackText(int count) {
    return "Put back " + std::to_string(count) + " time entries that the posting had replaced.";
}

void UndoLastPosting(const PostingUndo& undo) {
    const QBExchange& exchange = undo.exchange;
    IStatusReport& status = exchange.status;
    status.ShowOperation("Undo Last Posting");
    const std::optional<std::string> configured = ConfiguredCompany(exchange);
    if (!configured) return;
    const std::string& company = *configured;
    // The lock lives until this function returns, covering the journal read, the undo and the
    // payroll rename; a null lock ends the undo with nothing read.
    const std::unique_ptr<TPostingLock> lock = LockForPass(undo.journalFile, company, exchange.boxes);
    if (!lock) return;
    const PostingHistory history =
        undo.journalFile.empty() ? PostingHistory() : ReadPostingHistory(undo.journalFile);
    const std::optional<PostingBatch> batch = LastPostingBatch(history, undo.journalFile, company);
    if (!batch) {
        exchange.boxes.ShowInformation(std::string(kNothingToUndo));
        status.ShowProgress("Complete");
        return;
    }
    const std::int64_t damaged = history.scan.damagedLines;
    // The damaged-journal question comes first; a No to it stops before UndoQuestion is asked.
    if ((damaged > 0 && !exchange.boxes.Confirm(DamagedJournalQuestion(damaged))) ||
        !exchange.boxes.Confirm(UndoQuestion(batch->entries.size(), batch->pass->started, batch->putBack.size()))) {
        status.ShowProgress("Complete");
        return;
    }

    // An empty clock falls back to the local time.
    const DateTimeParts now = undo.clock ? undo.clock() : LocalTimeNow();
    // The undo pass is journaled with pass number 0 and the count of entries to delete, not
    // counting those to put back.
    TPassJournal journal(undo.journalFile,
                         JournalPass{0, JournalPassKind::Undo, JournalTimeText(now), company,
                                     batch->pass->payrollFile, static_cast<int>(batch->entries.size())});
    UndoTally tally;
    // Only errors of taking the batch back are caught; the end record below is then still written,
    // with the error's message.
    try {
        TakeBatchBack(undo, company, *batch, journal, tally);
    } catch (const std::exception& e) {
        tally.failure = e.what();
        AddErrorLines(tally.lines, e);
    }
    status.ShowRowProgress(0, 0);
    // The end record holds deleted, put back, and as not done the entries kept plus those not put
    // back.
    journal.Add(JournalEnd{0, tally.deleted, tally.putBack, tally.kept + tally.notPutBack, tally.failure});
    journal.Commit();
    // What the damaged lines may have hidden, named while the archive is
    // still under its archive name.
    if (damaged > 0) AddRowsWithoutEntry(undo, *batch, tally);
    const std::string putBack = PutPayrollBack(*batch, tally)
                                    ? "The payroll file \"" + batch->archive->payrollFile + "\" is back in its place."
                                    : std::string();
    // Any report line, including an already-deleted entry or a row without entry, sends the
    // outcome to the report rather than the box; the put-back count and the rename then go last in
    // it.
    if (!tally.lines.empty()) {
        if (tally.putBack > 0) tally.lines.push_back(PutBackText(tally.putBack));
        if (!putBack.empty()) tally.lines.push_back(putBack);
        status.ShowDetail("Errors found");
        // With showReport unset, no report is shown, though the status still says errors were
        // found.
        if (undo.showReport) undo.showReport(tally.lines);
    } else {
        std::string text = "Deleted " + std::to_string(tally.deleted) + " time entries from QuickBooks.";
        if (tally.putBack > 0) text += "\n" + PutBackText(tally.putBack);
        if (!putBack.empty()) text += "\n" + putBack;
        exchange.boxes.ShowInformation(text);
    }
    status.ShowProgress("Complete");
}

}  // namespace kvr
