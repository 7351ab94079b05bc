// Link, Unlink, Auto Link and the TMarlo links on the time-system side.
#include "matching/linking.h"

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "matching/employee_lists.h"
#include "matching/visible_row_walk.h"
#include "quickbooks/exchange/employee_import.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/collation.h"
#include "support/datetime.h"

namespace kvr {

namespace {

constexpr std::string_view kTimeSystemIndex = "EmpIDX";
constexpr std::string_view kQBEmployeeIndex = "QBEmpIndex1";

// What linking matches and copies of a QuickBooks employee. Read before a
// link is stored, because under the filter the stored row may leave the
// cursor for the next one.
struct QBEmployee {
    std::string lastName;
    std::string firstName;
    TDateTime hiredDate = 0;
    std::string listID;
};

QBEmployee QBEmployeeOf(const TMemTable& mtQBEmp) {
    return QBEmployee{mtQBEmp.FieldByName("LastName").AsString(), mtQBEmp.FieldByName("FirstName").AsString(),
                      mtQBEmp.FieldByName("HiredDate").AsDateTime(), mtQBEmp.FieldByName("ListID").AsString()};
}

struct PersonName {
    std::string last;
    std::string first;
};

PersonName TimeSystemNameOf(const TMemTable& mtKXEmp) {
    return PersonName{mtKXEmp.FieldByName("Last Name").AsString(), mtKXEmp.FieldByName("First Name").AsString()};
}

std::string LinkRefusal(const PersonName& timeSystem, const QBEmployee& quickBooks) {
    return "Cannot link KXP employee \"" + timeSystem.last + " " + timeSystem.first + "\" to QB employee \"" +
           quickBooks.lastName + " " + quickBooks.firstName + "\". Id is used. \"";
}

bool HasCurrentRow(const TMemTable& table) { return table.Active() && !table.IsEmpty(); }

// Puts the current QuickBooks employee into edit with "ID" set to id; a
// value the field refuses leaves no edit behind.
void EditLinkId(TMemTable& mtQBEmp, std::int32_t id) {
    mtQBEmp.Edit();
    try {
        mtQBEmp.FieldByName("ID").SetAsInteger(id);
    } catch (...) {
        mtQBEmp.Cancel();
        throw;
    }
}

// Writes the employee's names and hire date into the key being entered on
// the time-system table, the fields of index "EmpIDX".
void EnterNameKey(TMemTable& mtKXEmp, const QBEmployee& employee) {
    try {
        mtKXEmp.FieldByName("Last Name").SetAsString(employee.lastName);
        mtKXEmp.FieldByName("First Name").SetAsString(employee.firstName);
        mtKXEmp.FieldByName("Hire Date").SetAsDateTime(employee.hiredDate);
    } catch (...) {
        mtKXEmp.Cancel();
        throw;
    }
}

// Moves the time-system table to its first employee with the QuickBooks
// employee's names and hire date; true iff there is one whose last name is
// also the same apart from letter case. A closed list holds nobody.
bool FindTimeSystemEmployee(TMemTable& mtKXEmp, const QBEmployee& employee) {
    if (!mtKXEmp.Active()) return false;
    mtKXEmp.SetKey();
    EnterNameKey(mtKXEmp, employee);
    return mtKXEmp.GotoKey() &&
           CollateText(mtKXEmp.FieldByName("Last Name").AsString(), employee.lastName, true) == 0;
}

// Runs visit on every time-system employee with the QuickBooks employee's
// names and hire date, the time-system table (on "EmpIDX") showing only
// them; the range is removed however the walk ends.
void ForEachWithNameKey(TMemTable& mtKXEmp, const QBEmployee& employee, const std::function<void()>& visit) {
    mtKXEmp.SetIndexName(kTimeSystemIndex);
    try {
        mtKXEmp.SetRangeStart();
        EnterNameKey(mtKXEmp, employee);
        mtKXEmp.SetRangeEnd();
        EnterNameKey(mtKXEmp, employee);
        mtKXEmp.ApplyRange();
        for (mtKXEmp.First(); !mtKXEmp.Eof(); mtKXEmp.Next()) visit();
    } catch (...) {
        mtKXEmp.Cancel();
        mtKXEmp.CancelRange();
        throw;
    }
    mtKXEmp.CancelRange();
}

// Writes listID into "ListId" of every time-system employee with the
// QuickBooks employee's names and hire date (TMarlo variant only).
void WriteTimeSystemListIds(const EmployeeLinking& linking, const QBEmployee& employee, std::string_view listID) {
    TMemTable& mtKXEmp = linking.mtKXEmp;
    if (!linking.flagTMarlo || !mtKXEmp.Active()) return;
    ForEachWithNameKey(mtKXEmp, employee, [&] {
        mtKXEmp.Edit();
        mtKXEmp.FieldByName("ListId").SetAsString(listID);
        mtKXEmp.Post();
        linking.status.ProcessMessages();
    });
}

struct TimeSystemMatch {
    std::int32_t id = 0;
    PersonName name;
};

// The time-system employees Auto Link could link the QuickBooks employee
// to: the same names and hire date, the last name also the same apart from
// letter case; one per Id, as records of one Id stand for one employee. Id 0
// links nobody. A closed list holds nobody.
std::vector<TimeSystemMatch> TimeSystemMatches(TMemTable& mtKXEmp, const QBEmployee& employee) {
    std::vector<TimeSystemMatch> matches;
    if (!mtKXEmp.Active()) return matches;
    ForEachWithNameKey(mtKXEmp, employee, [&] {
        const TimeSystemMatch match{mtKXEmp.FieldByName("Id").AsInteger(), TimeSystemNameOf(mtKXEmp)};
        if (match.id == 0 || CollateText(match.name.last, employee.lastName, true) != 0) return;
        for (const TimeSystemMatch& known : matches) {
            if (known.id == match.id) return;
        }
        matches.push_back(match);
    });
    return matches;
}

// Stores the link being edited in the current QuickBooks employee with
// post, then writes it onto the time-system side. A failure of either is
// shown as the refusal, the edit cancelled, and goes no further. True iff
// the link was stored (its writing onto the time-system side may have failed).
bool StoreLink(const EmployeeLinking& linking, const PersonName& timeSystem, const std::function<void()>& post) {
    // The names read now are the stored ones: the edit changes "ID" only.
    const QBEmployee employee = QBEmployeeOf(linking.mtQBEmp);
    bool stored = false;
    try {
        post();
        stored = true;
        WriteTimeSystemListIds(linking, employee, employee.listID);
    } catch (const std::exception&) {
        linking.mtQBEmp.Cancel();
        linking.boxes.ShowMessage(LinkRefusal(timeSystem, employee));
    }
    return stored;
}

// Stores the walk's current QuickBooks employee with "&apos;" in its names
// turned into apostrophes. A store the table refuses leaves no edit behind.
void StoreCleanedNames(TMemTable& mtQBEmp, TVisibleRowWalk& walk) {
    mtQBEmp.Edit();
    try {
        SetQBEmployeeNames(mtQBEmp, mtQBEmp.FieldByName("LastName").AsString(),
                           mtQBEmp.FieldByName("FirstName").AsString());
        walk.Post();
    } catch (...) {
        mtQBEmp.Cancel();
        throw;
    }
}

// The Ids QuickBooks employees are linked to, whether the filter shows
// them or not.
std::unordered_set<std::int32_t> LinkedIds(const TMemTable& mtQBEmp) {
    std::unordered_set<std::int32_t> linked;
    if (!mtQBEmp.Active()) return linked;
    const TField& link = mtQBEmp.FieldByName("ID");
    mtQBEmp.ReadEveryStoredRow([&] {
        if (const std::int32_t id = link.AsInteger(); id != 0) linked.insert(id);
    });
    return linked;
}

// Links the walk's current QuickBooks employee to the time-system employee
// of the same names and hire date, when there is exactly one and no
// QuickBooks employee is linked to it yet (linked holds those Ids): where two
// fit, either choice could post one person's hours to another. Failures
// other than a refused link are ignored, so that the walk goes on with the
// next employee.
void LinkByName(const EmployeeLinking& linking, TVisibleRowWalk& walk, std::unordered_set<std::int32_t>& linked) {
    try {
        const std::vector<TimeSystemMatch> matches =
            TimeSystemMatches(linking.mtKXEmp, QBEmployeeOf(linking.mtQBEmp));
        if (matches.size() != 1 || linked.contains(matches.front().id)) return;
        const TimeSystemMatch& match = matches.front();
        EditLinkId(linking.mtQBEmp, match.id);
        if (StoreLink(linking, match.name, [&walk] { walk.Post(); })) linked.insert(match.id);
    } catch (const std::exception&) {
    }
}

// Writes the current QuickBooks employee's stored link onto the time-system
// side again; a refused write is shown, other failures ignored.
void Relink(const EmployeeLinking& linking) {
    TMemTable& mtKXEmp = linking.mtKXEmp;
    try {
        const QBEmployee employee = QBEmployeeOf(linking.mtQBEmp);
        if (!FindTimeSystemEmployee(mtKXEmp, employee)) return;
        const PersonName found = TimeSystemNameOf(mtKXEmp);
        try {
            WriteTimeSystemListIds(linking, employee, employee.listID);
        } catch (const std::exception&) {
            linking.boxes.ShowMessage(LinkRefusal(found, employee));
        }
    } catch (const std::exception&) {
    }
}

void FirstIfOpen(TMemTable& table) {
    if (table.Active()) table.First();
}

// What a run over every QuickBooks employee holds for its length: the busy
// pointer, the link buttons' updates after each scroll, and the views of both
// tables, which are told once at the end; a view that redraws after every
// stored row or key range would make the run quadratic.
class TEmployeeRun {
public:
    explicit TEmployeeRun(const EmployeeLinking& linking)
        : status_(linking.status), busy_(linking.showBusyPointer), linkButtons_(linking.linkButtons),
          quietQBEmp_(linking.mtQBEmp), quietKXEmp_(linking.mtKXEmp) {
        linking.mtKXEmp.SetIndexName(kTimeSystemIndex);
        linking.mtKXEmp.SetEnableIndexes(true);
        linking.mtQBEmp.SetIndexName(kQBEmployeeIndex);
        status_.ProcessMessages();
        rows_ = linking.mtQBEmp.Active() ? linking.mtQBEmp.RecordCount() : 0;
    }
    ~TEmployeeRun() { status_.ShowRowProgress(0, 0); }
    TEmployeeRun(const TEmployeeRun&) = delete;
    TEmployeeRun& operator=(const TEmployeeRun&) = delete;

    // One more employee visited.
    void Step() { status_.ShowRowProgress(++row_, rows_); }

private:
    IStatusReport& status_;
    TBusyPointer busy_;
    TScrollFollower::THold linkButtons_;
    TControlsDisabled quietQBEmp_;
    TControlsDisabled quietKXEmp_;
    int rows_ = 0;
    int row_ = 0;
};

}  // namespace

void ToolButton1Click(const EmployeeLinking& linking) {
    TMemTable& mtKXEmp = linking.mtKXEmp;
    TMemTable& mtQBEmp = linking.mtQBEmp;
    mtKXEmp.SetIndexName(kTimeSystemIndex);
    // Editing a table without rows would add one.
    if (!HasCurrentRow(mtKXEmp) || !HasCurrentRow(mtQBEmp)) return;
    EditLinkId(mtQBEmp, mtKXEmp.FieldByName("Id").AsInteger());
    StoreLink(linking, TimeSystemNameOf(mtKXEmp), [&mtQBEmp] { mtQBEmp.Post(); });
}

void ToolButton4Click(const EmployeeLinking& linking) {
    TMemTable& mtQBEmp = linking.mtQBEmp;
    linking.mtKXEmp.SetIndexName(kTimeSystemIndex);
    if (!HasCurrentRow(mtQBEmp)) return;
    const QBEmployee employee = QBEmployeeOf(mtQBEmp);
    if (!linking.boxes.Confirm(std::string(kUnjoinQuestion) + employee.firstName + " " + employee.lastName)) return;
    EditLinkId(mtQBEmp, 0);
    mtQBEmp.Post();
    WriteTimeSystemListIds(linking, employee, "");
}

void AutoLinkEmployees(const EmployeeLinking& linking) {
    TMemTable& mtQBEmp = linking.mtQBEmp;
    linking.status.ShowOperation(std::string(kSynchronizeEmployees));
    bool cancelled = false;
    {
        TEmployeeRun run(linking);
        std::unordered_set<std::int32_t> linked = LinkedIds(mtQBEmp);
        for (TVisibleRowWalk walk(mtQBEmp); !walk.Done(); walk.Next()) {
            // The links made so far stay; the rest wait for the next run.
            if ((cancelled = linking.status.CancelRequested())) break;
            run.Step();
            StoreCleanedNames(mtQBEmp, walk);
            if (QBEmployeeLinkId(mtQBEmp) == 0) LinkByName(linking, walk, linked);
            linking.status.ProcessMessages();
        }
        FirstIfOpen(mtQBEmp);
        FirstIfOpen(linking.mtKXEmp);
    }
    linking.status.ShowProgress(cancelled ? std::string(kCancelledByOperator) : "Complete");
}

void LinkCurrentEmployee(const EmployeeLinking& linking) {
    if (!linking.flagTMarlo) return;
    const QBEmployee employee = QBEmployeeOf(linking.mtQBEmp);
    WriteTimeSystemListIds(linking, employee, employee.listID);
}

void UnlinkCurrentEmployee(const EmployeeLinking& linking) {
    if (!linking.flagTMarlo) return;
    WriteTimeSystemListIds(linking, QBEmployeeOf(linking.mtQBEmp), "");
}

void RelinkTMarloEmployees(const EmployeeLinking& linking) {
    TMemTable& mtQBEmp = linking.mtQBEmp;
    linking.status.ShowOperation(std::string(kSynchronizeEmployees));
    {
        TEmployeeRun run(linking);
        if (mtQBEmp.Active()) {
            for (mtQBEmp.First(); !mtQBEmp.Eof(); mtQBEmp.Next()) {
                run.Step();
                if (QBEmployeeLinkId(mtQBEmp) != 0) Relink(linking);
                linking.status.ProcessMessages();
            }
        }
        FirstIfOpen(mtQBEmp);
        FirstIfOpen(linking.mtKXEmp);
    }
    linking.status.ShowProgress("Complete");
}

}  // namespace kvr
