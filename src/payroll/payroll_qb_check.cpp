// The check of the payroll with QuickBooks.
#include "payroll/payroll_qb_check.h"

#include <exception>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "payroll/duplicate_check.h"
#include "payroll/posting.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/posting_plan.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/qb_error_hints.h"

namespace kvr {

namespace {

// ListID -> active, for the list objects QuickBooks still has.
using ActiveStates = std::unordered_map<std::string, bool>;

// Each ListKind holds the names of the request, response and record elements of one list query.
struct ListKind {
    std::string_view request, response, record;
};
constexpr ListKind kEmployees{"EmployeeQueryRq", "EmployeeQueryRs", "EmployeeRet"};
constexpr ListKind kWageItems{"PayrollItemWageQueryRq", "PayrollItemWageQueryRs", "PayrollItemWageRet"};

// A query by ListID answers for every object whatever its active state; the
// ones missing are left out (with a warning status).
ActiveStates AskActiveStates(const QBExchange& exchange, IQBSessionManager& manager, const ListKind& kind,
                             const std::vector<std::string>& listIDs) {
    ActiveStates states;
    // An empty list sends no request to QuickBooks.
    if (listIDs.empty()) return states;
    auto query = std::make_unique<TxdataNode>(std::string(kind.request));
    query->SetValue("requestID", "1", true);
    for (const std::string& listID : listIDs) query->AddChild(std::make_unique<TxdataNode>("ListID", listID));
    auto messageSet = NewQBXMLMessageSet("stopOnError");
    messageSet->AddChild(std::move(query));
    const std::unique_ptr<TxdataNode> answer = ExchangeRequest(exchange, manager, *WrapQBXMLRequest(std::move(messageSet)));
    answer->ForEach("QBXMLMsgsRs/" + std::string(kind.response), kind.record, [&states](TxdataNode* record) {
        // Any IsActive other than "false", an absent one included, counts as active. A ListID that
        // QuickBooks leaves out of the answer gets no entry, and ActiveInQuickBooks treats it as
        // inactive.
        states[record->ValueByPath("ListID")] = record->ValueByPath("IsActive") != "false";
    });
    return states;
}

bool ActiveInQuickBooks(const ActiveStates& states, const std::string& listID) {
    const auto found = states.find(listID);
    return found != states.end() && found->second;
}

struct CheckFindings {
    std::vector<PlannedRow> plan;
    DuplicateFindings duplicates;
    ActiveStates employees, wageItems;
};

void AskQuickBooks(const PayrollQBCheck& check, IQBSessionManager& manager, PostingHistory& history,
                   CheckFindings& findings) {
    // The plan is built first; the duplicate search and the active-state queries then cover
    // sendable rows only, and each distinct employee or wage item is asked about once.
    findings.plan = PlanPayrollRows(check.tables);
    findings.duplicates = FindDuplicates(check.exchange, manager, SendableKeys(findings.plan), history);
    std::vector<std::string> employees, wageItems;
    std::unordered_set<std::string> seen;
    for (const PlannedRow& planned : findings.plan) {
        if (!planned.Sendable()) continue;
        // The "E" and "W" prefixes let one set hold both kinds, so an employee and a wage item
        // with the same ListID do not hide each other.
        if (seen.insert("E" + planned.key.employeeListID).second) employees.push_back(planned.key.employeeListID);
        if (seen.insert("W" + planned.key.wageItemListID).second) wageItems.push_back(planned.key.wageItemListID);
    }
    findings.employees = AskActiveStates(check.exchange, manager, kEmployees, employees);
    findings.wageItems = AskActiveStates(check.exchange, manager, kWageItems, wageItems);
}

// Every non-sendable category other than the two earning-code categories and NoDate is reported as
// NotJoined.
CheckOutcome LocalOutcome(PostingCategory category) {
    switch (category) {
        case PostingCategory::EarningCodeError:
        case PostingCategory::EarnCodeOnTwoItems: return CheckOutcome::EarningCodeError;
        case PostingCategory::NoDate: return CheckOutcome::NoDate;
        default: return CheckOutcome::NotJoined;
    }
}

// The order of checks sets precedence: local failures first, then the duplicate verdict, then the
// active state. verdicts is indexed by the row's position in the plan.
CheckOutcome OutcomeOf(const CheckFindings& findings, std::size_t row) {
    const PlannedRow& planned = findings.plan[row];
    if (!planned.Sendable()) return LocalOutcome(planned.decision.category);
    switch (findings.duplicates.verdicts[row].verdict) {
        case DuplicateVerdict::AlreadyThere: return CheckOutcome::AlreadyThere;
        case DuplicateVerdict::Differs: return CheckOutcome::Differs;
        case DuplicateVerdict::Send: break;
    }
    if (!ActiveInQuickBooks(findings.employees, planned.key.employeeListID) ||
        !ActiveInQuickBooks(findings.wageItems, planned.key.wageItemListID)) {
        return CheckOutcome::MissingOrInactive;
    }
    return CheckOutcome::WouldBeSent;
}

// A row that fails a local check keeps the label posting would give it.
PostingCategory ReportCategory(const PlannedRow& planned, CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::AlreadyThere: return PostingCategory::AlreadyInQuickBooks;
        case CheckOutcome::Differs: return PostingCategory::PostedEarlierDiffers;
        case CheckOutcome::MissingOrInactive: return PostingCategory::NotFoundOrInactive;
        case CheckOutcome::NotJoined:
        case CheckOutcome::EarningCodeError:
        case CheckOutcome::NoDate: return planned.decision.category;
        case CheckOutcome::WouldBeSent: break;
    }
    return PostingCategory::Accepted;
}

// This order is the order of the summary lines. CheckReport indexes counts by each outcome's
// enumerator value, so the list must hold every CheckOutcome, with values running from 0 to its
// size less one.
constexpr CheckOutcome kOutcomes[] = {CheckOutcome::WouldBeSent,      CheckOutcome::AlreadyThere,
                                      CheckOutcome::Differs,          CheckOutcome::NotJoined,
                                      CheckOutcome::EarningCodeError, CheckOutcome::MissingOrInactive,
                                      CheckOutcome::NoDate};

// A row's values as one text, for counting equal entries.
std::string KeyText(const TimeEntryKey& key) {
    // The tab separators keep differently split values apart: "ab" + "c" and "a" + "bc" give
    // different texts.
    return key.employeeListID + '\t' + key.wageItemListID + '\t' + key.txnDate + '\t' + std::to_string(key.seconds);
}

// One line per payroll row that QuickBooks holds more entries equal to than
// the payroll has such rows: a double posting, however it came about.
std::vector<std::string> RowsInQuickBooksMoreThanOnce(const CheckFindings& findings) {
    // Example: QuickBooks holds 3 entries with one key and the payroll has 2 sendable rows with
    // it, so the surplus is 1 and each of those 2 rows gets a line ending ": 1 more". Rows that
    // are not sendable are not subtracted.
    std::unordered_map<std::string, int> surplus;
    for (const QBTimeEntry& entry : findings.duplicates.entries) ++surplus[KeyText(entry.key)];
    for (const PlannedRow& planned : findings.plan) {
        if (planned.Sendable()) --surplus[KeyText(planned.key)];
    }
    std::vector<std::string> lines;
    for (const PlannedRow& planned : findings.plan) {
        if (!planned.Sendable()) continue;
        const auto found = surplus.find(KeyText(planned.key));
        if (found == surplus.end() || found->second <= 0) continue;
        lines.push_back(PostingReportLine(kMoreThanOnceLabel, planned.employee, planned.row.id, planned.row.earn,
                                          planned.key.txnDate) +
                        ": " + std::to_string(found->second) + " more");
    }
    return lines;
}

std::vector<std::string> CheckReport(const CheckFindings& findings) {
    std::vector<CheckOutcome> outcomes;
    int counts[std::size(kOutcomes)] = {};
    for (std::size_t row = 0; row < findings.plan.size(); ++row) {
        outcomes.push_back(OutcomeOf(findings, row));
        ++counts[static_cast<std::size_t>(outcomes.back())];
    }
    std::vector<std::string> lines;
    for (const CheckOutcome outcome : kOutcomes) {
        lines.push_back(CheckSummaryLine(outcome, counts[static_cast<std::size_t>(outcome)]));
    }
    const std::vector<std::string> twice = RowsInQuickBooksMoreThanOnce(findings);
    // The count is of report lines, that is, payroll rows, not of the surplus entries.
    lines.push_back(std::string(kMoreThanOnceSummary) + std::to_string(twice.size()));
    // A blank line separates the summary counts from the row lines that follow.
    lines.emplace_back();
    for (std::size_t row = 0; row < findings.plan.size(); ++row) {
        // Rows that would be sent are left out; the other rows appear in plan order, followed by
        // the double-posting lines.
        if (outcomes[row] == CheckOutcome::WouldBeSent) continue;
        const PlannedRow& planned = findings.plan[row];
        lines.push_back(RowReportLine(planned, ReportCategory(planned, outcomes[row])));
    }
    lines.insert(lines.end(), twice.begin(), twice.end());
    return lines;
}

}  // namespace

std::string CheckSummaryLine(CheckOutcome outcome, int count) {
    std::string_view name;
    switch (outcome) {
        case CheckOutcome::WouldBeSent: name = "Would be sent"; break;
        case CheckOutcome::AlreadyThere: name = "Already in QuickBooks"; break;
        case CheckOutcome::Differs: name = "Posted earlier, differs"; break;
        case CheckOutcome::NotJoined: name = "Employee not joined"; break;
        case CheckOutcome::EarningCodeError: name = "Earning code error"; break;
        case CheckOutcome::MissingOrInactive: name = "Employee or wage item missing or inactive in QuickBooks"; break;
        case CheckOutcome::NoDate: name = "Without a date"; break;
    }
    return std::string(name) + " : " + std::to_string(count);
}

void CheckPayrollWithQB(const PayrollQBCheck& check) {
    const QBExchange& exchange = check.exchange;
    IStatusReport& status = exchange.status;
    status.ShowOperation("Check Payroll with QuickBooks");
    const std::optional<std::string> company = ConfiguredCompany(exchange);
    // Without a configured company the command ends here, and no "Complete" is shown.
    if (!company) return;
    TMemTable& pay = check.tables.mtPay;
    if (!pay.Active() || pay.IsEmpty()) {
        exchange.boxes.ShowError(std::string(kNoTransactionsToSend));
        return;
    }
    status.ProcessMessages();
    std::vector<std::string> report;
    try {
        // The history is read only when a journal file is named, and it is read inside the try, so
        // its read errors are shown in the same error box as QuickBooks errors.
        PostingHistory history = check.journalFile.empty() ? PostingHistory() : ReadPostingHistory(check.journalFile);
        CheckFindings findings;
        // All QuickBooks queries run within one session; the report is built only after
        // InQBSession returns.
        InQBSession(exchange, *company, [&](IQBSessionManager& manager, const std::string&) {
            AskQuickBooks(check, manager, history, findings);
        });
        report = CheckReport(findings);
    } catch (const std::exception& e) {
        exchange.boxes.ShowError(ErrorBoxText(e));
    }
    if (!report.empty() && check.showReport) check.showReport(report);
    status.ShowProgress("Complete");
}

}  // namespace kvr
