// The query exchange with QuickBooks.
#include "quickbooks/exchange/qb_exchange.h"

#include <memory>
#include <optional>

#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/qb_error.h"
#include "support/codepage.h"

namespace kvr {

namespace {

struct ListQuery {
    QBRequestKind kind;
    std::string_view request;
    std::string_view responsePath;
    std::string_view record;
};

constexpr ListQuery kListQueries[] = {
    {rkWageItems, "PayrollItemWageQueryRq", "QBXMLMsgsRs/PayrollItemWageQueryRs", "PayrollItemWageRet"},
    {rkEmployees, "EmployeeQueryRq", "QBXMLMsgsRs/EmployeeQueryRs", "EmployeeRet"},
};

const ListQuery* FindListQuery(int kind) {
    for (const ListQuery& query : kListQueries) {
        if (query.kind == kind) return &query;
    }
    return nullptr;
}

}  // namespace

void AddQBXMLHeader(XmlLines& lines, const QBExchange& exchange) {
    AddQBXMLHeader(lines, exchange.usEdition, exchange.qbxmlVersion);
}

std::string ReadQBCompany(const TIniFile* ini) { return ini ? ini->ReadString("SPECIAL", "QBCompany", "") : ""; }

void ProcessQBRequest(const QBExchange& exchange, int kind, const TxdataNodeAction& readRecord) {
    const std::optional<std::string> company = ConfiguredCompany(exchange);
    if (!company) return;
    const std::string request = exchange.memResults.Text();
    // The request goes as ASCII, its other characters as references; the
    // answer comes in Unicode, and what the code page lacks is lost on the way back.
    std::unique_ptr<IQBResponseSet> response;
    InQBSession(
        exchange, *company,
        [&](IQBSessionManager& manager, const std::string&) {
            exchange.status.ShowProgress(" Processing ...");
            response = manager.DoRequestsFromXMLString(WithCharacterReferences(request));
            if (!response) throw QBError(kQBErrUnexpected);
        },
        "Complete ! !");

    const auto root = std::make_unique<TxdataNode>();
    root->LoadXml(std::string_view(Utf8ToAnsi(response->ToXMLString())));
    root->FormatXml(&exchange.memParse);
    const ListQuery* query = FindListQuery(kind);
    if (!query) return;
    // The records are counted first, so that the window can show "row N of M"
    // while they are read into the table.
    int records = 0;
    root->ForEach(query->responsePath, query->record, [&records](TxdataNode*) { ++records; });
    struct EndProgress {
        IStatusReport& status;
        ~EndProgress() { status.ShowRowProgress(0, 0); }
    } endProgress{exchange.status};
    int record = 0;
    root->ForEach(query->responsePath, query->record, [&](TxdataNode* node) {
        exchange.status.ShowRowProgress(++record, records);
        readRecord(node);
    });
}

void SendListQuery(const QBExchange& exchange, QBRequestKind kind, const TxdataNodeAction& readRecord) {
    const ListQuery* query = FindListQuery(kind);
    if (query == nullptr) return;
    BuildListQueryRequest(query->request)->FormatXml(&exchange.memResults);
    AddQBXMLHeader(exchange.memResults, exchange);
    ProcessQBRequest(exchange, kind, readRecord);
}

}  // namespace kvr
