// Linking time-system employees to QuickBooks employees: every QuickBooks
// employee carries in "ID" the Id of the time-system employee it stands for
// (0: not linked). Link and Unlink work on the two current employees, Auto
// Link ("Synchronize") links every unlinked QuickBooks employee to the
// time-system employee of the same names and hire date. In the TMarlo
// variant each link is also written onto the time-system side, as the
// QuickBooks ListID in "ListId" of every time-system employee of those names
// and hire date; start-up writes them again from the stored links.
#pragma once

#include <functional>
#include <string_view>

#include "matching/scroll_follower.h"
#include "support/operator_interface.h"
#include "tables/memtable.h"

namespace kvr {

inline constexpr std::string_view kSynchronizeEmployees = "Synchronize Employees";
inline constexpr std::string_view kUnjoinQuestion = "Are you sure you want to unjoin ";

// What linking works on and the view controls it touches; the main window
// wires each of them (linkButtons and showBusyPointer may be empty).
struct EmployeeLinking {
    IStatusReport& status;
    IMessageBoxes& boxes;
    TMemTable& mtQBEmp;
    TMemTable& mtKXEmp;
    bool flagTMarlo = false;
    // The enabling of the link buttons after each scroll of mtQBEmp; a run
    // over every employee holds it back and lets it run once at the end.
    TScrollFollower* linkButtons = nullptr;
    std::function<void(bool busy)> showBusyPointer;
};

// "Link": links the current time-system employee to the current QuickBooks
// employee, replacing any link it had; nothing happens while either list has
// no current employee. A link the QuickBooks table refuses to store is
// cancelled and shown as "Cannot link KXP employee ..."; so is a failure to
// write it onto the time-system side, after which the stored link stays.
void ToolButton1Click(const EmployeeLinking& linking);

// "Unlink": after the operator confirms, unlinks the current QuickBooks
// employee. Errors reach the caller.
void ToolButton4Click(const EmployeeLinking& linking);

// "Auto Link" and "Synchronize": stores every QuickBooks employee the filter
// shows with its names cleaned of "&apos;", and links each unlinked one to
// the time-system employee of the same names and hire date, when exactly one
// time-system employee fits and no QuickBooks employee is linked to it yet
// (linked earlier, or in this run). Refused links are shown and other
// failures to match ignored, employee by employee; an error storing the
// cleaned names ends the run and reaches the caller.
void AutoLinkEmployees(const EmployeeLinking& linking);

// TMarlo variant only (otherwise nothing): writes the current QuickBooks
// employee's ListID to "ListId" of every time-system employee with its names
// and hire date, or empties them. Nothing is written while the time-system
// list is closed. Errors reach the caller, with no key range left applied.
void LinkCurrentEmployee(const EmployeeLinking& linking);
void UnlinkCurrentEmployee(const EmployeeLinking& linking);

// End of start-up, TMarlo variant: writes every stored link onto the
// time-system side again, leaving the QuickBooks employees unchanged.
void RelinkTMarloEmployees(const EmployeeLinking& linking);

}  // namespace kvr
