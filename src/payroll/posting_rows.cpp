// The rows of the posting pass.
#include "payroll/posting_rows.h"

#include <memory>

#include "payroll/qb_value_text.h"
#include "xml/xml_node.h"

namespace kvr {

// Takes the three values from whichever record the table currently stands on.
PayrollRow ReadPayrollRow(const TMemTable& mtPay) {
    return PayrollRow{mtPay.FieldByName("Id").AsInteger(), mtPay.FieldByName("Earn").AsString(),
                      PayrollDate(mtPay.FieldByName("Date"))};
}

// The later check wins: a row whose earn code matches no wage item and whose employee is linked
// twice ends as EmpJoinedTwice, and a missing date overrides both.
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

    // Reached only when both lookups were neither NotFound nor Ambiguous, so found holds the
    // single link; the name is the first name, a blank, then the last name.
    decision.employeeListID = employee.found->listID;
    decision.employeeName = employee.found->firstName + " " + employee.found->lastName;
    decision.wageItemListID = *wageItem.found;
    return decision;
}

// An inactive table gives an empty plan; each record is planned in order and numbered from 1 by
// the plan's size before it is pushed.
std::vector<PlannedRow> PlanPayrollRows(const PayrollTables& tables) {
    TMemTable& pay = tables.mtPay;
    std::vector<PlannedRow> plan;
    if (!pay.Active()) return plan;
    // Looked up without raising, so unsendable rows in a payroll without Time keep 0 minutes.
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
            // Minutes become a 64-bit value before the multiplication; 480 minutes gives 28800
            // seconds.
            planned.key = TimeEntryKey{planned.decision.employeeListID, planned.decision.wageItemListID,
                                       QBDateText(*planned.row.date), std::int64_t{planned.minutes} * 60};
        } else if (time != nullptr) {
            planned.minutes = time->AsInteger();
        }
        plan.push_back(std::move(planned));
    });
    return plan;
}

// One entry per row, null where the row cannot be sent, so index i of the result matches plan[i];
// the pointers last only as long as plan.
std::vector<const TimeEntryKey*> SendableKeys(const std::vector<PlannedRow>& plan) {
    std::vector<const TimeEntryKey*> keys;
    keys.reserve(plan.size());
    for (const PlannedRow& planned : plan) keys.push_back(planned.Sendable() ? &planned.key : nullptr);
    return keys;
}

TimeTrackingEntry EntryOf(const PlannedRow& planned) {
    return TimeTrackingEntry{planned.key.txnDate, planned.key.employeeListID, DurationText(planned.minutes),
                             planned.key.wageItemListID};
}

// Acceptance comes from the shown response text, the status and TxnID from the parsed answer; an
// answer without a TimeTrackingAddRs element leaves txnID empty.
SendOutcome SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                             const TimeTrackingEntry& entry) {
    const std::unique_ptr<TxdataNode> answer =
        ExchangeRequest(exchange, manager, *BuildTimeTrackingAddRequest(entry));
    SendOutcome outcome;
    // Judged after ExchangeRequest has filled memParse with this response.
    outcome.category = ResponseAccepted(exchange.memParse) ? PostingCategory::Accepted : PostingCategory::QBRejected;
    outcome.status = ResponseStatus(*answer, "TimeTrackingAddRs");
    if (const TxdataNode* response = ResponseElement(*answer, "TimeTrackingAddRs")) {
        outcome.txnID = response->ValueByPath("TimeTrackingRet/TxnID");
    }
    return outcome;
}

// Fewer than three lines counts as not accepted. The match is on exact text, so statusCode="10" on
// that line does not count, while statusCode="0" anywhere on it does.
bool ResponseAccepted(const std::vector<std::string>& memParse) {
    return memParse.size() > 2 && memParse[2].find("statusCode=\"0\"") != std::string::npos;
}

QBStatus DeleteTimeEntry(const QBExchange& exchange, IQBSessionManager& manager, std::string_view txnID) {
    return ResponseStatus(*ExchangeRequest(exchange, manager, *BuildTimeEntryDelete(txnID)), "TxnDelRs");
}

// Starts from the creation record so the deletion names the same row and entry; pass is zeroed, as
// in records without pass number.
JournalRow DeletionRecord(const JournalRow& created, const QBStatus& status) {
    JournalRow record = created;
    record.pass = 0;
    // A not-found status counts as gone, so an entry already removed does not block the
    // replacement; any other failure gives NotDeleted, and the row is then reported as differing
    // instead of sent.
    const bool gone = !status.Failed() || status.code == kQBStatusNotFound;
    record.state = gone ? JournalRowState::Deleted : JournalRowState::NotDeleted;
    // An answer without a status leaves the code empty instead of showing 0.
    record.statusCode = status.present ? std::to_string(status.code) : std::string();
    record.message = status.message;
    return record;
}

std::string RowReportLine(const PlannedRow& planned, PostingCategory category) {
    const PayrollRow& row = planned.row;
    return PostingReportLine(category, planned.employee, row.id, row.earn, row.date);
}

// Sendable rows take the date text their key posts; others format their payroll date, or leave
// date empty without one.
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
