// The objectName of each menu item and button: the name of the component
// that has always carried it, by which tests and accessibility tools find it.
#pragma once

#include "shell/controls.h"

namespace kvr::gui {

// Returns each listed control's name spelled exactly as its enumerator, letter case included (so
// "OpenEmployeefile1" keeps its small f), because tests and accessibility tools look controls up
// by these strings; a change here breaks those lookups.
constexpr const char* ControlName(TControl control) {
    switch (control) {
        case TControl::OpenPayroll1: return "OpenPayroll1";
        case TControl::mnuOpen: return "mnuOpen";
        case TControl::Exit1: return "Exit1";
        case TControl::LoadEmployeeList1: return "LoadEmployeeList1";
        case TControl::LoadWageTypes1: return "LoadWageTypes1";
        case TControl::ReloadQBEmployees1: return "ReloadQBEmployees1";
        case TControl::LoadEmployeeFile1: return "LoadEmployeeFile1";
        case TControl::SaveEmployeeFile1: return "SaveEmployeeFile1";
        case TControl::OpenEmployeefile1: return "OpenEmployeefile1";
        case TControl::Synchronize1: return "Synchronize1";
        case TControl::ValidatePayroll1: return "ValidatePayroll1";
        case TControl::PostPayrolltoQB1: return "PostPayrolltoQB1";
        case TControl::ToolButton1: return "ToolButton1";
        case TControl::ToolButton2: return "ToolButton2";
        case TControl::ToolButton4: return "ToolButton4";
        case TControl::btnValidate: return "btnValidate";
        case TControl::btnPost: return "btnPost";
        case TControl::TestConnection1: return "TestConnection1";
        case TControl::CheckPayrollWithQB1: return "CheckPayrollWithQB1";
        case TControl::UndoLastPosting1: return "UndoLastPosting1";
    }
    // Reached only for a value outside the listed cases, such as one cast from an unlisted
    // integer; the caller then gets an empty objectName.
    return "";
}

}  // namespace kvr::gui
