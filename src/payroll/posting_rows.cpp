// The rows of the posting pass.
#include "payroll/posting_rows.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "payroll/qb_value_text.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/qb_error.h"
#include "support/codepage.h"

namespace kvr {

namespace {

// Every line ends with CR LF, the last one too.
std::string LinesText(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

// Eight bytes at a time: every request and answer of a pass is tested.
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

// ASCII reads the same in both encodings, and requests and answers rarely
// hold anything else; they then pass unconverted.
std::string ToSessionText(std::string text) { return AllAscii(text) ? text : AnsiToUtf8(text); }
std::string FromSessionText(std::string text) { return AllAscii(text) ? text : Utf8ToAnsi(text); }

}  // namespace

PayrollRow ReadPayrollRow(const TMemTable& mtPay) {
    return PayrollRow{mtPay.FieldByName("Id").AsInteger(), mtPay.FieldByName("Earn").AsString(),
                      mtPay.FieldByName("Date").AsDateTime()};
}

RowDecision DecidePayrollRow(const PayrollTables& tables, const PayrollRow& row) {
    RowDecision decision;
    if (!FindWageItem(tables, row.earn) || !WageItemHasCode(tables, row.earn)) {
        decision.category = PostingCategory::EarningCodeError;
    }
    if (!FindLinkedEmployee(tables, row.id)) decision.category = PostingCategory::EmpNotJoined;
    if (decision.category != PostingCategory::Accepted) return decision;

    const TMemTable& employee = tables.mtQBEmp;
    decision.employeeListID = employee.FieldByName("ListID").AsString();
    decision.employeeName =
        employee.FieldByName("FirstName").AsString() + " " + employee.FieldByName("LastName").AsString();
    decision.wageItemListID = tables.mtQBPay.FieldByName("ListId").AsString();
    return decision;
}

PostingCategory SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                                 const TimeTrackingEntry& entry) {
    BuildTimeTrackingAddRequest(entry)->FormatXml(&exchange.memResults);
    AddQBXMLHeader(exchange.memResults, exchange.usEdition);
    // The session manager speaks Unicode; what the code page lacks is lost
    // on the way back.
    const std::unique_ptr<IQBResponseSet> response =
        manager.DoRequestsFromXMLString(ToSessionText(LinesText(exchange.memResults)));
    if (!response) throw QBError(kQBErrUnexpected);
    const auto answer = std::make_unique<TxdataNode>();
    answer->LoadXml(std::string_view(FromSessionText(response->ToXMLString())));
    answer->FormatXml(&exchange.memParse);
    return ResponseAccepted(exchange.memParse) ? PostingCategory::Accepted : PostingCategory::QBRejected;
}

bool ResponseAccepted(const std::vector<std::string>& memParse) {
    return memParse.size() > 2 && memParse[2].find("statusCode=\"0\"") != std::string::npos;
}

void PostPayrollRow(const PayrollPosting& posting, IQBSessionManager& manager, PostingTally& tally) {
    const PayrollTables& tables = posting.tables;
    IStatusReport& status = posting.exchange.status;
    const PayrollRow row = ReadPayrollRow(tables.mtPay);
    const RowDecision decision = DecidePayrollRow(tables, row);
    PostingCategory outcome = decision.category;
    if (outcome == PostingCategory::Accepted) {
        // Read before the window processes events, which may move the cursor.
        const TimeTrackingEntry entry{QBDateText(row.date), decision.employeeListID,
                                      DurationText(tables.mtPay.FieldByName("Time").AsInteger()),
                                      decision.wageItemListID};
        status.ShowDetail(decision.employeeName);
        outcome = SendTimeTracking(posting.exchange, manager, entry);
    }
    if (outcome == PostingCategory::Accepted) {
        ++tally.accepted;
        return;
    }
    status.ShowDetail("Errors found");
    tally.errors.push_back(
        PostingReportLine(outcome, FindTimeSystemName(tables.mtKXEmp, row.id), row.id, row.earn, row.date));
}

void PostPayrollRows(const PayrollPosting& posting, IQBSessionManager& manager, PostingTally& tally) {
    TMemTable& pay = posting.tables.mtPay;
    IStatusReport& status = posting.exchange.status;
    const int rows = pay.RecordCount();
    int row = 0;
    for (pay.First(); !pay.Eof(); pay.Next()) {
        status.ShowRowProgress(++row, rows);
        PostPayrollRow(posting, manager, tally);
    }
}

}  // namespace kvr
