// Taking the last posting back out of QuickBooks.
#include "payroll/undo_posting.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "payroll/pass_journal.h"
#include "payroll/payroll_lookups.h"
#include "payroll/posting_history.h"
#include "payroll/posting_report.h"
#include "payroll/posting_rows.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "support/errors.h"
#include "support/file_io.h"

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
            const JournalRow& entry = *batch.entries[static_cast<std::size_t>(i)];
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
    std::filesystem::rename(std::filesystem::path(archive.archiveFile), std::filesystem::path(archive.payrollFile),
                            error);
    if (!error) return true;
    tally.lines.push_back(FormatMessage("Cannot rename file \"%s\" to \"%s\". %s",
                                        {archive.archiveFile, archive.payrollFile, error.message()}));
    return false;
}

}  // namespace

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
    const PostingJournal history = undo.journalFile.empty() ? PostingJournal() : ReadPostingJournal(undo.journalFile);
    const std::optional<PostingBatch> batch = LastPostingBatch(history, company);
    if (!batch) {
        exchange.boxes.ShowInformation(std::string(kNothingToUndo));
        status.ShowProgress("Complete");
        return;
    }
    if (!exchange.boxes.Confirm(UndoQuestion(batch->entries.size(), batch->pass->started))) {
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
