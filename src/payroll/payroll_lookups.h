// The look-ups that validation and posting make for every payroll row: the
// wage item of its earn code, the QuickBooks employee linked to its employee
// number, and the time-system employee that names a row in a report. They
// are read once per pass from every stored row of the tables, so that what
// the grids show (the filter "Show Only Employees Needing to be Joined", a
// title sort, the current row) changes no answer, and the grids are left as
// the operator had them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/datetime.h"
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

// How an employee number or an earn code resolves.
enum class LinkMatch {
    Found,      // to exactly one QuickBooks employee or wage item
    NotFound,   // to none; always so for the number 0 ("not linked") and an empty code
    Ambiguous,  // to more than one, which the pass must not choose between
};

struct QBEmployeeRef {
    std::string listID;
    std::string firstName, lastName;
};

struct TimeSystemName {
    std::string lastName, firstName;
};

// found is set iff match is Found.
template <typename T>
struct LinkLookup {
    LinkMatch match = LinkMatch::NotFound;
    const T* found = nullptr;
};

class TPayrollLinks {
public:
    // Reads the wage items' "EID" and "ListId"; in normal mode the QuickBooks
    // employees' "ID", in TMarlo mode the time-system employees' "ListId"
    // (the list must then be open) and the QuickBooks employees' "ListID";
    // and the time-system names when that list is open. Moves no cursor.
    explicit TPayrollLinks(const PayrollTables& tables);

    // The wage item (its "ListId") whose "EID" is the code as a key search
    // on "EID" compares it: cut to the field's size, so that a longer code
    // finds the item of its first characters. Validation accepts that.
    LinkLookup<std::string> WageItemByKey(std::string_view earn) const;
    // The same for a code that must be the item's "EID" exactly, as posting
    // requires: a code longer than the field finds nothing.
    LinkLookup<std::string> WageItemOfCode(std::string_view earn) const;

    // The QuickBooks employee the number is linked to. Normal mode: the ones
    // whose "ID" is the number. TMarlo mode: the ones whose "ListID" some
    // time-system employee with that "Id" carries in "ListId", exactly.
    LinkLookup<QBEmployeeRef> Employee(std::int32_t id) const;

    // The names of a time-system employee with that "Id" (the first the
    // list's order shows when several share it); nothing when the list is
    // not open or has none.
    std::optional<TimeSystemName> TimeSystemEmployee(std::int32_t id) const;

private:
    void ReadWageItems(TMemTable& mtQBPay);
    void ReadQBEmployees(TMemTable& mtQBEmp, bool byListID);
    void ReadTimeSystemEmployees(TMemTable& mtKXEmp, bool withListIds);

    std::size_t codeSize_ = 0;  // 0: the key is not cut
    std::unordered_map<std::string, std::vector<std::string>> wageItems_;  // "EID" -> their "ListId"
    bool byListID_ = false;
    std::unordered_map<std::int32_t, std::vector<QBEmployeeRef>> employeesByLink_;
    std::unordered_map<std::string, QBEmployeeRef> employeesByListID_;
    std::unordered_map<std::int32_t, std::vector<std::string>> timeSystemListIds_;
    std::unordered_map<std::int32_t, TimeSystemName> timeSystemNames_;
};

// Runs read once per payroll row, from the first to the last, while the
// payroll's fields read that row; the payroll grid's current row stays.
void ReadEveryPayrollRow(TMemTable& mtPay, const std::function<void()>& read);

// The day of a payroll row's "Date", or nothing when the row has none: the
// field is null, or holds day zero (30 December 1899), which an empty date
// of the export becomes on loading and no worked day can be.
std::optional<TDateTime> PayrollDate(const TField& date);

// The names of the time-system employee with that "Id", or nothing when the
// list is not open or has no such employee; for a single look-up outside a
// pass. Neither the active index nor the current row changes.
std::optional<TimeSystemName> FindTimeSystemName(TMemTable& mtKXEmp, std::int32_t id);

}  // namespace kvr
