// The payroll check run before posting: every payroll row must name an
// employee linked to one QuickBooks employee, an earn code that one wage item
// carries, and a date. The employee numbers and earn codes that fail are
// collected, each once, and shown to the operator in one report.
#pragma once

#include <cstdint>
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
    // Every failing employee number (empty names) and earn code (ID 0, an
    // empty code as empty text), in the order first met: the ones found
    // nowhere and the ones that resolve to more than one QuickBooks employee
    // or wage item. The payroll grid marks their cells; they keep their
    // entries until the next check.
    TDataList& fInvEmps;
    TDataList& fInvCodes;
    IStatusReport& status;
    // The memo dialog; returns when the operator has closed it.
    std::function<void(const std::vector<std::string>& lines)> showReport;
};

// What a check found, each list in the order first met, each entry once.
struct PayrollFindings {
    std::vector<std::int32_t> employeesNotFound;
    std::vector<std::string> codesNotFound;
    std::vector<std::int32_t> employeesJoinedTwice;
    std::vector<std::string> codesOnTwoItems;
    std::vector<std::int32_t> employeesWithoutDate;

    bool Any() const;
};

// CheckPayroll: true iff every row passes; otherwise the report has been
// shown. A row passes when its employee number is linked to exactly one
// QuickBooks employee, its earn code belongs to exactly one wage item and it
// has a date. Stores a pending edit of the payroll first; moves no cursor and
// changes no index, filter or sort of the grids. A payroll table that is not
// open has no rows. An error raised inside the pass (a time-system list that
// is not open in TMarlo mode, a missing field) reaches the caller with no
// report shown.
bool CheckPayroll(const PayrollCheck& check);

// "Validate Payroll" and "Validate" (ValidatePayroll1Click).
void ValidatePayroll(const PayrollCheck& check);

// The report lines: for each list that has entries, an empty line, its
// heading and its entries joined by "," ("Employee IDs not found:",
// "Invalid pay Codes:" with an empty code shown as "(blank)", "Employee IDs
// joined to more than one QuickBooks employee:", "Pay Codes given to more
// than one wage type:", "Employee IDs with rows without a date:").
std::vector<std::string> ValidationReport(const PayrollFindings& findings);

}  // namespace kvr
