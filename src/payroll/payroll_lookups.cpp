// The per-row look-ups of validation and posting.
#include "payroll/payroll_lookups.h"

#include <variant>

#include "support/collation.h"

namespace kvr {

namespace {

// A key search on the active index with one key field set to an integer;
// the found row must carry that number, since the active index may not be
// the one the key field leads (a table without the expected index).
bool FindByNumber(TMemTable& table, std::string_view field, std::int32_t number) {
    table.SetKey();
    table.FieldByName(field).SetAsInteger(number);
    return table.GotoKey() && table.FieldByName(field).AsInteger() == number;
}

bool FindByText(TMemTable& table, std::string_view field, std::string_view text) {
    table.SetKey();
    table.FieldByName(field).SetAsString(text);
    return table.GotoKey() && table.FieldByName(field).AsString() == text;
}

std::string TextOf(const TFieldValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

}  // namespace

TLookupIndexes::~TLookupIndexes() {
    if (restored_) return;
    try {
        Restore();
    } catch (...) {
        // The error that ended the pass is the one the operator must see.
    }
}

void TLookupIndexes::SwitchEmployees() {
    if (tables_.flagTMarlo) {
        SwitchTimeSystemEmployees();
    } else {
        tables_.mtQBEmp.SetIndexName("QBEmpIndex3");
    }
}

void TLookupIndexes::SwitchTimeSystemEmployees() { tables_.mtKXEmp.SetIndexName("EmpIDX2"); }

void TLookupIndexes::SwitchWageItems() { tables_.mtQBPay.SetIndexName("QBPayIndex2"); }

void TLookupIndexes::Restore() {
    restored_ = true;
    tables_.mtKXEmp.SetIndexName("EmpIDX");
    tables_.mtQBEmp.SetIndexName("QBEmpIndex1");
    tables_.mtQBPay.SetIndexName("QBPayIndex1");
}

bool FindWageItem(const PayrollTables& tables, std::string_view earn) {
    tables.mtQBPay.SetKey();
    tables.mtQBPay.FieldByName("Eid").SetAsString(earn);
    return tables.mtQBPay.GotoKey();
}

bool WageItemHasCode(const PayrollTables& tables, std::string_view earn) {
    return tables.mtQBPay.FieldByName("EID").AsString() == earn;
}

bool FindLinkedEmployee(const PayrollTables& tables, std::int32_t id) {
    if (!tables.flagTMarlo) return FindByNumber(tables.mtQBEmp, "Id", id);
    if (!FindByNumber(tables.mtKXEmp, "Id", id)) return false;
    const std::string listID = tables.mtKXEmp.FieldByName("ListId").AsString();
    return FindByText(tables.mtQBEmp, "ListId", listID);
}

std::optional<TimeSystemName> FindTimeSystemName(TMemTable& mtKXEmp, std::int32_t id) {
    if (!mtKXEmp.Active()) return std::nullopt;
    const TField& lastName = mtKXEmp.FieldByName("Last Name");
    const TField& firstName = mtKXEmp.FieldByName("First Name");
    if (SameText(mtKXEmp.IndexName(), "EmpIDX2")) {
        if (!FindByNumber(mtKXEmp, "Id", id)) return std::nullopt;
        return TimeSystemName{lastName.AsString(), firstName.AsString()};
    }
    const int idField = mtKXEmp.FieldByName("Id").Index();
    std::optional<TimeSystemName> found;
    mtKXEmp.ForEachStoredRow([&](RowStatus, const std::function<TFieldValue(int)>& value) {
        if (found) return;
        const TFieldValue number = value(idField);
        const std::int64_t* stored = std::get_if<std::int64_t>(&number);
        if (stored && *stored == id) {
            found = TimeSystemName{TextOf(value(lastName.Index())), TextOf(value(firstName.Index()))};
        }
    });
    return found;
}

}  // namespace kvr
