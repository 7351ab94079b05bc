// The two employee lists of the "Employees" page: opening the time-system
// employee list, the filter "Show Only Employees Needing to be Joined" on the
// QuickBooks employees with its count, the yellow rows of unlinked QuickBooks
// employees, and sorting either list by a clicked column title.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/color.h"
#include "support/ini_file.h"
#include "support/operator_interface.h"
#include "tables/memtable.h"

namespace kvr {

inline constexpr std::string_view kLoadEmployeeFile = "Load Employee File";
inline constexpr std::string_view kEmployeeFileFilter = "Employee File|*.bin";

// "ID" of the table's current row (or the row under test of its filter)
// read as an integer: the linked time-system employee, 0 when not linked.
// Empty counts as 0, and so do a missing field and text that is no number,
// so that painting and filtering a table from an odd file never fail.
std::int32_t QBEmployeeLinkId(const TMemTable& mtQBEmp);

// The filter of the QuickBooks employee table: accepts exactly the rows
// that still need to be joined.
void mtQBEmpFilterRecord(TMemTable& dataset, bool& accept);
// Makes mtQBEmpFilterRecord the table's filter event.
void HookQBEmployeeFilter(TMemTable& mtQBEmp);

// The check box changed: filters the QuickBooks employees exactly when
// checked (a closed table is left alone) and returns the new text of
// lbCount1.
std::string cbRefClick(TMemTable& mtQBEmp, bool checked);

// The record count, under the table's filter, followed by " Employees"; a
// table never opened counts 0.
std::string EmployeeCountText(const TMemTable& table);
// The same for the time-system list, but empty text when it holds no rows.
std::string TimeSystemCountText(const TMemTable& table);

// True iff the cell of the QuickBooks employee grid being drawn, on the
// table's current row, gets the background clYellow: the row is not linked
// and the cell is not highlighted.
bool wwDBGrid2CalcCellColors(const TMemTable& mtQBEmp, bool highlight);

// A click on a column title sorts that grid's table by the column's field,
// ascending, replacing any earlier title sort; the named indexes stay
// defined. A grid over a closed table has no titles, so a click that arrives
// anyway changes nothing.
void SortOnTitle(TMemTable& table, std::string_view fieldName);
inline void wwDBGrid2TitleButtonClick(TMemTable& mtQBEmp, std::string_view fieldName) {
    SortOnTitle(mtQBEmp, fieldName);
}
inline void wwDBGrid3TitleButtonClick(TMemTable& mtKXEmp, std::string_view fieldName) {
    SortOnTitle(mtKXEmp, fieldName);
}

// What "Open Employee file" works on and the view controls it touches; the
// main window wires each callback (the view ones may be empty).
struct EmployeeLists {
    IStatusReport& status;
    TMemTable& mtKXEmp;
    TIniFile* ini = nullptr;  // the chosen path is recorded here
    bool& fKXEmpLoaded;

    // Shows the shared open dialog with this file-type filter and puts the
    // old filter back; the chosen full path, or nothing when cancelled.
    std::function<std::optional<std::string>(std::string_view filter)> chooseFile;
    // The main window's LoadMemoryTable, reading in format; it shows its own
    // errors.
    std::function<bool(const std::string& file, TMemTable& target, TableFormat format)> loadTable;
    std::function<void(const std::string&)> showTimeSystemCount;  // lbCount2
    std::function<void()> showEmployeesPage;                      // "Employees" to the front
    std::function<void()> updateLinkButtons;
};

// "Open Employee file": loads the chosen time-system employee list, when the
// file exists, records its path as "KX Employees" (also when it could not be
// read) and shows the new count in lbCount2. Whenever no list is loaded
// afterwards (none ever was, and the chosen file is missing or unreadable)
// nothing else changes and nothing more is shown.
void OpenEmployeefile1Click(const EmployeeLists& lists);

}  // namespace kvr
