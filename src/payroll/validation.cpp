// The payroll check.
#include "payroll/validation.h"

#include "quickbooks/exchange/view_callbacks.h"

namespace kvr {

namespace {

// A payroll row still being edited in the grid is checked as the operator sees it.
void PostIfEditing(TMemTable& table) {
    if (table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert) table.Post();
}

// Walks every payroll row; true iff some row failed.
bool CollectFailures(const PayrollCheck& check) {
    const PayrollTables& tables = check.tables;
    TMemTable& pay = tables.mtPay;
    if (!pay.Active()) return false;
    bool failed = false;
    for (pay.First(); !pay.Eof(); pay.Next()) {
        const std::string earn = pay.FieldByName("Earn").AsString();
        if (!FindWageItem(tables, earn)) {
            if (check.fInvCodes.IndexofName(earn) < 0) check.fInvCodes.NewSortData(0, earn);
            failed = true;
        }
        const std::int32_t id = pay.FieldByName("Id").AsInteger();
        if (!FindLinkedEmployee(tables, id)) {
            if (check.fInvEmps.IndexofID(id) < 0) check.fInvEmps.NewSortData(id, "");
            failed = true;
        }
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
