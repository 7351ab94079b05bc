// Taking the last posting back out of QuickBooks.
#include "payroll/undo_posting.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "payroll/pass_journal.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/payroll_lookups.h"
#include "payroll/posting_history.h"
#include "payroll/posting_report.h"
#include "payroll/posting_rows.h"
#include "payroll/qb_value_text.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/native_path.h"

namespace kvr {

namespace {

struct UndoTally {
    int deleted = 0, kept = 0;
    std::vector<std::string> lines;
    std::string failure;
};

std::string EntryLine(const PostingUndo& undo, std::string_view label, const JournalRow& entry,
                      const std::string& message) {
    return PostingReportLine(label, FindTimeSystemName(undo.mtKXEmp, entry.id), entry.id, entry.earn, entry.date) +
           ": " + message;
}

void DeleteEntries(const PostingUndo& undo, const std::string& company, const PostingBatch& batch,
                   TPassJournal& journal, UndoTally& tally) {
    IStatusReport& status = undo.exchange.status;
    InQBSession(undo.exchange, company, [&](IQBSessionManager& manager, const std::string&) {
        const int count = static_cast<int>(batch.entries.size());
        for (int i = 0; i < count; ++i) {
            const JournalRow& entry = batch.entries[static_cast<std::size_t>(i)];
            status.ShowRowProgress(i + 1, count);
            const QBStatus answer = DeleteTimeEntry(undo.exchange, manager, entry.txnID);
            const JournalRow record = DeletionRecord(entry, answer);
            journal.Add(record);
            journal.Commit();
            if (record.state != JournalRowState::Deleted) {
                ++tally.kept;
                tally.lines.push_back(EntryLine(undo, kNotDeletedLabel, entry, answer.message));
                continue;
            }
            ++tally.deleted;
            if (answer.Failed()) tally.lines.push_back(EntryLine(undo, kAlreadyDeletedLabel, entry, answer.message));
        }
    });
}

// The payroll file comes back under its own name when nothing of its
// posting is left and nothing else took the name since; false otherwise.
bool PutPayrollBack(const PostingBatch& batch, UndoTally& tally) {
    if (batch.archive == nullptr || tally.kept > 0 || !tally.failure.empty()) return false;
    const JournalArchive& archive = *batch.archive;
    if (!FileExists(archive.archiveFile) || FileExists(archive.payrollFile)) return false;
    std::error_code error;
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
        payroll.DefaultFormat = bytes.starts_with("TPF0") ? TableFormat::Binary : TableFormat::Csv;
        payroll.LoadFromBytes(bytes);
    } catch (const std::exception& e) {
        tally.lines.push_back(FormatMessage("The payroll \"%s\" could not be read, so the rows the journal knows no "
                                            "entry for are not known: %s",
                                            {file, e.what()}));
        return;
    }
    std::unordered_map<std::string, int> known = batch.rowsKnown;
    const TField* time = payroll.FindField("Time");
    for (payroll.First(); !payroll.Eof(); payroll.Next()) {
        const PayrollRow row = ReadPayrollRow(payroll);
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

std::string UndoQuestion(std::size_t count, std::string_view passStarted) {
    return "Delete the " + std::to_string(count) + " time entries posted on " +
           std::string(passStarted.substr(0, 16)) + " from QuickBooks?";
}

void UndoLastPosting(const PostingUndo& undo) {
    const QBExchange& exchange = undo.exchange;
    IStatusReport& status = exchange.status;
    status.ShowOperation("Undo Last Posting");
    const std::optional<std::string> configured = ConfiguredCompany(exchange);
    if (!configured) return;
    const std::string& company = *configured;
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
    if ((damaged > 0 && !exchange.boxes.Confirm(DamagedJournalQuestion(damaged))) ||
        !exchange.boxes.Confirm(UndoQuestion(batch->entries.size(), batch->pass->started))) {
        status.ShowProgress("Complete");
        return;
    }

    const DateTimeParts now = undo.clock ? undo.clock() : LocalTimeNow();
    TPassJournal journal(undo.journalFile,
                         JournalPass{0, JournalPassKind::Undo, JournalTimeText(now), company,
                                     batch->pass->payrollFile, static_cast<int>(batch->entries.size())});
    UndoTally tally;
    try {
        DeleteEntries(undo, company, *batch, journal, tally);
    } catch (const std::exception& e) {
        tally.failure = e.what();
        AddErrorLines(tally.lines, e);
    }
    status.ShowRowProgress(0, 0);
    journal.Add(JournalEnd{0, tally.deleted, 0, tally.kept, tally.failure});
    journal.Commit();
    // What the damaged lines may have hidden, named while the archive is
    // still under its archive name.
    if (damaged > 0) AddRowsWithoutEntry(undo, *batch, tally);
    const std::string putBack = PutPayrollBack(*batch, tally)
                                    ? "The payroll file \"" + batch->archive->payrollFile + "\" is back in its place."
                                    : std::string();
    if (!tally.lines.empty()) {
        if (!putBack.empty()) tally.lines.push_back(putBack);
        status.ShowDetail("Errors found");
        if (undo.showReport) undo.showReport(tally.lines);
    } else {
        std::string text = "Deleted " + std::to_string(tally.deleted) + " time entries from QuickBooks.";
        if (!putBack.empty()) text += "\n" + putBack;
        exchange.boxes.ShowInformation(text);
    }
    status.ShowProgress("Complete");
}

}  // namespace kvr
