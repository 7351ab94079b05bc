// The "Open Payroll File" command.
#include "payroll/payroll_file.h"

#include "quickbooks/exchange/view_callbacks.h"
#include "tables/schemas.h"

namespace kvr {

// Both paths put the previous filter back on the shared dialog before anything else happens;
// cancelling first defines the payroll table afresh and leaves without loading, recording or
// showing anything.
void OpenPayrollFile(const PayrollFileCommand& command) {
    command.status.ShowOperation("Open Payroll File");
    const std::string previousFilter = command.setOpenDialogFilter(std::string(kPayrollFileFilter));
    const std::optional<std::string> chosen = command.executeOpenDialog();
    if (!chosen) {
        CreatePayrollTable(command.mtPay, 1);
        command.setOpenDialogFilter(previousFilter);
        return;
    }
    command.setOpenDialogFilter(previousFilter);
    // A file that did not load would fail again at every start.
    const bool loaded = command.loadPayroll && command.loadPayroll(*chosen);
    if (loaded && command.ini) command.ini->WriteString("Quick Books", "Payroll File", *chosen);
    // The grid starts on the first row whether or not the load succeeded, as long as the table is
    // open.
    if (command.mtPay.Active()) command.mtPay.First();
    CallIfSet(command.showPayrollPage);
    command.status.ProcessMessages();
    command.status.ShowProgress("Complete");
}

}  // namespace kvr
