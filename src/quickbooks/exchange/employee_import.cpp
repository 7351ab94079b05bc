// The employee import and the full reload.
#include "quickbooks/exchange/employee_import.h"

#include <filesystem>
#include <system_error>

#include "quickbooks/exchange/list_pages.h"
#include "quickbooks/exchange/response_values.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/collation.h"
#include "support/datetime.h"
#include "support/native_path.h"
#include "support/numtext.h"
#include "tables/schemas.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

// Characters start to start + count - 1 of text (0-based), as far as it goes.
std::int32_t DatePart(std::string_view text, std::size_t start, std::size_t count) {
    // When start lies past the end the part is empty and fails to parse. substr clamps count, so a
    // short text yields fewer digits: "2023-4" gives the month part "4".
    const std::string_view part = start < text.size() ? text.substr(start, count) : std::string_view();
    std::int32_t value = 0;
    if (!TryParseInt32(part, value)) RaiseNotAnInteger(part);
    return value;
}

// A qbXML date "yyyy-mm-dd"; only the positions of its parts count.
TDateTime QBDate(std::string_view text) {
    // Only offsets 0, 5 and 8 are read and the separators are never checked, so "2023/04/07" gives
    // the same date as "2023-04-07".
    const std::int32_t year = DatePart(text, 0, 4);
    const std::int32_t month = DatePart(text, 5, 2);
    const std::int32_t day = DatePart(text, 8, 2);
    return EncodeDate(year, month, day);
}

// Matches "&apos;" with SameText and copies every other character one by one; the result is never
// longer than the input, so the reserve covers it.
std::string WithApostrophes(std::string_view text) {
    constexpr std::string_view kApos = "&apos;";
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (SameText(text.substr(i, kApos.size()), kApos)) {
            result += '\'';
            i += kApos.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

void ClearTimeSystemLinks(TMemTable& mtKXEmp, IStatusReport& status) {
    // Nothing is loaded: there are no links to clear.
    if (!mtKXEmp.Active()) return;
    // Between rows the window gets to handle its messages, so a long table does not freeze it.
    for (mtKXEmp.First(); !mtKXEmp.Eof(); mtKXEmp.Next()) {
        mtKXEmp.Edit();
        mtKXEmp.FieldByName("ListID").SetAsString("");
        mtKXEmp.Post();
        status.ProcessMessages();
    }
    // The loop leaves the cursor at Eof; this puts it back on the first row.
    mtKXEmp.First();
}

}  // namespace

void LoadEmployeeList(const EmployeeImport& import) {
    IStatusReport& status = import.exchange.status;
    status.ShowOperation("Load New Employees");
    bool complete = true;
    {
        // The block ends the busy pointer after the load and the page switch, before the final
        // status text, even when an error leaves.
        const TBusyPointer busy(import.showBusyPointer);
        complete = LoadQBEmployees(import);
        CallIfSet(import.showEmployeesPage);
    }
    status.ShowProgress(complete ? "Complete" : std::string(kCancelledByOperator));
}

bool LoadQBEmployees(const EmployeeImport& import) {
    IStatusReport& status = import.exchange.status;
    status.ShowOperation("Load QB Employee List");
    status.ShowProgress("Processing");
    TMemTable& mtQBEmp = import.mtQBEmp;
    // A table without fields has never been built; later loads reuse its structure.
    if (mtQBEmp.FieldCount() == 0) CreateQBEmployeeTable(mtQBEmp);
    CallIfSet(import.clearShowOnlyUnjoined);
    bool complete = false;
    {
        // The grid takes the import as one change at its end: told of
        // every record, a window spends more on its rows than the import.
        const TControlsDisabled quietViews(mtQBEmp);
        // complete stays false when the operator stopped the paging.
        complete = SendPagedListQuery(import.exchange, rkEmployees,
                                      [&](TxdataNode* record) { ReadEmployee(mtQBEmp, *record); });
    }
    CallIfSet(import.showEmployeeCount, std::to_string(mtQBEmp.RecordCount()) + " Employees");
    status.ShowProgress(complete ? "Complete" : std::string(kCancelledByOperator));
    return complete;
}

void ReadEmployee(TMemTable& mtQBEmp, const TxdataNode& record) {
    const std::string listID = ResponseValue(record, "ListID");
    mtQBEmp.SetKey();
    mtQBEmp.FieldByName("ListID").SetAsString(listID);
    // The key search runs on whatever index is active; on a sort index
    // without "ListID" it finds some other row, or none.
    const bool found = mtQBEmp.GotoKey() && mtQBEmp.FieldByName("ListID").AsString() == listID;
    if (found) {
        mtQBEmp.Edit();
    } else {
        // A new row keeps the ListID so that the next import finds it again.
        mtQBEmp.Append();
        mtQBEmp.FieldByName("ListID").SetAsString(listID);
    }
    // A value that fails to convert cancels the whole edit and rethrows, so no half-changed row is
    // left in edit or insert state.
    try {
        SetQBEmployeeNames(mtQBEmp, ResponseValue(record, "LastName"), ResponseValue(record, "FirstName"));
        const std::string hired = ResponseValue(record, "HiredDate");
        // An empty hire date leaves the date already stored untouched.
        if (!hired.empty()) mtQBEmp.FieldByName("HiredDate").SetAsDateTime(QBDate(hired));
        mtQBEmp.FieldByName("Addr1").SetAsString(ResponseValue(record, "EmployeeAddress/Addr1"));
        mtQBEmp.FieldByName("IsActive").SetAsString(ResponseValue(record, "IsActive"));
    } catch (...) {
        mtQBEmp.Cancel();
        throw;
    }
    // A refused Post only cancels this row; the import goes on with the next record. Errors not
    // derived from std::exception still leave.
    try {
        mtQBEmp.Post();
    } catch (const std::exception&) {
        mtQBEmp.Cancel();
    }
}

void SetQBEmployeeNames(TMemTable& mtQBEmp, std::string_view lastName, std::string_view firstName) {
    mtQBEmp.FieldByName("LastName").SetAsString(WithApostrophes(lastName));
    mtQBEmp.FieldByName("FirstName").SetAsString(WithApostrophes(firstName));
}

void ReloadQBEmployees(const EmployeeImport& import) {
    if (!import.exchange.boxes.Confirm(std::string(kReloadQBEmployeesQuestion))) return;
    // The error_code overload reports a missing cache file instead of throwing, and that result is
    // ignored.
    std::error_code ignored;
    std::filesystem::remove(FsPath(import.fnQBEmp), ignored);
    import.mtQBEmp.EmptyTable();
    // Links are cleared only in TMarlo mode and only when a time-system table is given.
    if (import.flagTMarlo && import.mtKXEmp) ClearTimeSystemLinks(*import.mtKXEmp, import.exchange.status);
    LoadEmployeeList(import);
    import.mtQBEmp.First();
}

}  // namespace kvr
