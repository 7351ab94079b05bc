// The connection test.
#include "quickbooks/exchange/connection_test.h"

#include <exception>
#include <string>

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
            const int employees = CountList(exchange, manager, "EmployeeQueryRq", "EmployeeQueryRs", "EmployeeRet");
            const int wageItems = CountList(exchange, manager, "PayrollItemWageQueryRq", "PayrollItemWageQueryRs",
                                            "PayrollItemWageRet");
            found = std::string(kConnectionWorks) + "\nCompany file: " + companyFile +
                    "\nEmployees: " + std::to_string(employees) + "\nWage items: " + std::to_string(wageItems);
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
