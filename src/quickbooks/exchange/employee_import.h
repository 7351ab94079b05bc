// The employee import: the employees of the QuickBooks company file copied
// into the QuickBooks employee table, each row found again by its ListID so
// that the operator's links (the "ID" field) survive every repeated import;
// and the full reload that throws table, cache file and links away first.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "quickbooks/exchange/qb_exchange.h"
#include "tables/memtable.h"
#include "xml/xml_node.h"

namespace kvr {

inline constexpr std::string_view kReloadQBEmployeesQuestion =
    "Are you sure you want to reload ALL QB employees. ALL manual links will be lost. Continue?";

// What the import works on and the view controls it touches; the main
// window wires each callback to its control (any may be empty).
struct EmployeeImport {
    const QBExchange& exchange;
    TMemTable& mtQBEmp;
    // Reload only: the employee cache file and, in TMarlo mode, the
    // time-system employees, whose "ListID" holds the links.
    std::string fnQBEmp;
    bool flagTMarlo = false;
    TMemTable* mtKXEmp = nullptr;

    std::function<void()> clearShowOnlyUnjoined;               // cbRef unchecked
    std::function<void(const std::string&)> showEmployeeCount;  // lbCount1
    std::function<void()> showEmployeesPage;                   // "Employees" to the front
    std::function<void(bool busy)> showBusyPointer;
};

// "Load New Employees from QB": LoadQBEmployees between the busy pointer and
// the "Employees" page. Errors reach the caller, with the pointer normal.
void LoadEmployeeList(const EmployeeImport& import);

// Sends the employee query, in pages while they come back full (list_pages.h),
// and stores every record with ReadEmployee, its values decoded; sets
// the count label. Errors of the exchange and of converting a record reach
// the caller; rows stored before stay. The operator may stop it between
// records (list_pages.h): the rows refreshed so far stay, the count is set,
// and false is returned.
bool LoadQBEmployees(const EmployeeImport& import);

// Refreshes the row whose "ListID" is the record's, or adds one. A row the
// table refuses to store (a ListID its unique index holds already) is dropped
// without a word; a hire date or active flag that does not convert raises
// EConvertError, the row's changes dropped.
void ReadEmployee(TMemTable& mtQBEmp, const TxdataNode& record);

// Writes both names into the current row (in edit or insert state) with
// every "&apos;", in any letter case, turned back into an apostrophe: names
// stored before the import decoded QuickBooks' escapes still hold them.
void SetQBEmployeeNames(TMemTable& mtQBEmp, std::string_view lastName, std::string_view firstName);

// "Reload QB Employees": after the operator confirms, deletes the cache
// file, empties the table, in TMarlo mode clears every time-system
// employee's "ListID", and runs LoadEmployeeList.
void ReloadQBEmployees(const EmployeeImport& import);

}  // namespace kvr
