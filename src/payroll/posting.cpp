// The posting pass, written in the order it runs: the lock and the journal,
// the connection and the session; inside the session the rows planned
// (posting_plan.h), QuickBooks checked for what it holds (duplicate_check.h)
// and each row sent (posting_send.h); then the pass's end recorded and the
// report shown.
#include "payroll/posting.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "payroll/duplicate_check.h"
#include "payroll/payroll_archive.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/posting_journal_writer.h"
#include "payroll/posting_plan.h"
#include "payroll/posting_report.h"
#include "payroll/posting_send.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/codepage.h"

namespace kvr {

namespace {

// What a pass works with while it sends the rows.
struct SessionWork {
    const PayrollPosting& posting;
    IQBSessionManager& manager;
    TPassJournal& journal;
    PostingTally& tally;
    const DuplicateFindings& found;
    bool replace;
};

// The stages in the order they run, each defined below in that order.
void PostInOneConnection(const PayrollPosting& posting, const std::string& company,
                         std::unique_ptr<TPassJournal>& journal, PostingTally& tally);
void PostInOneSession(const PayrollPosting& posting, IQBSessionManager& manager, const std::string& company,
                      TPassJournal& journal, PostingTally& tally);
void PostPayrollInSession(const PayrollPosting& posting, IQBSessionManager& manager, TPassJournal& journal,
                          PostingTally& tally);
void RecordResolvedSends(TPassJournal& journal, const DuplicateFindings& found);
void PostPlannedRows(const SessionWork& work, const std::vector<PlannedRow>& plan);
std::optional<PostingCategory> PostSendableRow(const SessionWork& work, const PlannedRow& planned,
                                               const RowVerdict& verdict);
bool DeleteReplacedEntry(const SessionWork& work, const std::string& txnID);
bool StoredDespiteLostAnswer(const SessionWork& work, const PlannedRow& planned);
void CountRowsNotReached(PostingTally& tally, int rows);
void RecordPassEnd(TPassJournal* journal, PostingTally& tally);
void ReportPass(const PayrollPosting& posting, const TPostingLock& lock, TPassJournal* journal,
                const PostingTally& tally);

void Log(const PayrollPosting& posting, const std::string& message) {
    if (posting.log) posting.log->Log(message);
}

void NoteError(PostingTally& tally, const std::exception& error) {
    if (tally.failure.empty()) tally.failure = error.what();
    AddErrorLines(tally.errors, error);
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
    ReportPass(posting, *lock, journal.get(), tally);
    status.ShowProgress("Complete");
}

void PostValidatedPayroll(const PayrollCheck& check, const PayrollPosting& posting) {
    if (CheckPayroll(check)) PostPayrolltoQB(posting);
}

std::string DiffersQuestion(int count) {
    return std::to_string(count) + " rows differ from time entries posted earlier. Replace those entries in QuickBooks?";
}

namespace {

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

// Inside the session: the rows planned, QuickBooks asked once what it holds
// for the payroll's dates, the operator asked once about rows that differ
// from entries posted earlier, then the rows sent. The first error raised
// ends the rows and reaches the caller; rows handled before it are tallied
// and journaled.
void PostPayrollInSession(const PayrollPosting& posting, IQBSessionManager& manager, TPassJournal& journal,
                          PostingTally& tally) {
    IStatusReport& status = posting.exchange.status;
    // Planning and comparing a payroll of many thousand rows take a while:
    // the window gets its turns meanwhile.
    const std::vector<PlannedRow> plan = PlanPayrollRows(posting.tables, [&status] { status.ProcessMessages(); });
    status.ProcessMessages();
    const DuplicateFindings found =
        FindDuplicates(posting.exchange, manager, SendableKeys(plan), journal.History());
    status.ProcessMessages();
    RecordResolvedSends(journal, found);
    const int differing = found.Count(DuplicateVerdict::Differs);
    const bool replace = differing > 0 && posting.exchange.boxes.Confirm(DiffersQuestion(differing));
    PostPlannedRows(SessionWork{posting, manager, journal, tally, found, replace}, plan);
}

// The query found the entries that requests without an answer created: they
// were carried out, and the journal learns their TxnIDs under the pass and
// row that sent them.
void RecordResolvedSends(TPassJournal& journal, const DuplicateFindings& found) {
    for (const auto& [send, entry] : found.resolved) {
        JournalRow record = *send;
        record.state = JournalRowState::Accepted;
        record.txnID = found.entries[entry].txnID;
        record.statusCode.clear();
        record.message.clear();
        journal.Add(record);
    }
    if (!found.resolved.empty()) journal.Commit();
}

JournalRowState LocalFailureState(PostingCategory category) {
    switch (category) {
        case PostingCategory::EarningCodeError: return JournalRowState::EarningCodeError;
        case PostingCategory::EarnCodeOnTwoItems: return JournalRowState::CodeOnTwoItems;
        case PostingCategory::EmpJoinedTwice: return JournalRowState::JoinedTwice;
        case PostingCategory::NoDate: return JournalRowState::NoDate;
        default: return JournalRowState::NotJoined;
    }
}

// Each row in payroll order, the operator's Cancel looked at between rows.
// A row that was not sent leaves its report line.
void PostPlannedRows(const SessionWork& work, const std::vector<PlannedRow>& plan) {
    IStatusReport& status = work.posting.exchange.status;
    const int rows = static_cast<int>(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (status.CancelRequested()) {
            // The rows not reached are not sent; the duplicate check lets a
            // later pass send them, once.
            work.tally.notSent += rows - static_cast<int>(i);
            if (work.tally.failure.empty()) work.tally.failure = kCancelledByOperator;
            work.tally.errors.emplace_back(kCancelledByOperator);
            break;
        }
        status.ShowRowProgress(static_cast<int>(i) + 1, rows);
        const PlannedRow& planned = plan[i];
        std::optional<PostingCategory> failed = planned.decision.category;
        if (planned.Sendable()) {
            failed = PostSendableRow(work, planned, work.found.verdicts[i]);
        } else {
            work.journal.Add(JournalRecordOf(planned, LocalFailureState(planned.decision.category)));
        }
        if (!failed) continue;
        ++work.tally.notSent;
        status.ShowDetail("Errors found");
        work.tally.errors.push_back(RowReportLine(planned, *failed));
    }
    work.journal.Commit();
}

// A row that can be sent: the category of its report line, or nothing. A
// row equal to an entry QuickBooks holds is not sent and counts as there; a
// row that differs from an entry posted earlier is sent only when the
// operator lets that entry be replaced and QuickBooks deletes it.
std::optional<PostingCategory> PostSendableRow(const SessionWork& work, const PlannedRow& planned,
                                               const RowVerdict& verdict) {
    if (verdict.verdict == DuplicateVerdict::AlreadyThere) {
        JournalRow record = JournalRecordOf(planned, JournalRowState::AlreadyThere);
        record.txnID = work.found.entries[verdict.entry].txnID;
        work.journal.Add(record);
        ++work.tally.alreadyThere;
        return std::nullopt;
    }
    if (verdict.verdict == DuplicateVerdict::Differs &&
        (!work.replace || !DeleteReplacedEntry(work, work.found.entries[verdict.entry].txnID))) {
        work.journal.Add(JournalRecordOf(planned, JournalRowState::Differs));
        return PostingCategory::PostedEarlierDiffers;
    }

    work.posting.exchange.status.ShowDetail(planned.decision.employeeName);
    SendOutcome sent;
    try {
        sent = SendJournaled(work.posting.exchange, work.manager, work.journal,
                             JournalRecordOf(planned, JournalRowState::Sending), EntryOf(planned));
    } catch (const std::exception&) {
        // A row not found is left to the count of rows not sent.
        if (StoredDespiteLostAnswer(work, planned)) ++work.tally.accepted;
        throw;
    }
    if (sent.category != PostingCategory::Accepted) return sent.category;
    ++work.tally.accepted;
    return std::nullopt;
}

// False when QuickBooks keeps the entry that the row would replace.
bool DeleteReplacedEntry(const SessionWork& work, const std::string& txnID) {
    // Read before the deletion, so that a journal that cannot give it stops
    // the pass before QuickBooks changes.
    const JournalRow created = work.journal.CreatedRow(txnID);
    const QBStatus status = DeleteTimeEntry(work.posting.exchange, work.manager, txnID);
    const JournalRow record = DeletionRecord(created, status);
    work.journal.Add(record);
    return record.state == JournalRowState::Deleted;
}

bool SameEntry(const TimeEntryKey& a, const TimeEntryKey& b) {
    return a.employeeListID == b.employeeListID && a.wageItemListID == b.wageItemListID && a.txnDate == b.txnDate &&
           a.seconds == b.seconds;
}

// After a lost answer, one look at the row's date tells whether QuickBooks
// stored the entry: one equal to the row that was neither there before the
// pass nor made by this program's earlier rows. One found is journaled as
// the row's; where QuickBooks cannot be asked, the row stays unknown to the
// journal, counts as not sent, and the next pass looks again.
bool StoredDespiteLostAnswer(const SessionWork& work, const PlannedRow& planned) {
    try {
        const TimeEntryKey& key = planned.key;
        const std::unique_ptr<TxdataNode> answer =
            ExchangeRequest(work.posting.exchange, work.manager, *BuildTimeEntryQuery(key.txnDate, key.txnDate),
                            TAnswerView::NotShown);
        const std::vector<QBTimeEntry> entries = ReadTimeEntries(*answer);
        std::unordered_set<std::string> known = work.journal.CreatedOn(key.txnDate);
        for (const QBTimeEntry& before : work.found.entries) {
            if (before.key.txnDate == key.txnDate) known.insert(before.txnID);
        }
        const CreatedEntries& created = work.journal.History().created;
        for (const QBTimeEntry& entry : entries) {
            if (!SameEntry(entry.key, key) || known.contains(entry.txnID) || created.contains(entry.txnID)) continue;
            JournalRow record = JournalRecordOf(planned, JournalRowState::Accepted);
            record.txnID = entry.txnID;
            work.journal.Add(record);
            work.journal.Commit();
            return true;
        }
    } catch (const std::exception&) {
        // The error that ended the pass is the one to see.
    }
    return false;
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

// The counts logged and told to the view, then the report when there were
// errors or notes; a pass without errors keeps the payroll only as its
// dated archive copy, and the journal records the archive.
void ReportPass(const PayrollPosting& posting, const TPostingLock& lock, TPassJournal* journal,
                const PostingTally& tally) {
    // A row QuickBooks held already is processed: it is there.
    Log(posting, "Records processed : " + std::to_string(tally.accepted + tally.alreadyThere));
    if (tally.alreadyThere > 0) Log(posting, "Records already in QuickBooks : " + std::to_string(tally.alreadyThere));
    CallIfSet(posting.counted, tally.accepted, tally.alreadyThere, tally.notSent);
    const std::vector<std::string> notes = PassNotes(lock, journal ? journal->DamagedLines() : 0);
    for (const std::string& note : notes) Log(posting, note);
    if (!tally.errors.empty()) {
        if (posting.log) {
            for (const std::string& line : tally.errors) posting.log->LogError(line);
        }
        posting.exchange.status.ShowDetail("Errors found");
        std::vector<std::string> report = notes;
        report.insert(report.end(), tally.errors.begin(), tally.errors.end());
        CallIfSet(posting.showReport, report);
        return;
    }
    if (!notes.empty()) CallIfSet(posting.showReport, notes);
    const std::optional<std::string> archive =
        ArchivePayroll(posting.tables.mtPay, posting.fnPayroll, posting.clock ? posting.clock() : LocalTimeNow());
    if (archive && journal) {
        journal->Add(JournalArchive{0, posting.fnPayroll, *archive});
        journal->Commit();
    }
}

}  // namespace

}  // namespace kvr
