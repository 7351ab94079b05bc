// The requests the simulated company answers; see request_handlers.h.
#include "quickbooks/sim/request_handlers.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "quickbooks/sim/qb_values.h"
#include "quickbooks/sim/request_parser.h"
#include "support/errors.h"

namespace kvr::qbsim {

namespace {

// Limit for Notes, compared with what Utf8Length returns for the text, so a value of exactly 4095
// passes and 4096 is refused with status 3070.
constexpr std::size_t kMaxNotes = 4095;

// Gives the text of the first child with this name. An absent child or a null node yields an empty
// string, so callers test presence with child() when empty and missing must differ.
std::string Value(pugi::xml_node node, const char* name) { return node.child(name).child_value(); }

// Collects the text of every child with this name in document order, e.g. three TxnID elements
// give three strings; none gives an empty vector.
std::vector<std::string> Values(pugi::xml_node node, const char* name) {
    std::vector<std::string> values;
    for (pugi::xml_node child : node.children(name)) values.emplace_back(child.child_value());
    return values;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Status message for an identifier that a request named but the company lacks; both list and time
// queries send it with status 500.
std::string NotFullyCompleted(const std::string& missing) {
    return "The query request has not been fully completed. There was a required element (" + Quote(missing) +
           ") that could not be found in QuickBooks.";
}

// Status message for a time entry reference that names nothing the company can use; the kind is
// written as given, e.g. "Entity" or "Payroll Item Wage".
std::string InvalidReference(std::string_view kind, std::string_view value) {
    return "There is an invalid reference to QuickBooks " + std::string(kind) + " " + Quote(value) +
           " in the Time Tracking.";
}

// The reference's ListID when it has one, else its FullName: what QuickBooks looks up and names.
std::string RefValue(pugi::xml_node ref) {
    const pugi::xml_node listID = ref.child("ListID");
    // A ListID element wins over FullName even when it is empty, so an empty ListID yields an
    // empty value.
    return listID ? listID.child_value() : Value(ref, "FullName");
}

// What a list query asked for, as ReadListFilter gathers it; identifiers, when any are given, make
// SelectList ignore the other fields.
struct ListFilter {
    std::vector<std::string> listIDs, fullNames;
    std::size_t maxReturned = 0;  // 0: no limit
    // Stays ActiveOnly when the request leaves ActiveStatus out.
    std::string activeStatus = "ActiveOnly";
    std::optional<std::string> fromName, toName;  // both included
};

// Reads the filter fields straight from the request; the schema admits only 1 to 9 digits for
// MaxReturned, which stoul then parses.
ListFilter ReadListFilter(pugi::xml_node request) {
    ListFilter filter;
    filter.listIDs = Values(request, "ListID");
    filter.fullNames = Values(request, "FullName");
    if (request.child("MaxReturned")) filter.maxReturned = std::stoul(Value(request, "MaxReturned"));
    if (request.child("ActiveStatus")) filter.activeStatus = Value(request, "ActiveStatus");
    // A missing NameRangeFilter gives a null node whose children are null too, so both bounds stay
    // unset and the range is open.
    const pugi::xml_node range = request.child("NameRangeFilter");
    if (range.child("FromName")) filter.fromName = Value(range, "FromName");
    if (range.child("ToName")) filter.toName = Value(range, "ToName");
    return filter;
}

// Both ends are inclusive under CompareNames, and an unset end leaves that side open; with only
// ToName "M", a name comparing equal to "M" passes.
bool InNameRange(const ListFilter& filter, const std::string& name) {
    if (filter.fromName && CompareNames(name, *filter.fromName) < 0) return false;
    return !filter.toName || CompareNames(name, *filter.toName) <= 0;
}

// Selects from a list the way QuickBooks' list queries do: by identifiers
// (whatever their active state, a warning naming the first one missing), or
// by active state and count (status 1 when nothing matches).
template <typename T, typename Find>
int SelectList(const ListFilter& filter, std::vector<T> all, Find find, std::vector<T>& selected, std::string& message) {
    // Identifier mode: each ListID is looked up, then each FullName, in request order, and
    // everything found is selected whatever its active state, the count limit or the name range.
    // Only the first missing identifier is named, and the found items are still returned alongside
    // status 500.
    if (!filter.listIDs.empty() || !filter.fullNames.empty()) {
        std::string missing;
        for (const std::string& id : filter.listIDs) {
            // find gets the identifier in the slot it belongs to and an empty string in the other.
            if (auto found = find(id, std::string())) selected.push_back(std::move(*found));
            else if (missing.empty()) missing = id;
        }
        for (const std::string& name : filter.fullNames) {
            if (auto found = find(std::string(), name)) selected.push_back(std::move(*found));
            else if (missing.empty()) missing = name;
        }
        if (missing.empty()) return 0;
        message = NotFullyCompleted(missing);
        return 500;
    }
    // Filter mode walks the list in the order given, so the count limit keeps the first matches.
    for (T& item : all) {
        // Checked before adding, so MaxReturned 2 stops at exactly two items; 0 means no cap.
        if (filter.maxReturned && selected.size() >= filter.maxReturned) break;
        // "All" takes every item and "ActiveOnly" takes active ones; any other value, such as
        // InactiveOnly, takes inactive ones, since the test then becomes false == isActive.
        const bool wanted = filter.activeStatus == "All" || (filter.activeStatus == "ActiveOnly") == item.isActive;
        if (wanted && InNameRange(filter, item.name)) selected.push_back(std::move(item));
    }
    // An empty result in filter mode is status 1 with no records, not status 500.
    if (!selected.empty()) return 0;
    message = kNoMatch;
    return 1;
}

// Writes the elements every list record starts with, in this fixed order, for any item type that
// has these fields.
void WriteListHeader(ResponseWriter& out, const auto& item) {
    out.Leaf("ListID", item.listID);
    out.Leaf("TimeCreated", item.timeCreated);
    out.Leaf("TimeModified", item.timeModified);
    out.Leaf("EditSequence", item.editSequence);
    out.Leaf("Name", item.name);
    out.Leaf("IsActive", item.isActive ? "true" : "false");
}

// A list query's response: status, then one record per selected item,
// each the common list header and what body writes.
template <typename T, typename Find, typename Body>
int AnswerListQuery(pugi::xml_node request, std::vector<T> all, Find find, std::string_view responseName,
                    std::string_view recordName, ResponseWriter& out, Body body) {
    // The message starts as the OK text, and SelectList replaces it only when it returns a nonzero
    // code.
    std::vector<T> selected;
    std::string message(kStatusOK);
    const int code = SelectList(ReadListFilter(request), std::move(all), find, selected, message);
    // The response element stays open for the records and is closed after the loop. Records are
    // written even with status 500, one for each identifier that was found.
    out.OpenStatus(responseName, request.attribute("requestID").value(), code, message);
    for (const T& item : selected) {
        out.Open(recordName);
        WriteListHeader(out, item);
        body(item);
        out.Close();
    }
    out.Close();
    return code;
}

// Answers employee queries from the company's current employee list; the find lambda resolves
// identifiers one at a time.
int EmployeeQuery(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    const auto find = [&](const std::string& id, const std::string& name) {
        return context.company.FindEmployee(id, name);
    };
    return AnswerListQuery(request, context.company.Employees(), find, "EmployeeQueryRs", "EmployeeRet", out,
                           [&](const Employee& e) {
                               out.Leaf("FirstName", e.firstName);
                               out.Leaf("MiddleName", e.middleName);
                               out.Leaf("LastName", e.lastName);
                               // EmployeeAddress appears only when Addr1 has text; otherwise the
                               // record has no address element at all.
                               if (!e.addr1.empty()) {
                                   out.Open("EmployeeAddress");
                                   out.Leaf("Addr1", e.addr1);
                                   out.Close();
                               }
                               out.Leaf("HiredDate", e.hiredDate);
                           });
}

// Answers wage item queries the same way, adding only WageType to each record.
int WageItemQuery(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    const auto find = [&](const std::string& id, const std::string& name) {
        return context.company.FindWageItem(id, name);
    };
    return AnswerListQuery(request, context.company.WageItems(), find, "PayrollItemWageQueryRs",
                           "PayrollItemWageRet", out, [&](const WageItem& w) { out.Leaf("WageType", w.wageType); });
}

// Writes nothing when the ListID is empty, so a time entry without a payroll item carries no
// PayrollItemWageRef.
void WriteRef(ResponseWriter& out, std::string_view name, const std::string& listID, const std::string& fullName) {
    if (listID.empty()) return;
    out.Open(name);
    out.Leaf("ListID", listID);
    out.Leaf("FullName", fullName);
    out.Close();
}

// IncludeRetElement: the elements a query asks for; none named means all.
using ElementChoice = std::vector<std::string>;

// Matches element names exactly, e.g. asking for "TxnID" and "Duration" leaves every other element
// out.
bool Included(const ElementChoice& include, std::string_view name) {
    if (include.empty()) return true;
    for (const std::string& wanted : include)
        if (wanted == name) return true;
    return false;
}

// The record element is written even when the include list selects nothing inside it. The default
// empty list writes all fields, as the add response does.
void WriteTimeEntry(ResponseWriter& out, const TimeEntry& t, const ElementChoice& include = {}) {
    const auto leaf = [&](std::string_view name, const std::string& value) {
        if (Included(include, name)) out.Leaf(name, value);
    };
    out.Open("TimeTrackingRet");
    leaf("TxnID", t.txnID);
    leaf("TimeCreated", t.timeCreated);
    leaf("TimeModified", t.timeModified);
    leaf("EditSequence", t.editSequence);
    leaf("TxnNumber", std::to_string(t.txnNumber));
    leaf("TxnDate", t.txnDate);
    // A reference counts as one element: naming EntityRef brings both its ListID and its FullName.
    if (Included(include, "EntityRef")) WriteRef(out, "EntityRef", t.entityListID, t.entityName);
    // Stored seconds go back out in QuickBooks' duration format through FormatQBDuration.
    leaf("Duration", FormatQBDuration(t.durationSeconds));
    if (Included(include, "PayrollItemWageRef"))
        WriteRef(out, "PayrollItemWageRef", t.payrollItemListID, t.payrollItemName);
    leaf("Notes", t.notes);
    leaf("BillableStatus", t.billableStatus);
    leaf("ExternalGUID", t.externalGUID);
    out.Close();
}

// The outcome of checking an add; code 0 means accepted, and the message is then unused.
struct Refusal {
    int code = 0;
    std::string message;
};

// The checks QuickBooks makes of a new time entry, in the order it makes
// them: value formats first, then the references.
Refusal CheckTimeEntry(pugi::xml_node add, RequestContext& context, TimeEntry& entry) {
    const pugi::xml_node date = add.child("TxnDate");
    // A missing TxnDate takes today's date, which still goes through IsQBDate.
    entry.txnDate = date ? date.child_value() : TodayDate();
    if (!IsQBDate(entry.txnDate))
        return {3020, "There was an error when converting the date value " + Quote(entry.txnDate) +
                          " in the field \"TxnDate\"."};
    const std::string duration = Value(add, "Duration");
    // A duration that fails to parse, or that parses to zero or fewer seconds, is refused.
    if (!ParseQBDuration(duration, entry.durationSeconds) || entry.durationSeconds <= 0)
        return {3035, "There was an error when converting the time interval " + Quote(duration) +
                          " in the field \"Duration\"."};
    entry.notes = Value(add, "Notes");
    if (Utf8Length(entry.notes) > kMaxNotes)
        return {3070, "The string " + Quote(entry.notes) + " in the field \"Notes\" is too long."};
    entry.externalGUID = Value(add, "ExternalGUID");
    // ExternalGUID is optional; only a non-empty value must pass IsGuid.
    if (!entry.externalGUID.empty() && !IsGuid(entry.externalGUID))
        return {3000, "The given object ID " + Quote(entry.externalGUID) + " in the field \"ExternalGUID\" is invalid."};

    const pugi::xml_node entityRef = add.child("EntityRef");
    // With a ListID present the lookup uses it alone and ignores FullName; otherwise it goes by
    // FullName.
    const auto employee =
        context.company.FindEmployee(Value(entityRef, "ListID"), entityRef.child("ListID") ? "" : Value(entityRef, "FullName"));
    // Also refused when the employee is inactive, or when the reference value is empty even though
    // a lookup matched.
    if (!employee || !employee->isActive || RefValue(entityRef).empty())
        return {3140, InvalidReference("Entity", RefValue(entityRef))};
    entry.entityListID = employee->listID;
    entry.entityName = employee->name;
    // The simulated company keeps no customers, service items or classes.
    static constexpr std::pair<const char*, std::string_view> kAbsentLists[] = {
        {"CustomerRef", "Customer"}, {"ItemServiceRef", "Item Service"}, {"ClassRef", "Class"}};
    // Any of these references is refused whatever it names, and the first one present in this
    // order is the one reported; Rate is accepted without a check.
    for (const auto& [element, kind] : kAbsentLists)
        if (const pugi::xml_node ref = add.child(element)) return {3140, InvalidReference(kind, RefValue(ref))};
    // The wage reference is optional, and the active state of its item is not checked, unlike the
    // entity's.
    if (const pugi::xml_node wageRef = add.child("PayrollItemWageRef")) {
        const auto item =
            context.company.FindWageItem(Value(wageRef, "ListID"), wageRef.child("ListID") ? "" : Value(wageRef, "FullName"));
        if (!item || RefValue(wageRef).empty()) return {3140, InvalidReference("Payroll Item Wage", RefValue(wageRef))};
        entry.payrollItemListID = item->listID;
        entry.payrollItemName = item->name;
    }
    entry.billableStatus = add.child("BillableStatus") ? Value(add, "BillableStatus") : "NotBillable";
    return {};
}

// Handles one add: checks it, then applies the test plan, and stores the entry only when neither
// refuses it.
int TimeTrackingAdd(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    const std::string requestID = request.attribute("requestID").value();
    // Counted before any check, and the plan is looked up by this count, so refused attempts use
    // numbers too: if attempt 2 fails its own checks, a planned refusal for entry 2 is never shown
    // and attempt 3 is not affected by it.
    ++context.entriesSent;
    TimeEntry entry;
    Refusal refusal = CheckTimeEntry(request.child("TimeTrackingAdd"), context, entry);
    if (refusal.code == 0) {
        // A planned refusal only replaces an accepted entry, never a check failure; an empty
        // planned message falls back to kDefaultRefusalMessage.
        if (const EntryRefusal* planned = FindRefusal(context.plan, context.entriesSent)) {
            refusal.code = planned->statusCode;
            refusal.message = planned->message.empty() ? std::string(kDefaultRefusalMessage) : planned->message;
        }
    }
    if (refusal.code != 0) {
        // A refusal is a bare status with no record.
        out.Status("TimeTrackingAddRs", requestID, refusal.code, refusal.message);
        return refusal.code;
    }
    // The record written is the one AddTimeEntry returns, not the entry built from the request.
    const TimeEntry stored = context.company.AddTimeEntry(entry);
    out.OpenStatus("TimeTrackingAddRs", requestID, 0, kStatusOK);
    WriteTimeEntry(out, stored);
    out.Close();
    return 0;
}

// Answers a time query: validates dates, resolves the entity filter, queries the company, trims
// the result to MaxReturned, then sets the status.
int TimeTrackingQuery(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    const std::string requestID = request.attribute("requestID").value();
    TimeEntryFilter filter;
    filter.txnIDs = Values(request, "TxnID");
    const pugi::xml_node range = request.child("TxnDateRangeFilter");
    // Absent range elements leave the dates empty.
    filter.fromDate = Value(range, "FromTxnDate");
    filter.toDate = Value(range, "ToTxnDate");
    // Each date is checked only when its element exists; the first bad one ends the request with
    // status 3020 and no records.
    for (const char* field : {"FromTxnDate", "ToTxnDate"}) {
        const std::string value = Value(range, field);
        if (range.child(field) && !IsQBDate(value)) {
            const std::string message = "There was an error when converting the date value " + Quote(value) +
                                        " in the field " + Quote(field) + ".";
            out.Status("TimeTrackingQueryRs", requestID, 3020, message);
            return 3020;
        }
    }
    const pugi::xml_node entities = request.child("EntityFilter");
    bool unknownEntity = false;
    // ListIDs pass through unchecked; only FullNames are resolved to employees.
    for (const std::string& id : Values(entities, "ListID")) filter.entityListIDs.push_back(id);
    for (const std::string& name : Values(entities, "FullName")) {
        if (auto employee = context.company.FindEmployee("", name)) filter.entityListIDs.push_back(employee->listID);
        else unknownEntity = true;
    }
    std::vector<TimeEntry> found;
    // If a FullName was unknown and nothing else gave an entity, the company is not queried and
    // the result is empty. With names "A" (known) and "Z" (unknown), the query filters by A alone.
    // With no entity filter at all, the query runs on the other filters.
    if (!unknownEntity || !filter.entityListIDs.empty()) found = context.company.TimeEntries(filter);
    // The limit applies after the query and keeps the first entries in the order TimeEntries
    // returns them.
    if (request.child("MaxReturned")) {
        const std::size_t limit = std::stoul(Value(request, "MaxReturned"));
        if (found.size() > limit) found.resize(limit);
    }

    int code = 0;
    std::string message(kStatusOK);
    // When TxnIDs are asked for, each must be among the returned entries. The first absent one
    // sets status 500, yet the entries found are still written, so an empty result here is 500,
    // not 1.
    if (!filter.txnIDs.empty()) {
        for (const std::string& id : filter.txnIDs) {
            bool present = false;
            for (const TimeEntry& t : found) present = present || t.txnID == id;
            if (!present) {
                code = 500;
                message = NotFullyCompleted(id);
                break;
            }
        }
    } else if (found.empty()) {
        code = 1;
        message = kNoMatch;
    }
    // The same element choice applies to every record.
    const ElementChoice include = Values(request, "IncludeRetElement");
    out.OpenStatus("TimeTrackingQueryRs", requestID, code, message);
    for (const TimeEntry& t : found) WriteTimeEntry(out, t, include);
    out.Close();
    return code;
}

int TxnDel(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    const std::string requestID = request.attribute("requestID").value();
    const std::string type = Value(request, "TxnDelType");
    const std::string txnID = Value(request, "TxnID");
    // Time entries are the only transactions a simulated company holds.
    if (type != "TimeTracking" || !context.company.DeleteTimeEntry(txnID)) {
        // Any other type the schema allows gets the same not-found status as an unknown TxnID.
        out.Status("TxnDelRs", requestID, 3120, "Object " + Quote(txnID) + " specified in the request cannot be found.");
        return 3120;
    }
    out.OpenStatus("TxnDelRs", requestID, 0, kStatusOK);
    out.Leaf("TxnDelType", type);
    out.Leaf("TxnID", txnID);
    // The deletion time is the current timestamp, not one kept by the company.
    out.Leaf("TimeDeleted", NowTimeStamp());
    out.Close();
    return 0;
}

// What this QuickBooks is; of its facts the simulator gives the qbXML
// versions it takes.
int HostQuery(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    out.OpenStatus("HostQueryRs", request.attribute("requestID").value(), 0, kStatusOK);
    out.Open("HostRet");
    // One SupportedQBXMLVersion per version of the company's edition, in SupportedVersions' order;
    // the two Close calls end HostRet and then the response.
    for (std::string_view version : SupportedVersions(context.company.GetEdition()))
        out.Leaf("SupportedQBXMLVersion", version);
    out.Close();
    out.Close();
    return 0;
}

}  // namespace

// Dispatches a request by its element name to its handler and returns the handler's status code. A
// name with no handler throws instead of producing a response; the names here are the six request
// rules in the schema.
int HandleRequest(pugi::xml_node request, RequestContext& context, ResponseWriter& out) {
    static constexpr struct {
        const char* name;
        int (*handler)(pugi::xml_node, RequestContext&, ResponseWriter&);
    } kHandlers[] = {
        {"EmployeeQueryRq", EmployeeQuery},       {"HostQueryRq", HostQuery},
        {"PayrollItemWageQueryRq", WageItemQuery},
        {"TimeTrackingAddRq", TimeTrackingAdd},   {"TimeTrackingQueryRq", TimeTrackingQuery},
        {"TxnDelRq", TxnDel},
    };
    for (const auto& entry : kHandlers)
        if (std::strcmp(entry.name, request.name()) == 0) return entry.handler(request, context, out);
    throw Exception(std::string("No handler for the request ") + request.name());
}

}  // namespace kvr::qbsim
