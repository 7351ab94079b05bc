// The commands of the payroll: opening it, editing a row's time in the grid,
// validating, checking with QuickBooks, posting and taking a posting back.
#include <string>

#include "app_steps.h"

namespace kvr::tool {

namespace {

void OpenPayroll(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.OpenPayroll1Click();
}

void CancelOpenPayroll(AppRun& run, const Args&) {
    run.view.ExpectOpenDialog(std::nullopt);
    run.window.OpenPayroll1Click();
}

// As the grid stores a typed "Time" cell: the row into edit, the text
// through the field's text handler, the row posted. Text the handler
// refuses reaches the caller with the edit dropped, the value as it was.
void SetTime(AppRun& run, const Args& args) {
    TMemTable& pay = run.window.mtPay;
    const int row = RowNumber(args[0]);
    TField* time = pay.Active() ? pay.FindField("Time") : nullptr;
    if (!time || !time->Visible) {
        RefuseStep(run, "set-time", "the payroll grid has no column \"Time\"");
        return;
    }
    if (!pay.SetRecNo(row - 1)) {
        RefuseStep(run, "set-time", "the payroll grid has no row " + args[0]);
        return;
    }
    pay.Edit();
    try {
        time->SetDisplayText(args[1]);
        pay.Post();
    } catch (...) {
        pay.Cancel();
        throw;
    }
}

// The menu command "Validate Payroll" and the button "Validate" share it.
void Validate(AppRun& run, const Args&) { run.window.ValidatePayroll1Click(); }

void Post(AppRun& run, const Args&) { run.window.PostPayrolltoQB1Click(); }

void PostButton(AppRun& run, const Args&) { run.window.btnPostClick(); }

void CheckWithQuickBooks(AppRun& run, const Args&) { run.window.CheckPayrollWithQB1Click(); }

void UndoLastPost(AppRun& run, const Args&) { run.window.UndoLastPosting1Click(); }

}  // namespace

std::vector<AppCommand> PayrollCommands() {
    return {
        {"open-payroll", {"FILE"}, OpenPayroll},
        {"cancel-open-payroll", {}, CancelOpenPayroll},
        {"set-time", {kRowParam, "TEXT"}, SetTime},
        {"validate", {}, Validate},
        {"validate-button", {}, Validate},
        {"post", {}, Post},
        {"post-button", {}, PostButton},
        {"check", {}, CheckWithQuickBooks},
        {"undo-last-post", {}, UndoLastPost},
    };
}

}  // namespace kvr::tool
