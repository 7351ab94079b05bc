// The first stage of a posting pass: every payroll row read and decided
// before anything is sent (its wage item and QuickBooks employee, what it
// would post), and the texts a row leaves in the report and the journal.
// The check with QuickBooks plans the rows the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "payroll/duplicate_check.h"
#include "payroll/posting_context.h"
#include "payroll/posting_journal_format.h"
#include "payroll/posting_report.h"
#include "payroll/time_tracking_request.h"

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
// turn, when given, is called every few thousand rows, so that a window
// gets a turn of its event loop while a large payroll is planned.
std::vector<PlannedRow> PlanPayrollRows(const PayrollTables& tables, const std::function<void()>& turn = {});

// The keys of the rows that can be sent, null for the others.
std::vector<const TimeEntryKey*> SendableKeys(const std::vector<PlannedRow>& plan);

TimeTrackingEntry EntryOf(const PlannedRow& planned);

// The row's line in the report under category's label.
std::string RowReportLine(const PlannedRow& planned, PostingCategory category);

// The row's journal record in state, without pass number.
JournalRow JournalRecordOf(const PlannedRow& planned, JournalRowState state);

}  // namespace kvr
