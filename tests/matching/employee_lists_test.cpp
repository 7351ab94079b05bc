// The employee lists: filter and count, yellow rows, title sorts, and
// opening the time-system employee list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matching/employee_lists.h"
#include "matching/matching_fixture.h"
#include "support/ini_file.h"
#include "tables/load_memory_table.h"
#include "tables/table_fixture.h"
#include "tables/util_table.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Checks the QuickBooks and time-system employee grids, and the opening of a time-system employee
// file, against real memory tables. QBEmployeeViewTest hooks the needing-join filter onto one
// fresh table for each test. The tests then expect cbRefClick to switch that filter and return the
// count text, the cell-colour routine to report yellow, and the title-click handlers to re-sort.
// OpenEmployeeFileTest builds an EmployeeLists over a temporary folder, a real configuration file
// and a recording Screen. Its callbacks append tagged entries to view_, so each test can compare
// what the view was told, and in what order, as one vector.
const TDateTime kHired = EncodeDate(2015, 6, 1);

class QBEmployeeViewTest : public testing::Test {
protected:
    // The hook is attached before any test fills the table, so every later cbRefClick call finds
    // it in place.
    QBEmployeeViewTest() { HookQBEmployeeFilter(mtQBEmp_); }

    TMemTable mtQBEmp_{"mtQBEmp"};
};

TEST_F(QBEmployeeViewTest, TheBoxShowsOnlyEmployeesNeedingToBeJoinedAndCountsThem) {
    std::vector<QBRow> rows;
    for (int i = 0; i < 10; ++i) {
        // Three need joining: 2 with "ID" 0, 5 with "ID" empty, 7 with 0.
        std::optional<int> id = 100 + i;
        // Rows 2 and 7 get ID 0 and row 5 gets a null ID; every other row keeps an ID from 100 to
        // 109.
        if (i == 2 || i == 7) id = 0;
        if (i == 5) id = std::nullopt;
        rows.push_back({"L" + std::to_string(i), "Last" + std::to_string(i), "First", kHired, id});
    }
    FillQBEmployees(mtQBEmp_, rows);

    // Turning the filter on leaves L2, L5 and L7 in table order, so an ID of 0 and a missing ID
    // both count as needing a join.
    EXPECT_EQ(cbRefClick(mtQBEmp_, true), "3 Employees");
    EXPECT_EQ(Column(mtQBEmp_, "ListID"), (std::vector<std::string>{"L2", "L5", "L7"}));
    // Passing false lifts the filter, and the count goes back to all ten rows.
    EXPECT_EQ(cbRefClick(mtQBEmp_, false), "10 Employees");
    EXPECT_EQ(Column(mtQBEmp_, "ListID").size(), 10u);
}

TEST_F(QBEmployeeViewTest, CountsOfTablesNeverOpened) {
    // On a table never opened, turning the filter on still reports "0 Employees" but leaves
    // Filtered false, and the time-system count text is empty rather than a zero count.
    EXPECT_EQ(cbRefClick(mtQBEmp_, true), "0 Employees");
    EXPECT_FALSE(mtQBEmp_.Filtered());
    EXPECT_EQ(EmployeeCountText(mtQBEmp_), "0 Employees");
    EXPECT_EQ(TimeSystemCountText(mtQBEmp_), "");
}

TEST_F(QBEmployeeViewTest, UnlinkedRowsAreYellowExceptInHighlightedCells) {
    // Checked once, so that the boolean returned by the cell-colour routine can stand for yellow
    // in the cases below.
    EXPECT_EQ(clYellow, (TColor{255, 255, 0}));
    struct Case {
        std::optional<int> id;
        bool highlight;
        bool yellow;
    };
    // Only an ID of 0 or none makes the row yellow, and a negative ID counts as linked; a
    // highlighted cell is never yellow, whatever the ID.
    for (const Case& c : std::vector<Case>{
             {0, false, true},
             {std::nullopt, false, true},
             {1001, false, false},
             {-4, false, false},
             {0, true, false},
             {std::nullopt, true, false},
         }) {
        SCOPED_TRACE("ID " + (c.id ? std::to_string(*c.id) : std::string("empty")) +
                     (c.highlight ? ", highlighted" : ""));
        // Each case refills the table with a single row, so the colour is judged on that row
        // alone.
        FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kHired, c.id}});
        EXPECT_EQ(wwDBGrid2CalcCellColors(mtQBEmp_, c.highlight), c.yellow);
    }
}

TEST_F(QBEmployeeViewTest, ATableWithoutAnIdFieldShowsEveryRowAsUnlinked) {
    // With only LastName defined there is no ID field. The row is still expected to be yellow and
    // to pass the needing-join filter, just as an empty ID would.
    DefineTable(mtQBEmp_, {{"LastName", FieldType::String, 20}});
    AddRow(mtQBEmp_, {"Smith"});
    EXPECT_TRUE(wwDBGrid2CalcCellColors(mtQBEmp_, false));
    EXPECT_EQ(cbRefClick(mtQBEmp_, true), "1 Employees");
}

TEST_F(QBEmployeeViewTest, ATitleClickSortsByThatFieldAloneUntilANamedIndexIsSelected) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Baker", "Zoe", kHired, 0},
                               {"L2", "Adams", "Yann", kHired, 0},
                               {"L3", "Clark", "Xavier", kHired, 0}});
    // A title click sorts by that one field without selecting a named index, so IndexName stays
    // empty.
    wwDBGrid2TitleButtonClick(mtQBEmp_, "LastName");
    EXPECT_EQ(Column(mtQBEmp_, "LastName"), (std::vector<std::string>{"Adams", "Baker", "Clark"}));
    EXPECT_EQ(mtQBEmp_.IndexName(), "");

    // A second click replaces the first sort: first names come back Xavier, Yann, Zoe, which
    // follows the rows L3, L2, L1 and not the last-name order.
    wwDBGrid2TitleButtonClick(mtQBEmp_, "FirstName");
    EXPECT_EQ(Column(mtQBEmp_, "FirstName"), (std::vector<std::string>{"Xavier", "Yann", "Zoe"}));

    // Selecting a named index overrides the title sort; QBEmpIndex1 returns the rows in ListID
    // order L1, L2, L3.
    mtQBEmp_.SetIndexName("QBEmpIndex1");
    EXPECT_EQ(Column(mtQBEmp_, "ListID"), (std::vector<std::string>{"L1", "L2", "L3"}));
}

TEST(TimeSystemView, ATitleClickSortsTheLowerList) {
    TMemTable mtKXEmp("mtKXEmp");
    // The hire dates are 2020, 2010 and 2015, so sorting by Hire Date gives Ids 2, 3, 1.
    FillTimeSystemList(mtKXEmp, {{1, "Adams", "Ann", EncodeDate(2020, 1, 1), ""},
                                 {2, "Baker", "Bob", EncodeDate(2010, 1, 1), ""},
                                 {3, "Clark", "Cy", EncodeDate(2015, 1, 1), ""}});
    wwDBGrid3TitleButtonClick(mtKXEmp, "Hire Date");
    EXPECT_EQ(Column(mtKXEmp, "Id"), (std::vector<std::string>{"2", "3", "1"}));
}

TEST(TimeSystemView, ATitleClickOnAClosedListChangesNothing) {
    TMemTable mtKXEmp("mtKXEmp");
    // On a table never opened, the click must neither open nor define it.
    wwDBGrid3TitleButtonClick(mtKXEmp, "Hire Date");
    EXPECT_FALSE(mtKXEmp.Active());
}

// "Open Employee file" over a real loading routine and configuration file in
// a temporary folder; the view's controls are recorded.
class OpenEmployeeFileTest : public testing::Test {
protected:
    // A time-system list file in the table file format the list is read with.
    std::string WriteList(const std::string& name, const std::vector<KXRow>& rows) {
        TMemTable list;
        FillTimeSystemList(list, rows);
        // DefaultFormat is set before SaveToFile so that the file is written as CSV.
        list.DefaultFormat = TableFormat::Csv;
        const std::string path = dir_.File(name);
        list.SaveToFile(path);
        return path;
    }

    // An empty file, which the loading routine refuses; the next box must
    // be its message.
    std::string WriteUnreadableList() {
        // The box is queued before the file is written, and the Error kind must match as well as
        // the text; AllBoxesShown later confirms that it appeared.
        screen_.ExpectBox("LoadMemoryTable:Couldnt determine field count for load.", TMessageKind::Error);
        return dir_.Write("empty.bin", "");
    }

    void Open(std::optional<std::string> choice) {
        // Stored before the click because the dialog callback in lists_ returns choice_ when it is
        // asked; nullopt plays a cancelled dialog.
        choice_ = std::move(choice);
        OpenEmployeefile1Click(lists_);
    }

    // The "(none)" default lets a test tell an unwritten key apart from a recorded path.
    std::string RecordedPath() const { return ini_.ReadString("Quick Books", "KX Employees", "(none)"); }

    TempDir dir_;
    TIniFile ini_{dir_.File("KVRTime.cfg")};
    Screen screen_;
    TMemTable mtKXEmp_{"mtKXEmp"};
    TMemTable mtDummy_{"mtDummy"};
    // Table-utility errors go to the same Screen as message boxes, so they land in the same log.
    TU_Table utilTable_{[this](const std::string& text) { screen_.ShowError(text); }};
    // Passed to lists_ by reference; the link-buttons callback reads it when it is called, so the
    // log shows its value after loading.
    bool fKXEmpLoaded_ = false;
    std::optional<std::string> choice_;
    std::vector<std::string> filters_;
    std::vector<std::string> view_;  // what the view was told, in order

    // Declared after every member it refers to, because members are built in declaration order;
    // moving it higher would hand it unbuilt objects.
    EmployeeLists lists_{
        screen_,
        mtKXEmp_,
        &ini_,
        fKXEmpLoaded_,
        [this](std::string_view filter) {
            // Records each filter string the open routine asks for, so a test can check the dialog
            // filter.
            filters_.emplace_back(filter);
            return choice_;
        },
        [this](const std::string& file, TMemTable& target, TableFormat format) {
            // Loading goes through the real LoadMemoryTable, with mtDummy_ and utilTable_ as its
            // working tables; a load error reaches the Screen as an error box.
            return LoadMemoryTable(file, target,
                                   TableLoader{mtDummy_, utilTable_,
                                               [this](const std::string& text) { screen_.ShowError(text); },
                                               [] {}, 10},
                                   format);
        },
        [this](const std::string& count) { view_.push_back("lbCount2:" + count); },
        [this] { view_.push_back("Employees page"); },
        [this] { view_.push_back("link buttons:" + std::string(fKXEmpLoaded_ ? "loaded" : "not loaded")); },
    };
};

TEST_F(OpenEmployeeFileTest, LoadsTheChosenListAndRecordsItsPath) {
    const std::string path = WriteList("list.bin", {{2, "Baker", "Bob", kHired, ""}, {1, "Adams", "Ann", kHired, ""}});
    // The rows are written as Baker then Adams and come back as Adams, Baker, because the loaded
    // list is put under EmpIDX.
    Open(path);

    EXPECT_EQ(filters_, (std::vector<std::string>{"Employee File|*.bin"}));
    EXPECT_EQ(Column(mtKXEmp_, "Last Name"), (std::vector<std::string>{"Adams", "Baker"}));
    EXPECT_EQ(mtKXEmp_.IndexName(), "EmpIDX");
    EXPECT_TRUE(fKXEmpLoaded_);
    EXPECT_EQ(RecordedPath(), path);
    // The count text is "2 Employees", and the buttons are refreshed only after the page switch,
    // when the flag is already true.
    EXPECT_EQ(view_, (std::vector<std::string>{"lbCount2:2 Employees", "Employees page", "link buttons:loaded"}));
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Load Employee File", "progress:Complete"}));
}

TEST_F(OpenEmployeeFileTest, AListWithoutRowsLeavesNothingToLink) {
    Open(WriteList("full.bin", {{1, "Adams", "Ann", kHired, ""}}));
    view_.clear();
    // After a list with rows, a list with none sets the count label to an empty string instead of
    // "0 Employees" and clears the loaded flag.
    Open(WriteList("empty.bin", {}));

    EXPECT_FALSE(fKXEmpLoaded_);
    EXPECT_EQ(view_, (std::vector<std::string>{"lbCount2:", "Employees page", "link buttons:not loaded"}));
}

TEST_F(OpenEmployeeFileTest, CancellingTheDialogStopsAfterTheOperationText) {
    // A cancelled dialog stops right after the operation text: no progress entry, no view call and
    // no recorded path.
    Open(std::nullopt);
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Load Employee File"}));
    EXPECT_TRUE(view_.empty());
    EXPECT_EQ(RecordedPath(), "(none)");
}

TEST_F(OpenEmployeeFileTest, AMissingFileWithNoListLoadedChangesAndReportsNothing) {
    // With nothing loaded, a path that does not exist produces no box, leaves the table closed and
    // records nothing.
    Open(dir_.File("missing.bin"));
    EXPECT_FALSE(mtKXEmp_.Active());
    EXPECT_FALSE(fKXEmpLoaded_);
    EXPECT_TRUE(view_.empty());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Load Employee File"}));
    EXPECT_EQ(RecordedPath(), "(none)");
}

TEST_F(OpenEmployeeFileTest, AMissingFileKeepsTheLoadedList) {
    const std::string path = WriteList("list.bin", {{1, "Adams", "Ann", kHired, ""}});
    Open(path);
    view_.clear();
    screen_.log.clear();
    // With a list already loaded, a missing file keeps that list, its flag and its path. The page
    // switch and button refresh still happen, but no count is sent.
    Open(dir_.File("missing.bin"));

    EXPECT_EQ(Column(mtKXEmp_, "Id"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(fKXEmpLoaded_);
    EXPECT_EQ(RecordedPath(), path);
    EXPECT_EQ(view_, (std::vector<std::string>{"Employees page", "link buttons:loaded"}));
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Load Employee File", "progress:Complete"}));
}

TEST_F(OpenEmployeeFileTest, AnUnreadableFileWithNoListLoadedShowsOnlyTheLoadError) {
    const std::string path = WriteUnreadableList();
    // The only box expected is the loader's own error; the table stays closed and the view is
    // never told anything.
    Open(path);

    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_FALSE(mtKXEmp_.Active());
    EXPECT_TRUE(view_.empty());
    // rfind from position 0 returns 0 only when the last entry starts with the loader's box
    // prefix.
    EXPECT_EQ(screen_.log.back().rfind("box:LoadMemoryTable:", 0), 0u);
    EXPECT_EQ(RecordedPath(), "(none)") << "a list that did not load is not the one to reload";
}

TEST_F(OpenEmployeeFileTest, AnUnreadableFileKeepsTheLoadedList) {
    const std::string loaded = WriteList("list.bin", {{1, "Adams", "Ann", kHired, ""}});
    Open(loaded);
    // The unreadable file is opened over a loaded list; that list, its flag and its recorded path
    // must survive, and the run still ends with progress:Complete.
    Open(WriteUnreadableList());

    EXPECT_EQ(Column(mtKXEmp_, "Id"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(fKXEmpLoaded_);
    EXPECT_EQ(RecordedPath(), loaded);
    EXPECT_EQ(screen_.log.back(), "progress:Complete");
}

}  // namespace
}  // namespace kvr::test
