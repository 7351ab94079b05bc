// The qbXML request that posts one payroll row: a TimeTrackingAddRq holding
// one time-tracking transaction, in the envelope that goes on to QuickBooks
// even when an earlier request of the pass failed.
#pragma once

#include <memory>
#include <string>

#include "xml/xml_node.h"

namespace kvr {

// The values of one time-tracking transaction, as qbXML texts.
struct TimeTrackingEntry {
    std::string txnDate;         // "yyyy-mm-dd"
    std::string employeeListID;  // the QuickBooks employee
    std::string duration;        // "PT8H30M"
    std::string wageItemListID;  // the wage payroll item
};

// QBXML / QBXMLMsgsRq (onError "continueOnError") / TimeTrackingAddRq
// (requestID "1") / TimeTrackingAdd with TxnDate, EntityRef/ListID, Duration,
// PayrollItemWageRef/ListID and BillableStatus "NotBillable", in that order.
std::unique_ptr<TxdataNode> BuildTimeTrackingAddRequest(const TimeTrackingEntry& entry);

}  // namespace kvr
