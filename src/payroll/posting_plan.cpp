// Planning the rows of a posting pass.
#include "payroll/posting_plan.h"

#include "payroll/qb_value_text.h"

namespace kvr {

// Reads Id, Earn and Date from whichever record the table currently stands on; a row without a
// date gets an empty date.
PayrollRow ReadPayrollRow(const TMemTable& mtPay) {
    return PayrollRow{mtPay.FieldByName("Id").AsInteger(), mtPay.FieldByName("Earn").AsString(),
                      PayrollDate(mtPay.FieldByName("Date"))};
}

// Each check overwrites category, so the later check wins: a row whose earn code is on two items
// and whose employee is not linked ends as EmpNotJoined, and a row without a date ends as NoDate
// whatever else fails.
RowDecision DecidePayrollRow(const TPayrollLinks& links, const PayrollRow& row) {
    RowDecision decision;
    const LinkLookup<std::string> wageItem = links.WageItemOfCode(row.earn);
    if (wageItem.match == LinkMatch::NotFound) decision.category = PostingCategory::EarningCodeError;
    if (wageItem.match == LinkMatch::Ambiguous) decision.category = PostingCategory::EarnCodeOnTwoItems;
    const LinkLookup<QBEmployeeRef> employee = links.Employee(row.id);
    if (employee.match == LinkMatch::NotFound) decision.category = PostingCategory::EmpNotJoined;
    if (employee.match == LinkMatch::Ambiguous) decision.category = PostingCategory::EmpJoinedTwice;
    if (!row.date) decision.category = PostingCategory::NoDate;
    if (decision.category != PostingCategory::Accepted) return decision;

    // Reached only when neither lookup was NotFound nor Ambiguous, so found holds the one linked
    // employee and wage item.
    decision.employeeListID = employee.found->listID;
    decision.employeeName = employee.found->firstName + " " + employee.found->lastName;
    decision.wageItemListID = *wageItem.found;
    return decision;
}

// An inactive payroll table gives an empty plan. Every record becomes one PlannedRow pushed in
// payroll order, so plan indexes line up with SendableKeys and the duplicate findings.
std::vector<PlannedRow> PlanPayrollRows(const PayrollTables& tables, const std::function<void()>& turn) {
    constexpr std::size_t kRowsBetweenTurns = 8192;
    TMemTable& pay = tables.mtPay;
    std::vector<PlannedRow> plan;
    if (!pay.Active()) return plan;
    // FindField gives null instead of raising, so rows that cannot be sent keep 0 minutes in a
    // payroll without Time.
    const TField* time = pay.FindField("Time");
    const TPayrollLinks links(tables);
    plan.reserve(static_cast<std::size_t>(pay.RecordCount()));
    ReadEveryPayrollRow(pay, [&] {
        PlannedRow planned;
        planned.number = static_cast<int>(plan.size()) + 1;
        planned.row = ReadPayrollRow(pay);
        planned.decision = DecidePayrollRow(links, planned.row);
        planned.employee = links.TimeSystemEmployee(planned.row.id);
        if (planned.Sendable()) {
            // Raises for a payroll without "Time", as sending such a row did.
            planned.minutes = pay.FieldByName("Time").AsInteger();
            // Minutes are widened to 64 bits before multiplying; 90 minutes gives 5400 seconds.
            planned.key = TimeEntryKey{planned.decision.employeeListID, planned.decision.wageItemListID,
                                       QBDateText(*planned.row.date), std::int64_t{planned.minutes} * 60};
        } else if (time != nullptr) {
            planned.minutes = time->AsInteger();
        }
        plan.push_back(std::move(planned));
        // Called after rows 8192, 16384 and so on; a plan of 8191 rows never calls turn.
        if (turn && plan.size() % kRowsBetweenTurns == 0) turn();
    });
    return plan;
}

// Pointers into plan, one per row in the same order; they stay valid only while plan is neither
// changed nor destroyed.
std::vector<const TimeEntryKey*> SendableKeys(const std::vector<PlannedRow>& plan) {
    std::vector<const TimeEntryKey*> keys;
    keys.reserve(plan.size());
    for (const PlannedRow& planned : plan) keys.push_back(planned.Sendable() ? &planned.key : nullptr);
    return keys;
}

// The duration comes from minutes through DurationText, not from the key's seconds.
TimeTrackingEntry EntryOf(const PlannedRow& planned) {
    return TimeTrackingEntry{planned.key.txnDate, planned.key.employeeListID, DurationText(planned.minutes),
                             planned.key.wageItemListID};
}

std::string RowReportLine(const PlannedRow& planned, PostingCategory category) {
    const PayrollRow& row = planned.row;
    return PostingReportLine(category, planned.employee, row.id, row.earn, row.date);
}

// Sendable rows journal their key's date text; others format the payroll date when there is one,
// else leave date empty.
JournalRow JournalRecordOf(const PlannedRow& planned, JournalRowState state) {
    JournalRow record;
    record.state = state;
    record.row = planned.number;
    record.id = planned.row.id;
    record.earn = planned.row.earn;
    if (planned.Sendable()) {
        record.date = planned.key.txnDate;
    } else if (planned.row.date) {
        record.date = QBDateText(*planned.row.date);
    }
    record.minutes = planned.minutes;
    record.employeeListID = planned.decision.employeeListID;
    record.wageItemListID = planned.decision.wageItemListID;
    return record;
}

}  // namespace kvr
