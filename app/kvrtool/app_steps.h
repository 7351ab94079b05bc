// The command tables of kvrtool app, one for each part of the window the
// commands work on; AppCommands lists them in this order.
#pragma once

#include <vector>

#include "app_script.h"

namespace kvr::tool {

// The company file, the QuickBooks imports, the caches, the earn codes and
// the connection test.
std::vector<AppCommand> QuickBooksListCommands();
// The "Employees" page: the time-system list, the filter, the title sorts
// and linking.
std::vector<AppCommand> EmployeeCommands();
// The payroll: opening it, editing its time, validating, checking with
// QuickBooks, posting and undoing a posting.
std::vector<AppCommand> PayrollCommands();
// The tabs and what the window shows.
std::vector<AppCommand> ViewCommands();

}  // namespace kvr::tool
