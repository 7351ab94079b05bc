// The requests about time entries.
#include "payroll/time_tracking_request.h"

#include "quickbooks/exchange/qb_envelope.h"

namespace kvr {

std::unique_ptr<TxdataNode> BuildTimeTrackingAddRequest(const TimeTrackingEntry& entry) {
    auto add = std::make_unique<TxdataNode>("TimeTrackingAdd");
    add->SetValue("TxnDate", entry.txnDate, false);
    // EntityRef and PayrollItemWageRef are set empty before their ListID paths, in the element
    // order the header lists.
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

std::unique_ptr<TxdataNode> BuildTimeEntryQuery(std::string_view fromDate, std::string_view toDate) {
    auto query = std::make_unique<TxdataNode>("TimeTrackingQueryRq");
    query->SetValue("requestID", "1", true);
    query->SetValue("TxnDateRangeFilter/FromTxnDate", fromDate, false);
    query->SetValue("TxnDateRangeFilter/ToTxnDate", toDate, false);
    // One IncludeRetElement child per name in kTimeEntryElements, five in all, added after the
    // date filter so that they follow it.
    for (const std::string_view element : kTimeEntryElements) {
        query->AddChild(std::make_unique<TxdataNode>("IncludeRetElement", element));
    }
    // Unlike the addition, the query and the deletion stop on error.
    auto messageSet = NewQBXMLMessageSet("stopOnError");
    messageSet->AddChild(std::move(query));
    return WrapQBXMLRequest(std::move(messageSet));
}

std::unique_ptr<TxdataNode> BuildTimeEntryDelete(std::string_view txnID) {
    // The deletion is built by paths on the message set itself, without a separate request node;
    // TxnDelType "TimeTracking" says which kind of transaction TxnID names.
    auto messageSet = NewQBXMLMessageSet("stopOnError");
    messageSet->SetValue("TxnDelRq", "", false);
    messageSet->SetValue("TxnDelRq/requestID", "1", true);
    messageSet->SetValue("TxnDelRq/TxnDelType", "TimeTracking", false);
    messageSet->SetValue("TxnDelRq/TxnID", txnID, false);
    return WrapQBXMLRequest(std::move(messageSet));
}

}  // namespace kvr
