// Shared pieces of the matching tests: the recording screen, and builders of
// the two employee tables as the program defines and loads them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/datetime.h"
#include "tables/memtable.h"
#include "tables/schemas.h"
#include "test_support/recording_screen.h"

namespace kvr::test {

// The name the matching tests know the recording screen by.
using Screen = RecordingScreen;

// One QuickBooks employee row; id nothing leaves "ID" empty.
struct QBRow {
    std::string listID;
    std::string lastName;
    std::string firstName;
    TDateTime hired;
    std::optional<int> id;
};

inline void AddQBEmployee(TMemTable& mtQBEmp, const QBRow& row) {
    mtQBEmp.Append();
    mtQBEmp.FieldByName("ListID").SetAsString(row.listID);
    mtQBEmp.FieldByName("LastName").SetAsString(row.lastName);
    mtQBEmp.FieldByName("FirstName").SetAsString(row.firstName);
    mtQBEmp.FieldByName("HiredDate").SetAsDateTime(row.hired);
    if (row.id) mtQBEmp.FieldByName("ID").SetAsInteger(*row.id);
    mtQBEmp.Post();
}

// The program's QuickBooks employee table holding rows, on its first row.
inline void FillQBEmployees(TMemTable& mtQBEmp, const std::vector<QBRow>& rows) {
    CreateQBEmployeeTable(mtQBEmp);
    for (const QBRow& row : rows) AddQBEmployee(mtQBEmp, row);
    mtQBEmp.First();
}

struct KXRow {
    int id;
    std::string lastName;
    std::string firstName;
    TDateTime hired;
    std::string listID;
};

// The time-system employee list as the time-and-attendance system exports
// it: "EmpIDX" on names and hire date (first, so current after a load) and
// "EmpIDX2" on "Id".
inline void DefineTimeSystemList(TMemTable& mtKXEmp, TIndexOptions nameIndexOptions = 0) {
    mtKXEmp.Close();
    mtKXEmp.FieldDefs.Clear();
    mtKXEmp.FieldDefs.Add("Id", FieldType::Integer);
    mtKXEmp.FieldDefs.Add("Last Name", FieldType::String, 20);
    mtKXEmp.FieldDefs.Add("First Name", FieldType::String, 15);
    mtKXEmp.FieldDefs.Add("Hire Date", FieldType::DateTime);
    mtKXEmp.FieldDefs.Add("ListId", FieldType::String, 20);
    mtKXEmp.IndexDefs.Clear();
    mtKXEmp.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date", nameIndexOptions);
    mtKXEmp.IndexDefs.Add("EmpIDX2", "Id");
    mtKXEmp.Open();
    mtKXEmp.SetIndexName("EmpIDX");
}

inline void AddTimeSystemEmployee(TMemTable& mtKXEmp, const KXRow& row) {
    mtKXEmp.Append();
    mtKXEmp.FieldByName("Id").SetAsInteger(row.id);
    mtKXEmp.FieldByName("Last Name").SetAsString(row.lastName);
    mtKXEmp.FieldByName("First Name").SetAsString(row.firstName);
    mtKXEmp.FieldByName("Hire Date").SetAsDateTime(row.hired);
    mtKXEmp.FieldByName("ListId").SetAsString(row.listID);
    mtKXEmp.Post();
}

// Redefines the indexes of a table without rows and selects the first one.
inline void ChangeIndexes(TMemTable& table, const std::function<void(TIndexDefs&)>& change) {
    table.Close();
    change(table.IndexDefs);
    table.Open();
    table.SetIndexName(table.IndexDefs[0].Name);
}

inline void FillTimeSystemList(TMemTable& mtKXEmp, const std::vector<KXRow>& rows) {
    DefineTimeSystemList(mtKXEmp);
    for (const KXRow& row : rows) AddTimeSystemEmployee(mtKXEmp, row);
    mtKXEmp.First();
}

}  // namespace kvr::test
