// The per-row look-ups of validation and posting.
#include "payroll/payroll_lookups.h"

#include <algorithm>
#include <cmath>

#include "tables/field_types.h"

namespace kvr {

namespace {

// An empty list gives NotFound and two or more give Ambiguous; a single candidate gives Found with
// a pointer into the vector, which stays valid only while that vector is unchanged.
template <typename T>
LinkLookup<T> OneOf(const std::vector<T>& candidates) {
    if (candidates.empty()) return {};
    if (candidates.size() > 1) return {LinkMatch::Ambiguous, nullptr};
    return {LinkMatch::Found, &candidates.front()};
}

std::optional<TimeSystemName> NameAt(const std::unordered_map<std::int32_t, TimeSystemName>& names,
                                     std::int32_t id) {
    const auto found = names.find(id);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Wage items and QuickBooks employees are always read; in TMarlo mode the time-system list is read
// even when it is closed, so that its closed state raises an error instead of being skipped.
TPayrollLinks::TPayrollLinks(const PayrollTables& tables) : byListID_(tables.flagTMarlo) {
    ReadWageItems(tables.mtQBPay);
    ReadQBEmployees(tables.mtQBEmp, byListID_);
    if (byListID_ || tables.mtKXEmp.Active()) ReadTimeSystemEmployees(tables.mtKXEmp, byListID_);
}

void TPayrollLinks::ReadWageItems(TMemTable& mtQBPay) {
    const TField& code = mtQBPay.FieldByName("EID");
    const TField& listID = mtQBPay.FieldByName("ListId");
    // A code field that is not sized text, or has no positive size, leaves codeSize_ at 0, and
    // codes are then compared whole.
    if (IsSizedTextType(code.DataType()) && code.Size() > 0) codeSize_ = static_cast<std::size_t>(code.Size());
    mtQBPay.ReadEveryStoredRow([&] {
        // An item whose code was cleared stands for no earn code at all.
        std::string eid = code.AsString();
        if (!eid.empty()) wageItems_[std::move(eid)].push_back(listID.AsString());
    });
}

void TPayrollLinks::ReadQBEmployees(TMemTable& mtQBEmp, bool byListID) {
    const TField& link = mtQBEmp.FieldByName("ID");
    const TField& listID = mtQBEmp.FieldByName("ListID");
    const TField& firstName = mtQBEmp.FieldByName("FirstName");
    const TField& lastName = mtQBEmp.FieldByName("LastName");
    mtQBEmp.ReadEveryStoredRow([&] {
        QBEmployeeRef employee{listID.AsString(), firstName.AsString(), lastName.AsString()};
        if (byListID) {
            // emplace keeps the first employee of a repeated ListID and drops the later ones; an
            // employee with an empty ListID cannot be linked.
            if (!employee.listID.empty()) employeesByListID_.emplace(employee.listID, std::move(employee));
            return;
        }
        // "ID" 0 (or empty) marks an employee nobody is linked to.
        const std::int32_t id = link.AsInteger();
        if (id != 0) employeesByLink_[id].push_back(std::move(employee));
    });
}

void TPayrollLinks::ReadTimeSystemEmployees(TMemTable& mtKXEmp, bool withListIds) {
    // A closed list fails as closed, not over the fields it lacks.
    if (!mtKXEmp.Active()) mtKXEmp.ReadEveryStoredRow([] {});
    const TField& id = mtKXEmp.FieldByName("Id");
    const TField& lastName = mtKXEmp.FieldByName("Last Name");
    const TField& firstName = mtKXEmp.FieldByName("First Name");
    // "ListId" is looked up only in TMarlo mode, so in normal mode the list needs no such field.
    const TField* listID = withListIds ? &mtKXEmp.FieldByName("ListId") : nullptr;
    mtKXEmp.ReadEveryStoredRow([&] {
        const std::int32_t number = id.AsInteger();
        // emplace keeps the first name read for a repeated Id. Number 0 still gets a name, but it
        // never gets list IDs.
        timeSystemNames_.emplace(number, TimeSystemName{lastName.AsString(), firstName.AsString()});
        if (listID == nullptr || number == 0) return;
        std::string linked = listID->AsString();
        if (linked.empty()) return;
        std::vector<std::string>& listIds = timeSystemListIds_[number];
        // A ListId repeated for one number is kept once, so two rows carrying the same link do not
        // make Employee report Ambiguous.
        if (std::find(listIds.begin(), listIds.end(), linked) == listIds.end()) listIds.push_back(std::move(linked));
    });
}

LinkLookup<std::string> TPayrollLinks::WageItemByKey(std::string_view earn) const {
    if (earn.empty()) return {};
    // Example: with codeSize_ 4, "REG01" becomes "REG0" and finds the item whose "EID" is "REG0".
    if (codeSize_ > 0 && earn.size() > codeSize_) earn = earn.substr(0, codeSize_);
    const auto found = wageItems_.find(std::string(earn));
    return found == wageItems_.end() ? LinkLookup<std::string>{} : OneOf(found->second);
}

LinkLookup<std::string> TPayrollLinks::WageItemOfCode(std::string_view earn) const {
    // With codeSize_ 4, "REG01" finds nothing here, although WageItemByKey would find "REG0".
    if (codeSize_ > 0 && earn.size() > codeSize_) return {};
    return WageItemByKey(earn);
}

LinkLookup<QBEmployeeRef> TPayrollLinks::Employee(std::int32_t id) const {
    if (id == 0) return {};
    if (!byListID_) {
        const auto found = employeesByLink_.find(id);
        return found == employeesByLink_.end() ? LinkLookup<QBEmployeeRef>{} : OneOf(found->second);
    }
    // ListIds with no QuickBooks employee are skipped; the result becomes Ambiguous only when a
    // second ListId also resolves. Example: {A, B} where only B exists gives Found B.
    const auto listIds = timeSystemListIds_.find(id);
    if (listIds == timeSystemListIds_.end()) return {};
    LinkLookup<QBEmployeeRef> lookup;
    for (const std::string& listID : listIds->second) {
        const auto employee = employeesByListID_.find(listID);
        if (employee == employeesByListID_.end()) continue;
        if (lookup.match == LinkMatch::Found) return {LinkMatch::Ambiguous, nullptr};
        lookup = {LinkMatch::Found, &employee->second};
    }
    return lookup;
}

std::optional<TimeSystemName> TPayrollLinks::TimeSystemEmployee(std::int32_t id) const {
    return NameAt(timeSystemNames_, id);
}

void ReadEveryPayrollRow(TMemTable& mtPay, const std::function<void()>& read) {
    // The row count is taken once, before the loop, and each position is read through
    // ReadVisibleRow.
    const int rows = mtPay.RecordCount();
    for (int position = 0; position < rows; ++position) mtPay.ReadVisibleRow(position, read);
}

std::optional<TDateTime> PayrollDate(const TField& date) {
    if (date.IsNull()) return std::nullopt;
    const TDateTime value = date.AsDateTime();
    // A time of day alone lies on day zero too, on either side of it.
    if (std::trunc(value) == 0) return std::nullopt;
    return value;
}

std::optional<TimeSystemName> FindTimeSystemName(TMemTable& mtKXEmp, std::int32_t id) {
    if (!mtKXEmp.Active()) return std::nullopt;
    const TField& number = mtKXEmp.FieldByName("Id");
    const TField& lastName = mtKXEmp.FieldByName("Last Name");
    const TField& firstName = mtKXEmp.FieldByName("First Name");
    std::optional<TimeSystemName> found;
    mtKXEmp.ReadEveryStoredRow([&] {
        // Only the first matching row is kept, but every remaining row is still read.
        if (!found && number.AsInteger() == id) found = TimeSystemName{lastName.AsString(), firstName.AsString()};
    });
    return found;
}

}  // namespace kvr
