// The commands of the "Employees" page: the time-system list, the filter of
// the QuickBooks employees, the title sorts and linking.
#include <string>

#include "app_rows.h"
#include "app_steps.h"

namespace kvr::tool {

namespace {

// The two grids whose titles sort, by the name the commands use.
TMemTable& SortedTable(AppRun& run, const std::string& grid) {
    return grid == "kx" ? run.window.mtKXEmp : run.window.mtQBEmp;
}

bool HasColumn(const TMemTable& table, const std::string& fieldName) {
    const TField* field = table.Active() ? table.FindField(fieldName) : nullptr;
    return field && field->Visible;
}

// Clicks on the rows of both grids: the time-system employee by Id (any
// row; that grid has no filter) and the QuickBooks employee by ListID among
// the rows the filter shows. False, after saying which was missing, when
// either is not there; the other may have been clicked.
bool ClickTimeSystemEmployee(AppRun& run, std::string_view command, const std::string& id) {
    if (MakeRowCurrent(run.window.mtKXEmp, "Id", id)) return true;
    RefuseStep(run, command, "no time-system employee has the Id \"" + id + "\"");
    return false;
}

bool ClickQuickBooksEmployee(AppRun& run, std::string_view command, const std::string& listId) {
    if (MakeRowCurrent(run.window.mtQBEmp, "ListID", listId)) return true;
    RefuseStep(run, command, "no QuickBooks employee shown has the ListID \"" + listId + "\"");
    return false;
}

void OpenEmployeeFile(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.OpenEmployeefile1Click();
}

// The check box runs its handler only when its state changes.
void ShowUnlinked(AppRun& run, const Args& args) {
    const bool checked = args[0] == "on";
    if (run.view.ShowUnlinkedOnly() != checked) run.window.cbRefClick(checked);
}

void Sort(AppRun& run, const Args& args) {
    const std::string& grid = args[0];
    const std::string& fieldName = args[1];
    if (!HasColumn(SortedTable(run, grid), fieldName)) {
        RefuseStep(run, "sort", "the " + grid + " grid has no column \"" + fieldName + "\"");
        return;
    }
    if (grid == "kx") {
        run.window.wwDBGrid3TitleButtonClick(fieldName);
    } else {
        run.window.wwDBGrid2TitleButtonClick(fieldName);
    }
}

void Link(AppRun& run, const Args& args) {
    if (!ClickTimeSystemEmployee(run, "link", args[0]) || !ClickQuickBooksEmployee(run, "link", args[1])) return;
    run.window.ToolButton1Click();
}

void Unlink(AppRun& run, const Args& args) {
    if (!ClickQuickBooksEmployee(run, "unlink", args[0])) return;
    run.window.ToolButton4Click();
}

void AutoLink(AppRun& run, const Args&) { run.window.ToolButton2Click(); }

void Synchronize(AppRun& run, const Args&) { run.window.Synchronize1Click(); }

}  // namespace

std::vector<AppCommand> EmployeeCommands() {
    return {
        {"open-employee-file", {"FILE"}, OpenEmployeeFile},
        {"show-unlinked", {"on|off"}, ShowUnlinked},
        {"sort", {"employees|kx", "FIELD"}, Sort},
        {"link", {"KXID", "QBLISTID"}, Link},
        {"unlink", {"QBLISTID"}, Unlink},
        {"auto-link", {}, AutoLink},
        {"synchronize", {}, Synchronize},
    };
}

}  // namespace kvr::tool
