// "Open Payroll File": the operator chooses a payroll export of the time
// system, which is loaded into the payroll table and shown on the "Payroll"
// page; cancelling the choice empties the payroll table.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "support/ini_file.h"
#include "support/operator_interface.h"
#include "tables/memtable.h"

namespace kvr {

inline constexpr std::string_view kPayrollFileFilter = "Payroll File|*.bin";

// What the command works on and the view controls it touches, all owned by
// the main window; the callbacks other than the dialog's may be left empty.
struct PayrollFileCommand {
    IStatusReport& status;
    TMemTable& mtPay;
    // The configuration, where the chosen path is recorded as "Payroll
    // File"; null records nothing.
    TIniFile* ini = nullptr;
    // Sets the shared open dialog's file-type filter; returns the one it replaced.
    std::function<std::string(const std::string& filter)> setOpenDialogFilter;
    // Shows the dialog: the chosen full path, or nothing when cancelled.
    std::function<std::optional<std::string>()> executeOpenDialog;
    // LoadPayroll: loads the file, reporting its own errors, and enables
    // validation and posting; false when the file could not be loaded.
    std::function<bool(const std::string& fileName)> loadPayroll;
    std::function<void()> showPayrollPage;  // "Payroll" to the front
};

// OpenPayroll1Click. A chosen file is loaded, and its path recorded as the
// file to reload at the next start only when it loaded. Cancelling defines
// the payroll table afresh with the unique index "PyIndex1"; the payroll
// file name and the controls stay as they were, and no "Complete" is shown.
void OpenPayrollFile(const PayrollFileCommand& command);

}  // namespace kvr
