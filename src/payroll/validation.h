// The payroll check run before posting: every payroll row must name an
// employee linked to a QuickBooks employee and an earn code that some wage
// item carries. The employee numbers and earn codes that fail are collected,
// each once, and shown to the operator in one report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "payroll/payroll_lookups.h"
#include "support/data_list.h"
#include "support/operator_interface.h"

namespace kvr {

// What the check works on and fills, all owned by the main window.
struct PayrollCheck {
    PayrollTables tables;
    // The failing employee numbers (empty names) and earn codes (ID 0), in
    // the order first met; they keep their entries until the next check.
    TDataList& fInvEmps;
    TDataList& fInvCodes;
    IStatusReport& status;
    // The memo dialog; returns when the operator has closed it.
    std::function<void(const std::vector<std::string>& lines)> showReport;
};

// CheckPayroll: true iff every row passes; otherwise the report has been
// shown. Stores a pending edit of the payroll first. A payroll table that is
// not open has no rows. An error raised inside the pass (a time-system list
// that is not open in TMarlo mode, a missing field) reaches the caller with
// no report shown; the indexes and the display updates are restored first.
bool CheckPayroll(const PayrollCheck& check);

// "Validate Payroll" and "Validate" (ValidatePayroll1Click).
void ValidatePayroll(const PayrollCheck& check);

// The report lines: for failing employees an empty line, "Employee IDs not
// found:" and their numbers joined by ","; for failing codes an empty line,
// "Invalid pay Codes:" and the codes joined by ",".
std::vector<std::string> ValidationReport(const TDataList& invEmps, const TDataList& invCodes);

}  // namespace kvr
