// The row loop of the posting pass and its steps for one payroll row: read
// it, decide whether it can be sent (its wage item and QuickBooks employee),
// send it as one time-tracking transaction, and record the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payroll/posting_context.h"
#include "payroll/posting_report.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/qb_session.h"

namespace kvr {

// The values of the current payroll row that every outcome needs.
struct PayrollRow {
    std::int32_t id = 0;
    std::string earn;
    TDateTime date = 0;
};
PayrollRow ReadPayrollRow(const TMemTable& mtPay);

// What a row resolves to before anything is sent: Accepted when it can be
// sent, with its references; otherwise the local failure. A row that fails
// both checks counts as EmpNotJoined.
struct RowDecision {
    PostingCategory category = PostingCategory::Accepted;
    std::string employeeListID;
    std::string employeeName;  // "FirstName LastName" of the QuickBooks employee
    std::string wageItemListID;
};
RowDecision DecidePayrollRow(const PayrollTables& tables, const PayrollRow& row);

// Writes the request into memResults with its header lines, sends it, and
// shows the response in memParse; Accepted or QBRejected by the status of
// the response. Errors of QuickBooks and of reading the response reach the
// caller.
PostingCategory SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                                 const TimeTrackingEntry& entry);

// True iff the third line of the shown response holds statusCode="0": with
// the indented layout, the start tag of the one response element.
bool ResponseAccepted(const std::vector<std::string>& memParse);

// Posts the current payroll row and adds its outcome to the tally.
void PostPayrollRow(const PayrollPosting& posting, IQBSessionManager& manager, PostingTally& tally);

// Posts every payroll row from the first to the last. The first error raised
// ends the loop and reaches the caller; rows handled before it are tallied.
void PostPayrollRows(const PayrollPosting& posting, IQBSessionManager& manager, PostingTally& tally);

}  // namespace kvr
