// The window's tabs, the menu items and buttons the program enables and
// disables, and its two count labels: the names the main window and its views
// share, each with the caption the operator sees.
#pragma once

#include <array>
#include <string_view>

namespace kvr {

enum class TTab { Employees, WageTypes, Payroll, SandBox };

inline constexpr std::array kAllTabs = {TTab::Employees, TTab::WageTypes, TTab::Payroll, TTab::SandBox};

constexpr std::string_view TabCaption(TTab tab) {
    switch (tab) {
        case TTab::Employees: return "Employees";
        case TTab::WageTypes: return "Wage Types";
        case TTab::Payroll: return "Payroll";
        case TTab::SandBox: return "Sand Box";
    }
    return {};
}

// Every menu item and button with an action, named after the component of
// the window that carries it; menu items first, in menu order, then buttons.
enum class TControl {
    OpenPayroll1,
    mnuOpen,
    Exit1,
    LoadEmployeeList1,
    LoadWageTypes1,
    ReloadQBEmployees1,
    LoadEmployeeFile1,
    SaveEmployeeFile1,
    TestConnection1,  // "Quick Books", after "Save QB Employee File"
    OpenEmployeefile1,
    Synchronize1,
    ValidatePayroll1,
    CheckPayrollWithQB1,  // "Transfer", between "Validate Payroll" and "Post Payroll to QB"
    PostPayrolltoQB1,
    UndoLastPosting1,  // "Transfer", last
    ToolButton1,  // "Link"
    ToolButton2,  // "Auto Link"
    ToolButton4,  // "Unlink"
    btnValidate,
    btnPost,
};

inline constexpr std::array kAllControls = {
    TControl::OpenPayroll1,        TControl::mnuOpen,           TControl::Exit1,
    TControl::LoadEmployeeList1,   TControl::LoadWageTypes1,    TControl::ReloadQBEmployees1,
    TControl::LoadEmployeeFile1,   TControl::SaveEmployeeFile1, TControl::TestConnection1,
    TControl::OpenEmployeefile1,   TControl::Synchronize1,      TControl::ValidatePayroll1,
    TControl::CheckPayrollWithQB1, TControl::PostPayrolltoQB1,  TControl::UndoLastPosting1,
    TControl::ToolButton1,         TControl::ToolButton2,       TControl::ToolButton4,
    TControl::btnValidate,         TControl::btnPost,
};

// The controls the program ever disables, in the order listings show them.
// The connection test, the check with QuickBooks and the undo are always
// there to run: each tells the operator itself when it has nothing to work on.
inline constexpr std::array kSwitchedControls = {
    TControl::Synchronize1, TControl::ValidatePayroll1, TControl::PostPayrolltoQB1, TControl::ToolButton1,
    TControl::ToolButton2,  TControl::ToolButton4,      TControl::btnValidate,      TControl::btnPost,
};

constexpr std::string_view ControlCaption(TControl control) {
    switch (control) {
        case TControl::OpenPayroll1: return "Open Payroll File";
        case TControl::mnuOpen: return "Open Quick Books file";
        case TControl::Exit1: return "Exit";
        case TControl::LoadEmployeeList1: return "Load New Employees from QB";
        case TControl::LoadWageTypes1: return "Load New Wage Types from QB";
        case TControl::ReloadQBEmployees1: return "Reload QB Employees";
        case TControl::LoadEmployeeFile1: return "Load different QB Employee File";
        case TControl::SaveEmployeeFile1: return "Save QB Employee File";
        case TControl::TestConnection1: return "Test QuickBooks Connection";
        case TControl::OpenEmployeefile1: return "Open Employee file";
        case TControl::Synchronize1: return "Synchronize";
        case TControl::ValidatePayroll1: return "Validate Payroll";
        case TControl::CheckPayrollWithQB1: return "Check Payroll with QuickBooks";
        case TControl::PostPayrolltoQB1: return "Post Payroll to QB";
        case TControl::UndoLastPosting1: return "Undo Last Posting";
        case TControl::ToolButton1: return "Link";
        case TControl::ToolButton2: return "Auto Link";
        case TControl::ToolButton4: return "Unlink";
        case TControl::btnValidate: return "Validate";
        case TControl::btnPost: return "Post";
    }
    return {};
}

// Enabled when the window opens.
constexpr bool InitiallyEnabled(TControl control) {
    switch (control) {
        case TControl::Synchronize1:
        case TControl::ValidatePayroll1:
        case TControl::PostPayrolltoQB1:
        case TControl::btnValidate:
        case TControl::btnPost: return false;
        default: return true;
    }
}

enum class TLabel { lbCount1, lbCount2 };

}  // namespace kvr
