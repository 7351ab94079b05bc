// Shared pieces of the matching tests: a screen that records the status
// texts and answers the message boxes a test scripts, and builders of the
// two employee tables as the program defines and loads them.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/datetime.h"
#include "support/operator_interface.h"
#include "tables/memtable.h"
#include "tables/schemas.h"

namespace kvr::test {

// Records status texts and boxes in one log, in order: "operation:<text>",
// "progress:<text>", "detail:<text>", "box:<text>". A box no test scripted,
// and any error display, fails the test.
class Screen final : public IStatusReport, public IMessageBoxes {
public:
    void ShowOperation(const std::string& text) override { log.push_back("operation:" + text); }
    void ShowProgress(const std::string& text) override { log.push_back("progress:" + text); }
    void ShowDetail(const std::string& text) override { log.push_back("detail:" + text); }
    void ProcessMessages() override {}
    void ShowRowProgress(int row, int rows) override { lastRowProgress = {row, rows}; }

    // The next box must have this text and kind; it is answered yes or not.
    void ExpectBox(std::string text, TMessageKind kind, bool yes = false) {
        scripted_.push_back({std::move(text), kind, yes});
    }
    bool MessageBox(const std::string& text, TMessageKind kind) override {
        log.push_back("box:" + text);
        if (scripted_.empty()) {
            ADD_FAILURE() << "unexpected message box: " << text;
            return false;
        }
        const Scripted next = scripted_.front();
        scripted_.pop_front();
        EXPECT_EQ(text, next.text);
        EXPECT_EQ(kind, next.kind) << text;
        return next.yes;
    }
    void ShowException(const std::string& text) override { ADD_FAILURE() << "unexpected error display: " << text; }

    bool AllBoxesShown() const { return scripted_.empty(); }

    std::vector<std::string> log;
    std::pair<int, int> lastRowProgress{-1, -1};

private:
    struct Scripted {
        std::string text;
        TMessageKind kind;
        bool yes;
    };
    std::deque<Scripted> scripted_;
};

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
