// The commands of the company file, the QuickBooks imports, the caches, the
// earn codes and the connection test.
#include <string>

#include "app_rows.h"
#include "app_steps.h"

namespace kvr::tool {

namespace {

// As an edit in the wage type grid: the operator picks the row, types into
// its "EID" cell and leaves the row. False iff no row shown has the ListID.
bool EditEarnCode(TMemTable& wages, const std::string& listId, const std::string& code) {
    if (!MakeRowCurrent(wages, "ListID", listId)) return false;
    wages.Edit();
    try {
        wages.FieldByName("EID").SetAsString(code);
        wages.Post();
    } catch (...) {
        // The refused edit is dropped rather than left for closing to post.
        wages.Cancel();
        throw;
    }
    return true;
}

void OpenCompany(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.mnuOpenClick();
}

void LoadEmployees(AppRun& run, const Args&) { run.window.LoadEmployeeList1Click(); }

void ReloadEmployees(AppRun& run, const Args&) { run.window.ReloadQBEmployees1Click(); }

void LoadWageTypes(AppRun& run, const Args&) { run.window.LoadWageTypes1Click(); }

void LoadEmployeeFile(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.LoadEmployeeFile1Click();
}

void SaveEmployeeFile(AppRun& run, const Args& args) {
    run.view.ExpectSaveDialog(FullPath(args[0]));
    run.window.SaveEmployeeFile1Click();
}

void TestConnection(AppRun& run, const Args&) { run.window.TestConnection1Click(); }

void SetEid(AppRun& run, const Args& args) {
    if (EditEarnCode(run.window.mtQBPay, args[0], args[1])) return;
    RefuseStep(run, "set-eid", "no wage type has the ListID \"" + args[0] + "\"");
}

}  // namespace

std::vector<AppCommand> QuickBooksListCommands() {
    return {
        {"open-company", {"FILE"}, OpenCompany},
        {"load-employees", {}, LoadEmployees},
        {"reload-employees", {}, ReloadEmployees},
        {"load-wage-types", {}, LoadWageTypes},
        {"load-employee-file", {"FILE"}, LoadEmployeeFile},
        {"save-employee-file", {"FILE"}, SaveEmployeeFile},
        {"set-eid", {"QBLISTID", "CODE"}, SetEid},
        {"test-connection", {}, TestConnection},
    };
}

}  // namespace kvr::tool
