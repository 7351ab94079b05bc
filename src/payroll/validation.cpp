// The payroll check.
#include "payroll/validation.h"

#include <cstdint>
#include <unordered_map>

#include "quickbooks/exchange/view_callbacks.h"

namespace kvr {

namespace {

// A payroll row still being edited in the grid is checked as the operator sees it.
void PostIfEditing(TMemTable& table) {
    if (table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert) table.Post();
}

// Walks every payroll row; true iff some row failed. The window processes
// no events between the rows, so the tables stay as they are for the whole
// walk and each distinct earn code and employee number needs one search:
// its first row decides, and puts it in its list when it fails.
bool CollectFailures(const PayrollCheck& check) {
    const PayrollTables& tables = check.tables;
    TMemTable& pay = tables.mtPay;
    if (!pay.Active()) return false;
    pay.First();
    if (pay.Eof()) return false;
    const TField& earnField = pay.FieldByName("Earn");
    const TField& idField = pay.FieldByName("Id");
    std::unordered_map<std::string, bool> codeFound;
    std::unordered_map<std::int32_t, bool> employeeLinked;
    bool failed = false;
    for (; !pay.Eof(); pay.Next()) {
        std::string earn = earnField.AsString();
        auto code = codeFound.find(earn);
        if (code == codeFound.end()) {
            code = codeFound.emplace(earn, FindWageItem(tables, earn)).first;
            if (!code->second) check.fInvCodes.NewSortData(0, earn);
        }
        const std::int32_t id = idField.AsInteger();
        auto employee = employeeLinked.find(id);
        if (employee == employeeLinked.end()) {
            employee = employeeLinked.emplace(id, FindLinkedEmployee(tables, id)).first;
            if (!employee->second) check.fInvEmps.NewSortData(id, "");
        }
        failed = failed || !code->second || !employee->second;
    }
    return failed;
}

}  // namespace

bool CheckPayroll(const PayrollCheck& check) {
    const PayrollTables& tables = check.tables;
    PostIfEditing(tables.mtPay);
    check.fInvEmps.ClearAll();
    check.fInvCodes.ClearAll();

    const TControlsDisabled quietEmployees(tables.mtQBEmp);
    const TControlsDisabled quietPayroll(tables.mtPay);
    TLookupIndexes indexes(tables);
    indexes.SwitchEmployees();
    check.status.ProcessMessages();
    indexes.SwitchWageItems();
    check.status.ProcessMessages();

    const bool failed = CollectFailures(check);
    if (failed) {
        check.status.ShowDetail("Errors found");
        CallIfSet(check.showReport, ValidationReport(check.fInvEmps, check.fInvCodes));
    }
    indexes.Restore();
    return !failed;
}

void ValidatePayroll(const PayrollCheck& check) {
    check.status.ShowOperation("Validate Payroll");
    CheckPayroll(check);
    check.status.ShowProgress("Complete");
}

std::vector<std::string> ValidationReport(const TDataList& invEmps, const TDataList& invCodes) {
    std::vector<std::string> lines;
    if (invEmps.Count() > 0) {
        lines.insert(lines.end(), {"", "Employee IDs not found:", invEmps.IDCommaStr()});
    }
    if (invCodes.Count() > 0) {
        std::string codes;
        for (int i = 0; i < invCodes.Count(); ++i) {
            if (i > 0) codes += ',';
            codes += invCodes.Items(i).Name();
        }
        lines.insert(lines.end(), {"", "Invalid pay Codes:", codes});
    }
    return lines;
}

}  // namespace kvr
