// The TimeTrackingAddRq of one payroll row.
#include "payroll/time_tracking_request.h"

#include "quickbooks/exchange/qb_envelope.h"

namespace kvr {

std::unique_ptr<TxdataNode> BuildTimeTrackingAddRequest(const TimeTrackingEntry& entry) {
    auto add = std::make_unique<TxdataNode>("TimeTrackingAdd");
    add->SetValue("TxnDate", entry.txnDate, false);
    add->SetValue("EntityRef", "", false);
    add->SetValue("EntityRef/ListID", entry.employeeListID, false);
    add->SetValue("Duration", entry.duration, false);
    add->SetValue("PayrollItemWageRef", "", false);
    add->SetValue("PayrollItemWageRef/ListID", entry.wageItemListID, false);
    add->SetValue("BillableStatus", "NotBillable", false);

    auto request = std::make_unique<TxdataNode>("TimeTrackingAddRq");
    request->SetValue("requestID", "1", true);
    request->AddChild(std::move(add));
    auto messageSet = NewQBXMLMessageSet("continueOnError");
    messageSet->AddChild(std::move(request));
    return WrapQBXMLRequest(std::move(messageSet));
}

}  // namespace kvr
