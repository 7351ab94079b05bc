// Field and index definitions of the program's own tables.
#include "tables/schemas.h"

#include <initializer_list>
#include <string_view>

namespace kvr {

namespace {

// One field of a schema: size is the text length for String fields and 0 for every other type.
struct FieldSpec {
    const char* name;
    FieldType type;
    int size;
};

// One index of a schema: fields names its key fields separated by semicolons, as in
// "Id;Earn;Date".
struct IndexSpec {
    const char* name;
    const char* fields;
    TIndexOptions options;
};

// Redefines table from nothing to the given fields and indexes and leaves it open with
// currentIndex active; each schema function below goes through here.
void Define(TMemTable& table, std::initializer_list<FieldSpec> fields, std::initializer_list<IndexSpec> indexes,
            std::string_view currentIndex) {
    // The old rows are discarded before the definitions are replaced, so no row of the old layout
    // is carried into the new one.
    table.EmptyTable();
    table.Close();
    table.MasterSource = nullptr;
    table.FieldDefs.Clear();
    for (const FieldSpec& field : fields) table.FieldDefs.Add(field.name, field.type, field.size, false);
    table.IndexDefs.Clear();
    for (const IndexSpec& index : indexes) table.IndexDefs.Add(index.name, index.fields, index.options);
    // The current index is chosen last, once the table is created, its indexes enabled and the
    // table open.
    table.CreateTable();
    table.SetEnableIndexes(true);
    table.Open();
    table.SetIndexName(currentIndex);
}

}  // namespace

// Only mode 1 takes the first branch; any other mode, not just 0, defines the second index
// instead.
void CreatePayrollTable(TMemTable& table, int mode) {
    const std::initializer_list<FieldSpec> fields = {
        {"Id", FieldType::Integer, 0},    {"Dept", FieldType::String, 6},     {"Class", FieldType::String, 6},
        {"Earn", FieldType::String, 10},  {"Rate", FieldType::Float, 0},      {"Date", FieldType::DateTime, 0},
        {"Time", FieldType::Integer, 0},  {"Hours", FieldType::Float, 0},     {"Amount", FieldType::Float, 0},
        {"Num", FieldType::String, 10},   {"RateInt", FieldType::Integer, 0}, {"Comment", FieldType::String, 30},
    };
    if (mode == 1) {
        // With ixUnique, Id, Earn and Date together form a unique key of the payroll rows.
        Define(table, fields, {{"PyIndex1", "Id;Earn;Date", ixUnique}}, "PyIndex1");
    } else {
        Define(table, fields, {{"PyIndex2", "Id;Dept;Class;Earn;Rate", 0}}, "PyIndex1");
    }
}

// Four indexes over the employee list; the first, unique on the list id, is the current one once
// the table is open.
void CreateQBEmployeeTable(TMemTable& table) {
    Define(table,
           {{"LastName", FieldType::String, 20}, {"FirstName", FieldType::String, 15},
            {"HiredDate", FieldType::DateTime, 0}, {"Addr1", FieldType::String, 41},
            {"IsActive", FieldType::Boolean, 0}, {"ID", FieldType::Integer, 0}, {"ListId", FieldType::String, 20}},
           {{"QBEmpIndex1", "ListID", ixUnique},
            {"QBEmpIndex2", "ListId;LastName;FirstName", 0},
            {"QBEmpIndex3", "ID", 0},
            {"QBEmpIndex4", "LastName;FirstName;ListId", 0}},
           "QBEmpIndex1");
}

// Wage items are unique on their list id, with a second, non-unique index on EID.
void CreateQBWageTable(TMemTable& table) {
    Define(table,
           {{"ListId", FieldType::String, 20}, {"Name", FieldType::String, 35}, {"WageType", FieldType::String, 20},
            {"IsActive", FieldType::Boolean, 0}, {"EID", FieldType::String, 4}},
           {{"QBPayIndex1", "ListID", ixUnique}, {"QBPayIndex2", "EID", 0}}, "QBPayIndex1");
}

// Field names here hold blanks; the index field lists name them as written, blanks included.
void CreateTimeSystemEmployeeTable(TMemTable& table) {
    Define(table,
           {{"Id", FieldType::Integer, 0}, {"Last Name", FieldType::String, 20}, {"First Name", FieldType::String, 15},
            {"Hire Date", FieldType::DateTime, 0}, {"ListId", FieldType::String, 20}},
           {{"EmpIDX", "Last Name;First Name;Hire Date", 0}, {"EmpIDX2", "Id", 0}}, "EmpIDX");
}

}  // namespace kvr
