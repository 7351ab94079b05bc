// The connection test.
#include "quickbooks/exchange/connection_test.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "support/errors.h"

namespace kvr {

namespace {

// The records of one list query; a query that finds nothing answers with
// status 1 and counts 0, a refused one raises QuickBooks' message.
int CountList(const QBExchange& exchange, IQBSessionManager& manager, std::string_view request,
              std::string_view response, std::string_view record) {
    const std::unique_ptr<TxdataNode> answer = ExchangeRequest(exchange, manager, *BuildListQueryRequest(request));
    const QBStatus status = ResponseStatus(*answer, response);
    if (status.Failed()) {
        throw Exception(status.present ? status.message : "QuickBooks gave no answer to " + std::string(request) + ".");
    }
    int count = 0;
    answer->ForEach("QBXMLMsgsRs/" + std::string(response), record, [&count](TxdataNode*) { ++count; });
    return count;
}

// What QuickBooks says of the qbXML versions it takes (HostQueryRq), as
// report lines: the versions, and a warning when the one this program sends
// is not among them. A QuickBooks that does not answer the question is
// said to, and the test goes on: the list queries then show whether the
// requests are taken.
std::vector<std::string> VersionLines(const QBExchange& exchange, IQBSessionManager& manager) {
    const std::string sent = SentQBXMLVersion(exchange.usEdition, exchange.qbxmlVersion);
    std::vector<std::string> versions;
    try {
        auto messageSet = NewQBXMLMessageSet("stopOnError");
        messageSet->SetValue("HostQueryRq", "", false);
        messageSet->SetValue("HostQueryRq/requestID", "1", true);
        const std::unique_ptr<TxdataNode> answer =
            ExchangeRequest(exchange, manager, *WrapQBXMLRequest(std::move(messageSet)));
        answer->ForEach("QBXMLMsgsRs/HostQueryRs/HostRet", "SupportedQBXMLVersion",
                        [&versions](TxdataNode* version) { versions.push_back(version->Text()); });
    } catch (const std::exception& e) {
        return {"QuickBooks did not say which qbXML versions it supports: " + std::string(e.what())};
    }
    if (versions.empty()) return {"QuickBooks did not say which qbXML versions it supports."};
    std::string list;
    for (const std::string& version : versions) list += (list.empty() ? "" : ", ") + version;
    std::vector<std::string> lines{"qbXML versions QuickBooks supports: " + list};
    if (std::find(versions.begin(), versions.end(), sent) == versions.end()) {
        lines.push_back("The requests of this program name version " + sent +
                        ", which is not among them: set \"QBXMLVersion\" in the \"SPECIAL\" section of KVRTime.cfg "
                        "to one of them (or \"QBEdition\" to this QuickBooks' edition).");
    }
    return lines;
}

}  // namespace

void TestQBConnection(const QBExchange& exchange) {
    IStatusReport& status = exchange.status;
    status.ShowOperation("Test QuickBooks Connection");
    const std::optional<std::string> company = ConfiguredCompany(exchange);
    if (!company) return;
    std::string found;
    try {
        InQBSession(exchange, *company, [&](IQBSessionManager& manager, const std::string& companyFile) {
            status.ShowProgress(" Processing ...");
            const std::vector<std::string> versionLines = VersionLines(exchange, manager);
            const int employees = CountList(exchange, manager, "EmployeeQueryRq", "EmployeeQueryRs", "EmployeeRet");
            const int wageItems = CountList(exchange, manager, "PayrollItemWageQueryRq", "PayrollItemWageQueryRs",
                                            "PayrollItemWageRet");
            found = std::string(kConnectionWorks) + "\nCompany file: " + companyFile;
            if (const std::string used = manager.Description(); !used.empty()) found += "\nSession manager: " + used;
            for (const std::string& line : versionLines) found += "\n" + line;
            found += "\nEmployees: " + std::to_string(employees) + "\nWage items: " + std::to_string(wageItems);
        });
    } catch (const std::exception& e) {
        status.ShowProgress("Complete");
        exchange.boxes.ShowInformation(std::string(kConnectionFailed) + "\n" + ErrorBoxText(e));
        return;
    }
    status.ShowProgress("Complete");
    exchange.boxes.ShowInformation(found);
}

}  // namespace kvr
