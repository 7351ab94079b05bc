// The employee lists: opening, filter, counts, colours and title sorts.
#include "matching/employee_lists.h"

#include "quickbooks/exchange/view_callbacks.h"
#include "support/errors.h"
#include "support/file_io.h"

namespace kvr {

namespace {

int VisibleCount(const TMemTable& table) { return table.Active() ? table.RecordCount() : 0; }

}  // namespace

std::int32_t QBEmployeeLinkId(const TMemTable& mtQBEmp) {
    const TField* id = mtQBEmp.FindField("ID");
    if (!id) return 0;
    try {
        return id->AsInteger();
    } catch (const Exception&) {
        return 0;
    }
}

void mtQBEmpFilterRecord(TMemTable& dataset, bool& accept) { accept = QBEmployeeLinkId(dataset) == 0; }

void HookQBEmployeeFilter(TMemTable& mtQBEmp) { mtQBEmp.OnFilterRecord = mtQBEmpFilterRecord; }

std::string cbRefClick(TMemTable& mtQBEmp, bool checked) {
    if (mtQBEmp.Active()) mtQBEmp.SetFiltered(checked);
    return EmployeeCountText(mtQBEmp);
}

std::string EmployeeCountText(const TMemTable& table) { return std::to_string(VisibleCount(table)) + " Employees"; }

std::string TimeSystemCountText(const TMemTable& table) {
    return VisibleCount(table) > 0 ? EmployeeCountText(table) : std::string();
}

bool wwDBGrid2CalcCellColors(const TMemTable& mtQBEmp, bool highlight) {
    return !highlight && QBEmployeeLinkId(mtQBEmp) == 0;
}

void SortOnTitle(TMemTable& table, std::string_view fieldName) {
    // SortOn tells the views to read the table again, which redraws the grid.
    if (table.Active()) table.SortOn(fieldName);
}

void OpenEmployeefile1Click(const EmployeeLists& lists) {
    IStatusReport& status = lists.status;
    TMemTable& mtKXEmp = lists.mtKXEmp;
    status.ShowOperation(std::string(kLoadEmployeeFile));
    const std::optional<std::string> chosen = lists.chooseFile(kEmployeeFileFilter);
    if (!chosen) return;

    const bool exists = FileExists(*chosen);
    // A list that did not load would fail again at every start.
    if (exists && lists.loadTable(*chosen, mtKXEmp, TableFormat::Csv) && lists.ini) {
        lists.ini->WriteString("Quick Books", "KX Employees", *chosen);
    }
    // No list to count, sort or show: a closed table would fail every step.
    if (!mtKXEmp.Active()) return;
    mtKXEmp.UpdateIndexes();
    if (exists) {
        status.ProcessMessages();
        lists.fKXEmpLoaded = mtKXEmp.RecordCount() > 0;
        CallIfSet(lists.showTimeSystemCount, TimeSystemCountText(mtKXEmp));
    }

    mtKXEmp.First();
    CallIfSet(lists.showEmployeesPage);
    CallIfSet(lists.updateLinkButtons);
    status.ShowProgress("Complete");
    status.ProcessMessages();
}

}  // namespace kvr
