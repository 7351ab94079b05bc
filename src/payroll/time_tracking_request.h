// The qbXML requests about time entries: the TimeTrackingAddRq that posts one
// payroll row as one time-tracking transaction, in the envelope that goes on
// to QuickBooks even when an earlier request of the pass failed; the query
// for the entries QuickBooks holds over a range of dates; and the deletion
// of one entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

// The elements of an entry the program reads; the query asks QuickBooks to
// leave out the rest.
inline constexpr std::string_view kTimeEntryElements[] = {"TxnID", "TxnDate", "EntityRef", "Duration",
                                                          "PayrollItemWageRef"};

// TimeTrackingQueryRq (requestID "1", stopping on error) for the dates from
// fromDate to toDate ("yyyy-mm-dd"), each IncludeRetElement of
// kTimeEntryElements after the TxnDateRangeFilter.
std::unique_ptr<TxdataNode> BuildTimeEntryQuery(std::string_view fromDate, std::string_view toDate);

// TxnDelRq (requestID "1", stopping on error) with TxnDelType "TimeTracking"
// and the entry's TxnID.
std::unique_ptr<TxdataNode> BuildTimeEntryDelete(std::string_view txnID);

}  // namespace kvr
