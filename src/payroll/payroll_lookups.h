// The look-ups that validation and posting make for every payroll row: the
// wage item of its earn code and the QuickBooks employee linked to its
// employee number, by key search on indexes switched for the pass and set
// back after it; and the time-system employee that names a row in a report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tables/memtable.h"

namespace kvr {

// The tables a payroll pass works on, all owned by the main window.
struct PayrollTables {
    TMemTable& mtPay;
    TMemTable& mtQBEmp;
    TMemTable& mtQBPay;
    TMemTable& mtKXEmp;
    // Links are looked up through the time-system employees' "ListId".
    bool flagTMarlo = false;
};

// The indexes a pass searches on. The switches are separate because
// validation lets the window process events between them and posting only
// after both. Restore sets "EmpIDX", "QBEmpIndex1" and "QBPayIndex1", whatever
// the mode; when the pass ends without Restore (an error), the destructor
// restores and swallows what that raises, so the first error is the one seen.
class TLookupIndexes {
public:
    explicit TLookupIndexes(const PayrollTables& tables) : tables_(tables) {}
    ~TLookupIndexes();
    TLookupIndexes(const TLookupIndexes&) = delete;
    TLookupIndexes& operator=(const TLookupIndexes&) = delete;

    // TMarlo mode: SwitchTimeSystemEmployees; otherwise "QBEmpIndex3" on the
    // QuickBooks employees.
    void SwitchEmployees();
    // "EmpIDX2" on the time-system employees, which finds them by number.
    void SwitchTimeSystemEmployees();
    // "QBPayIndex2" on the wage items.
    void SwitchWageItems();
    void Restore();

private:
    const PayrollTables& tables_;
    bool restored_ = false;
};

// True iff a key search for the earn code finds a wage item, which then is
// the wage items' current row. The key field holds four characters, so a
// longer code finds the item of its first four.
bool FindWageItem(const PayrollTables& tables, std::string_view earn);
// The current wage item carries exactly this earn code (case and length).
bool WageItemHasCode(const PayrollTables& tables, std::string_view earn);

// True iff the employee number is linked to a QuickBooks employee, which then
// is the QuickBooks employees' current row. Normal mode: a QuickBooks employee
// whose "ID" is the number. TMarlo mode: a time-system employee with that
// "Id" whose "ListId" is exactly some QuickBooks employee's "ListId".
bool FindLinkedEmployee(const PayrollTables& tables, std::int32_t id);

struct TimeSystemName {
    std::string lastName, firstName;
};

// The names of the time-system employee with that "Id", or nothing when the
// list is not open or has no such employee. Searches "EmpIDX2" when that is
// the active index; otherwise walks the stored rows, so that neither the
// active index nor the current row changes.
std::optional<TimeSystemName> FindTimeSystemName(TMemTable& mtKXEmp, std::int32_t id);

}  // namespace kvr
