// The rows of a posting pass within its session.
#include "payroll/posting_pass.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "payroll/duplicate_check.h"
#include "payroll/journaled_send.h"
#include "payroll/posting_rows.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"

namespace kvr {

namespace {

// What a pass works with inside its session.
struct SessionWork {
    const PayrollPosting& posting;
    IQBSessionManager& manager;
    TPassJournal& journal;
    PostingTally& tally;
    const DuplicateFindings& found;
    bool replace;
};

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

// A row that can be sent: the category of its report line, or nothing.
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

JournalRowState LocalFailureState(PostingCategory category) {
    switch (category) {
        case PostingCategory::EarningCodeError: return JournalRowState::EarningCodeError;
        case PostingCategory::EarnCodeOnTwoItems: return JournalRowState::CodeOnTwoItems;
        case PostingCategory::EmpJoinedTwice: return JournalRowState::JoinedTwice;
        case PostingCategory::NoDate: return JournalRowState::NoDate;
        default: return JournalRowState::NotJoined;
    }
}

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

}  // namespace

std::string DiffersQuestion(int count) {
    return std::to_string(count) + " rows differ from time entries posted earlier. Replace those entries in QuickBooks?";
}

void PostPayrollInSession(const PayrollPosting& posting, IQBSessionManager& manager, TPassJournal& journal,
                          PostingTally& tally) {
    const std::vector<PlannedRow> plan = PlanPayrollRows(posting.tables);
    const DuplicateFindings found =
        FindDuplicates(posting.exchange, manager, SendableKeys(plan), journal.History());
    RecordResolvedSends(journal, found);
    const int differing = found.Count(DuplicateVerdict::Differs);
    const bool replace = differing > 0 && posting.exchange.boxes.Confirm(DiffersQuestion(differing));
    PostPlannedRows(SessionWork{posting, manager, journal, tally, found, replace}, plan);
}

}  // namespace kvr
