// The paged list query.
#include "quickbooks/exchange/list_pages.h"

#include <unordered_set>

#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/response_values.h"

namespace kvr {

namespace {

std::string_view RequestName(QBRequestKind kind) {
    return kind == rkWageItems ? "PayrollItemWageQueryRq" : "EmployeeQueryRq";
}

// Where the next page starts. A character the code page lacks came back as
// "?", which would sort the wrong way and skip names; the text before it
// sorts at or before the name received, and the names received again are
// dropped by ListID.
std::string_view NextFromName(std::string_view lastName) { return lastName.substr(0, lastName.find('?')); }

}  // namespace

std::unique_ptr<TxdataNode> BuildListPageRequest(QBRequestKind kind, const std::string& fromName) {
    auto messageSet = NewQBXMLMessageSet("stopOnError");
    const std::string request(RequestName(kind));
    messageSet->SetValue(request, "", false);
    messageSet->SetValue(request + "/requestID", "1", true);
    // Schema order: MaxReturned before the name filter.
    messageSet->SetValue(request + "/MaxReturned", std::to_string(kListPageSize), false);
    messageSet->SetValue(request + "/NameRangeFilter/FromName", fromName, false);
    return WrapQBXMLRequest(std::move(messageSet));
}

bool SendPagedListQuery(const QBExchange& exchange, QBRequestKind kind, const TxdataNodeAction& readRecord) {
    // Asked before anything is sent, so that the window offers to stop while
    // QuickBooks is still answering.
    bool cancelled = exchange.status.CancelRequested();
    if (cancelled) return false;
    std::unordered_set<std::string> seen;
    seen.reserve(kListPageSize);
    int received = 0;
    int fresh = 0;
    // From the last name received that leaves some text before a "?": the
    // names come in order, so an earlier one also sorts at or before it.
    std::string fromName;
    const TxdataNodeAction readPage = [&](TxdataNode* record) {
        if (cancelled || (cancelled = exchange.status.CancelRequested())) return;
        ++received;
        // Assigned in place, so that a page of names takes no string of its own for each.
        const std::string name = ResponseValue(*record, "Name");
        if (const std::string_view from = NextFromName(name); !from.empty()) fromName.assign(from);
        if (!seen.insert(ResponseValue(*record, "ListID")).second) return;
        ++fresh;
        readRecord(record);
    };
    SendListQuery(exchange, kind, readPage);
    while (!cancelled && received >= kListPageSize && fresh > 0) {
        // An empty FromName would ask for the first page again.
        if (fromName.empty()) return true;
        received = 0;
        fresh = 0;
        BuildListPageRequest(kind, fromName)->FormatXml(&exchange.memResults);
        AddQBXMLHeader(exchange.memResults, exchange);
        ProcessQBRequest(exchange, kind, readPage);
    }
    return !cancelled;
}

}  // namespace kvr
