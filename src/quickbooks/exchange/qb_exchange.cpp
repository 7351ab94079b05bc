// The query exchange with QuickBooks.
#include "quickbooks/exchange/qb_exchange.h"

#include <exception>
#include <memory>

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

// Every line ends with CR LF, the last one too.
std::string RequestText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

}  // namespace

std::string ReadQBCompany(const TIniFile* ini) { return ini ? ini->ReadString("SPECIAL", "QBCompany", "") : ""; }

void ProcessQBRequest(const QBExchange& exchange, int kind, const TxdataNodeAction& readRecord) {
    const std::string company = ReadQBCompany(exchange.ini);
    if (company.empty()) {
        exchange.boxes.ShowError(std::string(kCompanyFileNotSetup));
        return;
    }
    IQBSessionManager& manager = exchange.sessionManager();
    const std::string request = RequestText(exchange.memResults);
    IStatusReport& status = exchange.status;

    // The session manager speaks Unicode; the program's text is 8-bit, and
    // what the code page lacks is lost on the way back.
    std::unique_ptr<IQBResponseSet> response;
    std::exception_ptr failure;
    try {
        status.ShowProgress("Open Connection");
        manager.OpenConnection("", AnsiToUtf8(kQBAppName));
        status.ShowProgress("Begin Session");
        manager.BeginSession(AnsiToUtf8(company), omDontCare);
        status.ShowProgress("Get Company File Name");
        manager.GetCurrentCompanyFileName();
        status.ShowProgress(" Processing ...");
        response = manager.DoRequestsFromXMLString(AnsiToUtf8(request));
        if (!response) throw QBError(kQBErrUnexpected);
    } catch (...) {
        failure = std::current_exception();
    }
    status.ShowProgress("End Session");
    manager.EndSession();
    status.ShowProgress("Close Connection");
    manager.CloseConnection();
    status.ShowProgress("Complete ! !");
    if (failure) std::rethrow_exception(failure);

    const auto root = std::make_unique<TxdataNode>();
    root->LoadXml(std::string_view(Utf8ToAnsi(response->ToXMLString())));
    root->FormatXml(&exchange.memParse);
    if (const ListQuery* query = FindListQuery(kind)) root->ForEach(query->responsePath, query->record, readRecord);
}

void SendListQuery(const QBExchange& exchange, QBRequestKind kind, const TxdataNodeAction& readRecord) {
    const ListQuery* query = FindListQuery(kind);
    if (query == nullptr) return;
    BuildListQueryRequest(query->request)->FormatXml(&exchange.memResults);
    AddQBXMLHeader(exchange.memResults, exchange.usEdition);
    ProcessQBRequest(exchange, kind, readRecord);
}

}  // namespace kvr
