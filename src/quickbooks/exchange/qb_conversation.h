// The pieces of a conversation with QuickBooks that the commands beyond the
// imports share: one session around a piece of work, and one request sent
// within it, shown in the request and response views like every exchange,
// with its answer read into a node tree.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quickbooks/exchange/qb_exchange.h"
#include "xml/xml_node.h"

namespace kvr {

// The configured company file path ("SPECIAL", "QBCompany"), read afresh; when
// none is configured, shows kCompanyFileNotSetup and gives nothing.
std::optional<std::string> ConfiguredCompany(const QBExchange& exchange);

// Opens the connection, begins a session on company, asks for the company
// file name and hands it (8-bit) to work with the manager; then ends the
// session and closes the connection, also after a failure, showing the same
// progress texts as ProcessQBRequest. The session manager is asked for first,
// so the error of its creation comes before any status text. Both closing
// calls are always made; the first error of theirs is raised in place of any
// earlier one, and closedText is then not shown. Every error reaches the
// caller after the closing calls, and after closedText when there is one.
void InQBSession(const QBExchange& exchange, const std::string& company,
                 const std::function<void(IQBSessionManager& manager, const std::string& companyFile)>& work,
                 std::string_view closedText = {});

// Whether an answer is also written formatted into memParse.
enum class TAnswerView { Shown, NotShown };

// Writes the request into memResults with its header lines, sends it, and
// returns the answer read into a tree, also written formatted into memParse
// unless view says otherwise (memParse then keeps what it showed). The text
// crosses to the session manager as ASCII, with character references for
// the rest; the answer comes back as UTF-8. Errors
// of QuickBooks and of reading the answer reach the caller.
std::unique_ptr<TxdataNode> ExchangeRequest(const QBExchange& exchange, IQBSessionManager& manager,
                                            const TxdataNode& request, TAnswerView view = TAnswerView::Shown);

// The status QuickBooks gave one response element.
struct QBStatus {
    bool present = false;  // false: the answer has no such response element
    int code = 0;
    std::string severity, message;
    // Codes below 1000 are information and warnings (1: a query found nothing).
    bool Failed() const { return !present || code >= 1000; }
};

// The status of the response element responseName ("TimeTrackingAddRs") in
// the answer's message set.
QBStatus ResponseStatus(const TxdataNode& answer, std::string_view responseName);

// The response element responseName in the answer's message set, or null.
TxdataNode* ResponseElement(const TxdataNode& answer, std::string_view responseName);

}  // namespace kvr
