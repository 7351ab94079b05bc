// One session around a piece of work, and single requests within it.
#include "quickbooks/exchange/qb_conversation.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/qb_error.h"
#include "support/codepage.h"
#include "support/numtext.h"

namespace kvr {

namespace {

// Eight bytes at a time: every request and answer of a posting pass is tested.
bool AllAscii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (word & kHighBits) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// ASCII reads the same in both encodings, and answers rarely hold anything
// else; they then pass unconverted. Answers run to megabytes: an ASCII text
// is handed on, never copied.
std::string FromSessionText(std::string text) {
    if (AllAscii(text)) return text;
    return Utf8ToAnsi(text);
}

// The reader leaves character references as they came, and QuickBooks
// writes an apostrophe in a status message as one.
std::string WithApostrophes(std::string text) {
    static constexpr std::string_view kApos = "&apos;";
    for (std::size_t at = text.find(kApos); at != std::string::npos; at = text.find(kApos, at + 1)) {
        text.replace(at, kApos.size(), "'");
    }
    return text;
}

}  // namespace

std::optional<std::string> ConfiguredCompany(const QBExchange& exchange) {
    std::string company = ReadQBCompany(exchange.ini);
    if (!company.empty()) return company;
    exchange.boxes.ShowError(std::string(kCompanyFileNotSetup));
    return std::nullopt;
}

void InQBSession(const QBExchange& exchange, const std::string& company,
                 const std::function<void(IQBSessionManager& manager, const std::string& companyFile)>& work,
                 std::string_view closedText) {
    IQBSessionManager& manager = exchange.sessionManager();
    IStatusReport& status = exchange.status;
    std::exception_ptr failure;
    try {
        status.ShowProgress("Open Connection");
        manager.OpenConnection("", AnsiToUtf8(kQBAppName));
        status.ShowProgress("Begin Session");
        manager.BeginSession(AnsiToUtf8(company), omDontCare);
        status.ShowProgress("Get Company File Name");
        const std::string companyFile = Utf8ToAnsi(manager.GetCurrentCompanyFileName());
        work(manager, companyFile);
    } catch (...) {
        failure = std::current_exception();
    }
    // A session that would not end must not keep the connection open: each
    // closing call runs whatever the one before it did, and the first of
    // their errors is the one the caller sees.
    std::exception_ptr closingFailure;
    status.ShowProgress("End Session");
    try {
        manager.EndSession();
    } catch (...) {
        closingFailure = std::current_exception();
    }
    status.ShowProgress("Close Connection");
    try {
        manager.CloseConnection();
    } catch (...) {
        if (!closingFailure) closingFailure = std::current_exception();
    }
    if (closingFailure) std::rethrow_exception(closingFailure);
    if (!closedText.empty()) status.ShowProgress(std::string(closedText));
    if (failure) std::rethrow_exception(failure);
}

std::unique_ptr<TxdataNode> ExchangeRequest(const QBExchange& exchange, IQBSessionManager& manager,
                                            const TxdataNode& request, TAnswerView view) {
    request.FormatXml(&exchange.memResults);
    AddQBXMLHeader(exchange.memResults, exchange);
    // What the code page lacks is lost on the way back.
    const std::unique_ptr<IQBResponseSet> response =
        manager.DoRequestsFromXMLString(WithCharacterReferences(exchange.memResults.Text()));
    if (!response) throw QBError(kQBErrUnexpected);
    auto answer = std::make_unique<TxdataNode>();
    answer->LoadXml(std::string_view(FromSessionText(response->ToXMLString())));
    if (view == TAnswerView::Shown) answer->FormatXml(&exchange.memParse);
    return answer;
}

TxdataNode* ResponseElement(const TxdataNode& answer, std::string_view responseName) {
    const TxdataNode* messages = answer.ChildByName("QBXMLMsgsRs");
    return messages ? messages->ChildByName(responseName) : nullptr;
}

QBStatus ResponseStatus(const TxdataNode& answer, std::string_view responseName) {
    QBStatus status;
    const TxdataNode* response = ResponseElement(answer, responseName);
    if (response == nullptr) return status;
    status.present = TryParseInt32(response->GetAttribute("statusCode"), status.code);
    status.severity = response->GetAttribute("statusSeverity");
    status.message = WithApostrophes(response->GetAttribute("statusMessage"));
    return status;
}

}  // namespace kvr
