// The payroll rows of a posting pass: each row read and decided before
// anything is sent (its wage item and QuickBooks employee, what it would
// post), one row sent as one time-tracking transaction, and the texts a row
// leaves in the report and the journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/duplicate_check.h"
#include "payroll/posting_context.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/posting_report.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/qb_session.h"

namespace kvr {

// The values of the payroll row the fields read that every outcome needs.
struct PayrollRow {
    std::int32_t id = 0;
    std::string earn;
    std::optional<TDateTime> date;  // nothing for a row without a date
};
PayrollRow ReadPayrollRow(const TMemTable& mtPay);

// What a row resolves to before anything is sent: Accepted when it can be
// sent, with its references; otherwise the local failure. The checks run
// earn code, employee, date, and the last that fails decides, so a row that
// fails the earn code and the employee counts as an employee failure.
struct RowDecision {
    PostingCategory category = PostingCategory::Accepted;
    std::string employeeListID;
    std::string employeeName;  // "FirstName LastName" of the QuickBooks employee
    std::string wageItemListID;
};
RowDecision DecidePayrollRow(const TPayrollLinks& links, const PayrollRow& row);

// A payroll row read and decided for the pass.
struct PlannedRow {
    int number = 0;  // 1-based in payroll order
    PayrollRow row;
    std::int32_t minutes = 0;  // 0 when the payroll has no "Time" and the row cannot be sent
    RowDecision decision;
    TimeEntryKey key;  // what the row posts; set when the decision is Accepted
    std::optional<TimeSystemName> employee;  // who the report names

    bool Sendable() const { return decision.category == PostingCategory::Accepted; }
};

// Every payroll row from the first to the last, decided on the links as
// the tables hold them, whatever the grids show; no cursor moves. "Time" and
// the date's text are read for the rows that can be sent; their errors (no
// "Time" field, a date beyond the year 9999) reach the caller before
// anything is sent.
std::vector<PlannedRow> PlanPayrollRows(const PayrollTables& tables);

// The keys of the rows that can be sent, null for the others.
std::vector<const TimeEntryKey*> SendableKeys(const std::vector<PlannedRow>& plan);

TimeTrackingEntry EntryOf(const PlannedRow& planned);

struct SendOutcome {
    PostingCategory category = PostingCategory::Accepted;  // Accepted or QBRejected
    std::string txnID;  // the entry QuickBooks stored, when its answer names one
    QBStatus status;
};

// Sends the request (request and response shown in memResults and memParse);
// Accepted or QBRejected by the status in the response's third line. Errors
// of QuickBooks and of reading the response reach the caller.
SendOutcome SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                             const TimeTrackingEntry& entry);

// True iff the third line of the shown response holds statusCode="0": with
// the indented layout, the start tag of the one response element.
bool ResponseAccepted(const std::vector<std::string>& memParse);

// Deletes one time entry (request and response shown in memResults and
// memParse) and returns the answer's status. Errors of QuickBooks and of
// reading the answer reach the caller.
QBStatus DeleteTimeEntry(const QBExchange& exchange, IQBSessionManager& manager, std::string_view txnID);

// The record of what a deletion left: the values of created, the record of
// the entry's creation, in state Deleted when the entry is gone (QuickBooks
// deleted it, or holds no such entry any more), else NotDeleted; with the
// answer's status. Without pass number.
JournalRow DeletionRecord(const JournalRow& created, const QBStatus& status);

// The row's line in the report under category's label.
std::string RowReportLine(const PlannedRow& planned, PostingCategory category);

// The row's journal record in state, without pass number.
JournalRow JournalRecordOf(const PlannedRow& planned, JournalRowState state);

}  // namespace kvr
