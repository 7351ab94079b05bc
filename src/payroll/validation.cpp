// The payroll check.
#include "payroll/validation.h"

#include <unordered_set>

#include "quickbooks/exchange/view_callbacks.h"

namespace kvr {

namespace {

// A payroll row still being edited in the grid is checked as the operator sees it.
void PostIfEditing(TMemTable& table) {
    // Only the Edit and Insert states are posted; a table that is browsing already holds its
    // values.
    if (table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert) table.Post();
}

// Each distinct earn code and employee number needs one look-up: its first
// row decides, and puts it in its list when it fails.
class TFindingsCollector {
public:
    TFindingsCollector(const PayrollCheck& check, const TPayrollLinks& links) : check_(check), links_(links) {}

    void Row(const std::string& earn, std::int32_t id, bool hasDate) {
        // For codes "A", "A", "B", WageItemByKey runs twice: for "A" on its first row and for "B".
        if (codes_.insert(earn).second) {
            const LinkMatch match = links_.WageItemByKey(earn).match;
            if (match == LinkMatch::NotFound) findings_.codesNotFound.push_back(earn);
            if (match == LinkMatch::Ambiguous) findings_.codesOnTwoItems.push_back(earn);
            // Ambiguous codes are marked in fInvCodes as well as not-found ones: any result but
            // Found is marked.
            if (match != LinkMatch::Found) check_.fInvCodes.NewSortData(0, earn);
        }
        if (employees_.insert(id).second) {
            const LinkMatch match = links_.Employee(id).match;
            if (match == LinkMatch::NotFound) findings_.employeesNotFound.push_back(id);
            if (match == LinkMatch::Ambiguous) findings_.employeesJoinedTwice.push_back(id);
            // Employees are marked by id with empty text, codes by text with 0.
            if (match != LinkMatch::Found) check_.fInvEmps.NewSortData(id, "");
        }
        // Dateless rows are tracked in their own set, so an employee is listed once without date
        // even when looked up earlier.
        if (!hasDate && dateless_.insert(id).second) findings_.employeesWithoutDate.push_back(id);
    }

    const PayrollFindings& Findings() const { return findings_; }

private:
    const PayrollCheck& check_;
    const TPayrollLinks& links_;
    std::unordered_set<std::string> codes_;
    std::unordered_set<std::int32_t> employees_;
    std::unordered_set<std::int32_t> dateless_;
    PayrollFindings findings_;
};

PayrollFindings CollectFindings(const PayrollCheck& check) {
    const PayrollTables& tables = check.tables;
    TMemTable& pay = tables.mtPay;
    // An inactive or empty payroll gives no findings, so CheckPayroll passes it.
    if (!pay.Active() || pay.IsEmpty()) return {};
    const TField& earnField = pay.FieldByName("Earn");
    const TField& idField = pay.FieldByName("Id");
    const TField& dateField = pay.FieldByName("Date");
    // The links are built once for the whole scan and shared by every lookup.
    const TPayrollLinks links(tables);
    TFindingsCollector collector(check, links);
    ReadEveryPayrollRow(pay, [&] {
        collector.Row(earnField.AsString(), idField.AsInteger(), PayrollDate(dateField).has_value());
    });
    return collector.Findings();
}

std::string Joined(const std::vector<std::int32_t>& ids) {
    std::string text;
    // Ids joined by commas with no spaces: {12, 7} gives "12,7".
    for (const std::int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

std::string Joined(const std::vector<std::string>& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += ',';
        // An empty code would leave nothing between commas, so it is named "(blank)": {"", "OT"}
        // gives "(blank),OT".
        text += codes[i].empty() ? std::string("(blank)") : codes[i];
    }
    return text;
}

template <typename T>
void AddSection(std::vector<std::string>& lines, const char* heading, const std::vector<T>& entries) {
    // Each nonempty list adds three lines, a blank line, the heading and the joined values; empty
    // lists add none.
    if (!entries.empty()) lines.insert(lines.end(), {"", heading, Joined(entries)});
}

}  // namespace

bool PayrollFindings::Any() const {
    return !employeesNotFound.empty() || !codesNotFound.empty() || !employeesJoinedTwice.empty() ||
           !codesOnTwoItems.empty() || !employeesWithoutDate.empty();
}

bool CheckPayroll(const PayrollCheck& check) {
    PostIfEditing(check.tables.mtPay);
    // Earlier marks are cleared before the scan refills both lists, so they hold only this check's
    // failures.
    check.fInvEmps.ClearAll();
    check.fInvCodes.ClearAll();
    check.status.ProcessMessages();

    const PayrollFindings findings = CollectFindings(check);
    // Nothing found returns true with no detail and no report.
    if (!findings.Any()) return true;
    check.status.ShowDetail("Errors found");
    CallIfSet(check.showReport, ValidationReport(findings));
    return false;
}

void ValidatePayroll(const PayrollCheck& check) {
    check.status.ShowOperation("Validate Payroll");
    // The result is not used; the report shown by CheckPayroll is the outcome the operator sees.
    CheckPayroll(check);
    check.status.ShowProgress("Complete");
}

std::vector<std::string> ValidationReport(const PayrollFindings& findings) {
    // The sections appear in this fixed order whatever order the rows came in; within one, values
    // keep the order of their first row.
    std::vector<std::string> lines;
    AddSection(lines, "Employee IDs not found:", findings.employeesNotFound);
    AddSection(lines, "Invalid pay Codes:", findings.codesNotFound);
    AddSection(lines, "Employee IDs joined to more than one QuickBooks employee:", findings.employeesJoinedTwice);
    AddSection(lines, "Pay Codes given to more than one wage type:", findings.codesOnTwoItems);
    AddSection(lines, "Employee IDs with rows without a date:", findings.employeesWithoutDate);
    return lines;
}

}  // namespace kvr
