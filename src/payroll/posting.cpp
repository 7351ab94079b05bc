// The posting pass.
#include "payroll/posting.h"

#include <exception>
#include <memory>
#include <optional>

#include "payroll/payroll_archive.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/posting_journal_writer.h"
#include "payroll/posting_pass.h"
#include "payroll/posting_report.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/codepage.h"

namespace kvr {

namespace {

void Log(const PayrollPosting& posting, const std::string& message) {
    if (posting.log) posting.log->Log(message);
}

// The session around the rows: begun on the company file and ended again
// also when the rows failed, before their error goes on.
void PostInOneSession(const PayrollPosting& posting, IQBSessionManager& manager, const std::string& company,
                      TPassJournal& journal, PostingTally& tally) {
    IStatusReport& status = posting.exchange.status;
    std::exception_ptr failure;
    try {
        manager.BeginSession(AnsiToUtf8(company), omDontCare);
        manager.GetCurrentCompanyFileName();
        status.ShowProgress(" Sending Payroll ...");
        PostPayrollInSession(posting, manager, journal, tally);
        status.ShowProgress("End Session");
    } catch (...) {
        failure = std::current_exception();
    }
    manager.EndSession();
    status.ShowProgress("Close Connection");
    if (failure) std::rethrow_exception(failure);
}

void NoteError(PostingTally& tally, const std::exception& error) {
    if (tally.failure.empty()) tally.failure = error.what();
    AddErrorLines(tally.errors, error);
}

JournalPass PassRecord(const PayrollPosting& posting, const std::string& company) {
    const DateTimeParts now = posting.clock ? posting.clock() : LocalTimeNow();
    return JournalPass{0, JournalPassKind::Post, JournalTimeText(now), company, posting.fnPayroll,
                       posting.tables.mtPay.RecordCount()};
}

// Opens the journal, connects, posts and closes; every error becomes a line
// of the tally, a journal that cannot be written first of all, since nothing
// may be sent without it.
void PostInOneConnection(const PayrollPosting& posting, const std::string& company,
                         std::unique_ptr<TPassJournal>& journal, PostingTally& tally) {
    const QBExchange& exchange = posting.exchange;
    IQBSessionManager* manager = nullptr;
    try {
        journal = std::make_unique<TPassJournal>(posting.journalFile, PassRecord(posting, company));
        manager = &exchange.sessionManager();
        manager->OpenConnection("", AnsiToUtf8(kQBAppName));
        CallIfSet(posting.disablePostControls);
        PostInOneSession(posting, *manager, company, *journal, tally);
        exchange.status.ShowDetail("");
        exchange.status.ShowProgress("Completed ! ! !");
    } catch (const std::exception& e) {
        NoteError(tally, e);
    }
    exchange.status.ShowRowProgress(0, 0);
    if (manager == nullptr) return;
    try {
        manager->CloseConnection();
    } catch (const std::exception& e) {
        NoteError(tally, e);
    }
}

// The pass's end reaches the journal before anything is archived; a journal
// that cannot take it makes the pass one with an error.
void RecordPassEnd(TPassJournal* journal, PostingTally& tally) {
    if (journal == nullptr) return;
    try {
        journal->Add(JournalEnd{0, tally.accepted, tally.alreadyThere, tally.notSent, tally.failure});
        journal->Commit();
    } catch (const std::exception& e) {
        NoteError(tally, e);
    }
}

// Every row the pass reached is in one count; the rest it never sent. They
// join the rows not sent, and the report tells them after the error, so
// that an operator knows the pass is not done.
void CountRowsNotReached(PostingTally& tally, int rows) {
    const int notReached = rows - tally.accepted - tally.alreadyThere - tally.notSent;
    if (tally.failure.empty() || notReached <= 0) return;
    tally.notSent += notReached;
    const std::vector<std::string> lines = RowsNotSentLines(notReached);
    tally.errors.insert(tally.errors.end(), lines.begin(), lines.end());
}

}  // namespace

void PostPayrolltoQB(const PayrollPosting& posting) {
    const QBExchange& exchange = posting.exchange;
    IStatusReport& status = exchange.status;
    status.ShowOperation("Post Payroll");
    const std::optional<std::string> configured = ConfiguredCompany(exchange);
    if (!configured) return;
    const std::string& company = *configured;
    TMemTable& pay = posting.tables.mtPay;
    if (!pay.Active() || pay.IsEmpty()) {
        exchange.boxes.ShowError(std::string(kNoTransactionsToSend));
        return;
    }
    // Held to the pass's end, so that no other pass sends between this one's
    // look at what QuickBooks holds and its last row.
    const std::unique_ptr<TPostingLock> lock = LockForPass(posting.journalFile, company, exchange.boxes);
    if (!lock) return;
    Log(posting, "Records to process : " + std::to_string(pay.RecordCount()));
    status.ProcessMessages();
    status.ShowProgress(" Connecting ...");

    PostingTally tally;
    std::unique_ptr<TPassJournal> journal;
    PostInOneConnection(posting, company, journal, tally);
    CountRowsNotReached(tally, pay.RecordCount());
    RecordPassEnd(journal.get(), tally);

    // A row QuickBooks held already is processed: it is there.
    Log(posting, "Records processed : " + std::to_string(tally.accepted + tally.alreadyThere));
    if (tally.alreadyThere > 0) Log(posting, "Records already in QuickBooks : " + std::to_string(tally.alreadyThere));
    CallIfSet(posting.counted, tally.accepted, tally.alreadyThere, tally.notSent);
    const std::vector<std::string> notes = PassNotes(*lock, journal ? journal->DamagedLines() : 0);
    for (const std::string& note : notes) Log(posting, note);
    if (!tally.errors.empty()) {
        if (posting.log) {
            for (const std::string& line : tally.errors) posting.log->LogError(line);
        }
        status.ShowDetail("Errors found");
        std::vector<std::string> report = notes;
        report.insert(report.end(), tally.errors.begin(), tally.errors.end());
        CallIfSet(posting.showReport, report);
    } else {
        if (!notes.empty()) CallIfSet(posting.showReport, notes);
        const std::optional<std::string> archive =
            ArchivePayroll(pay, posting.fnPayroll, posting.clock ? posting.clock() : LocalTimeNow());
        if (archive && journal) {
            journal->Add(JournalArchive{0, posting.fnPayroll, *archive});
            journal->Commit();
        }
    }
    status.ShowProgress("Complete");
}

void PostValidatedPayroll(const PayrollCheck& check, const PayrollPosting& posting) {
    if (CheckPayroll(check)) PostPayrolltoQB(posting);
}

}  // namespace kvr
