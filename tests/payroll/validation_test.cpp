// The payroll check: which rows fail, the lists of failures, the report, and
// the indexes and display updates around the pass.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/validation.h"
#include "payroll_fixture.h"

namespace kvr::test {
namespace {

// Runs CheckPayroll over payroll rows built in the fixture and checks four results: its return
// value, the failure lists invEmps_ (employee numbers) and invCodes_ (pay codes), the report lines
// captured in reports_, and the display calls logged in screen_. Each test fills mtPay_, and the
// QuickBooks, wage-item or time-system tables where it needs them, then runs one pass and compares
// those results with expected values. Setting tMarlo_ makes employees match through the
// time-system ListId instead of the QuickBooks ID. Table-driven tests rebuild the payroll table
// between cases, so each pass sees only that case's rows.
const TDateTime kDay = EncodeDate(2018, 3, 5);

// Collects the ID of every item in list order, so a whole list compares as one vector; an empty
// list gives an empty vector.
std::vector<std::int32_t> IDs(const TDataList& list) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Items(i).ID());
    return ids;
}

// Same as IDs but collects Name, which is the field the pay-code list uses.
std::vector<std::string> Names(const TDataList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i).Name());
    return names;
}

class ValidationTest : public PayrollFixture {};

TEST_F(ValidationTest, EmptyPayrollPassesWithoutReport) {
    // Seeds both lists with stale entries so the test can show that the pass empties them even
    // when it finds nothing.
    invEmps_.NewSortData(7, "");
    invCodes_.NewSortData(0, "OLD");
    EXPECT_TRUE(CheckPayroll(Check()));
    EXPECT_TRUE(reports_.empty());
    // The findings of the previous check are gone.
    EXPECT_EQ(invEmps_.Count(), 0);
    EXPECT_EQ(invCodes_.Count(), 0);
}

TEST_F(ValidationTest, PayrollTableThatIsNotOpenHasNoRows) {
    // A closed table counts as having no rows: the pass succeeds and writes no report instead of
    // raising an error.
    mtPay_.Close();
    EXPECT_TRUE(CheckPayroll(Check()));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ValidationTest, LinkedEmployeesWithKnownCodesPass) {
    AddCleanPayroll();
    EXPECT_TRUE(CheckPayroll(Check()));
    EXPECT_TRUE(reports_.empty());
    // A passing check makes no display call at all, not even the "Errors found" detail.
    EXPECT_EQ(screen_.log, std::vector<std::string>{});
}

TEST_F(ValidationTest, FailuresAreListedOnceEachInTheOrderFirstMetAndReported) {
    // 221 and 104 each fail on several rows, and OTX fails for three employees, but each appears
    // only once, in the order first met: 221 before 104, OTX before ot.
    AddPayRows({{221, "REG", kDay, 60},   {104, "REG", kDay, 60},  {221, "REG", kDay + 1, 60},
                {101, "OTX", kDay, 60},   {102, "OTX", kDay, 60},  {103, "OTX", kDay, 60},
                {221, "OTX", kDay + 2, 60}, {101, "ot", kDay, 60}, {104, "REG", kDay + 1, 60}});
    EXPECT_FALSE(CheckPayroll(Check()));
    EXPECT_EQ(IDs(invEmps_), (std::vector<std::int32_t>{221, 104}));
    // The employee list fills only ID and the code list only Name, so the other field stays empty
    // or zero.
    EXPECT_EQ(Names(invEmps_), (std::vector<std::string>{"", ""}));
    // Codes compare exactly: "ot" is not "OT".
    EXPECT_EQ(Names(invCodes_), (std::vector<std::string>{"OTX", "ot"}));
    EXPECT_EQ(IDs(invCodes_), (std::vector<std::int32_t>{0, 0}));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], (std::vector<std::string>{"", "Employee IDs not found:", "221,104", "", "Invalid pay Codes:",
                                                     "OTX,ot"}));
    // On failure the display gets the detail line first and the report after it.
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"detail:Errors found", "report"}));
}

TEST_F(ValidationTest, ReportHoldsOnlyTheListsThatHaveEntries) {
    const struct {
        const char* name;
        std::vector<PayRow> rows;
        std::vector<std::string> report;
    } cases[] = {
        {"ten rows of one unlinked employee", std::vector<PayRow>(10, PayRow{104, "REG", kDay, 60}),
         {"", "Employee IDs not found:", "104"}},
        {"one unknown code of five employees",
         {{101, "VAC", kDay, 60}, {102, "VAC", kDay, 60}, {103, "VAC", kDay, 60}, {101, "VAC", kDay + 1, 60},
          {102, "VAC", kDay + 1, 60}},
         {"", "Invalid pay Codes:", "VAC"}},
        {"a row failing both checks", {{300, "XX", kDay, 60}},
         {"", "Employee IDs not found:", "300", "", "Invalid pay Codes:", "XX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds an empty payroll table and clears reports_ so that earlier cases leave neither
        // rows nor reports behind.
        CreatePayrollTable(mtPay_, 0);
        AddPayRows(c.rows);
        reports_.clear();
        EXPECT_FALSE(CheckPayroll(Check()));
        ASSERT_EQ(reports_.size(), 1u);
        // A list with no entries leaves out its heading as well; the blank line goes only before a
        // list that is printed.
        EXPECT_EQ(reports_[0], c.report);
    }
}

TEST_F(ValidationTest, CodeLongerThanTheKeyPassesOnItsFirstFourCharacters) {
    // Both codes are expected to pass: "SICKX" and "SICK LEAVE" agree with a known code in their
    // first four characters.
    AddPayRows({{101, "SICKX", kDay, 60}, {101, "SICK LEAVE", kDay + 1, 60}});
    EXPECT_TRUE(CheckPayroll(Check()));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ValidationTest, TMarloLinksGoThroughTheTimeSystemListsListID) {
    tMarlo_ = true;
    // The QuickBooks "ID" links count for nothing in this mode.
    for (mtQBEmp_.First(); !mtQBEmp_.Eof(); mtQBEmp_.Next()) {
        // Zeroing every QuickBooks employee's ID means only a ListId link can make a row pass in
        // this mode.
        mtQBEmp_.Edit();
        mtQBEmp_.FieldByName("ID").SetAsInteger(0);
        mtQBEmp_.Post();
    }
    AddTimeSystemEmployee(105, "Nobody", "Known", "");
    mtKXEmp_.Append();
    mtKXEmp_.FieldByName("Id").SetAsInteger(106);
    mtKXEmp_.FieldByName("ListId").SetAsString("80000099-1111111111");
    mtKXEmp_.Post();
    const struct {
        std::int32_t id;
        bool passes;
        const char* why;
    } cases[] = {
        {101, true, "ListId of a QuickBooks employee"},
        {103, true, "inactive in QuickBooks, still linked"},
        {104, false, "empty ListId"},
        {106, false, "ListId that no QuickBooks employee has"},
        {107, false, "not in the time-system list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CreatePayrollTable(mtPay_, 0);
        AddPayRows({{c.id, "REG", kDay, 60}});
        EXPECT_EQ(CheckPayroll(Check()), c.passes);
        // A failing case lists exactly its own ID; a passing one leaves the list empty.
        EXPECT_EQ(IDs(invEmps_), c.passes ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.id});
    }
}

TEST_F(ValidationTest, RowsFindTheirLinksWhateverTheGridsShowAndTheGridsStaySo) {
    AddCleanPayroll();
    for (const bool tMarlo : {false, true}) {
        SCOPED_TRACE(tMarlo ? "TMarlo" : "normal");
        tMarlo_ = tMarlo;
        // The grid layout the operator sets up must not change how rows find their links, and the
        // pass must leave that layout exactly as it found it.
        ShowGridsAsAnOperatorMight();
        const std::vector<std::string> before = GridStates();
        EXPECT_TRUE(CheckPayroll(Check()));
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(GridStates(), before);
    }
}

TEST_F(ValidationTest, RowWithoutAnIdOrACodeMatchesNoUnlinkedEmployeeAndNoClearedItem) {
    // Linda Brown is linked to nobody, "Vacation Hourly" has lost its code.
    AddWageItem("Vacation Hourly", "");
    // The row with ID 0 fails its employee check, and the row with ID 101 fails only its code
    // check, so invEmps_ ends up holding just 0.
    AddPayRows({{0, "REG", kDay, 60}, {101, "", kDay, 60}, {0, "", kDay + 1, 60}});
    EXPECT_FALSE(CheckPayroll(Check()));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0],
              (std::vector<std::string>{"", "Employee IDs not found:", "0", "", "Invalid pay Codes:", "(blank)"}));
    // The grid marks the empty "Earn" cells.
    EXPECT_EQ(Names(invCodes_), std::vector<std::string>{""});
    EXPECT_EQ(IDs(invEmps_), std::vector<std::int32_t>{0});
}

TEST_F(ValidationTest, LinksToMoreThanOneAndRowsWithoutADateAreListedAfterTheTwoLists) {
    AddQBEmployee("Miller", "Barbara", "Barbara Miller", 102);
    AddWageItem("Salary", "SICK");
    AddWageItem("Vacation Hourly", "SICK");
    AddWageItem("Double Time (old)", "OT");
    // Appends a row with no date set, so employee 101 also lands in the no-date list that the
    // report prints last.
    mtPay_.Append();
    mtPay_.FieldByName("Id").SetAsInteger(101);
    mtPay_.FieldByName("Earn").SetAsString("REG");
    mtPay_.Post();
    // Day zero is what an empty date of the export becomes on loading.
    AddPayRows({{102, "SICK", kDay, 60},
                {300, "OT", kDay, 60},
                {102, "XX", kDay + 1, 60},
                {101, "SICK", kDay, 60},
                {103, "REG", 0, 60}});
    EXPECT_FALSE(CheckPayroll(Check()));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], (std::vector<std::string>{"",
                                                     "Employee IDs not found:",
                                                     "300",
                                                     "",
                                                     "Invalid pay Codes:",
                                                     "XX",
                                                     "",
                                                     "Employee IDs joined to more than one QuickBooks employee:",
                                                     "102",
                                                     "",
                                                     "Pay Codes given to more than one wage type:",
                                                     "SICK,OT",
                                                     "",
                                                     "Employee IDs with rows without a date:",
                                                     "101,103"}));
    // Every failing number and code is marked in the grid.
    EXPECT_EQ(IDs(invEmps_), (std::vector<std::int32_t>{102, 300}));
    // Employees and codes that fail any check, including the links to more than one record, go
    // into the grid lists in the order first met: 102 and SICK come from the first added row,
    // ahead of 300, OT and XX.
    EXPECT_EQ(Names(invCodes_), (std::vector<std::string>{"SICK", "OT", "XX"}));
}

TEST_F(ValidationTest, TMarloEmployeeWhoseIdCarriesTwoQuickBooksEmployeesIsJoinedTwice) {
    tMarlo_ = true;
    AddTimeSystemEmployee(102, "Davis", "Mike", "Barbara Miller");
    AddTimeSystemEmployee(101, "Williams", "Bob", "Robert Williams");
    AddQBEmployee("Miller", "Barbara", "Barbara Miller", 0);
    AddPayRows({{102, "REG", kDay, 60}, {101, "REG", kDay, 60}});
    // Employee 101 passes; only 102, whose time-system entry carries a name that a second
    // QuickBooks employee also has, is reported as joined twice.
    EXPECT_FALSE(CheckPayroll(Check()));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0],
              (std::vector<std::string>{"", "Employee IDs joined to more than one QuickBooks employee:", "102"}));
}

TEST_F(ValidationTest, ErrorInsideThePassReachesTheCallerWithNoReport) {
    tMarlo_ = true;
    // With the time-system table closed, the first TMarlo lookup throws out of the pass.
    mtKXEmp_.Close();
    AddPayRows({{101, "REG", kDay, 60}});
    try {
        CheckPayroll(Check());
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "mtKXEmp: Cannot perform this operation on a closed dataset");
    }
    EXPECT_TRUE(reports_.empty());
    // The payroll table's controls must be enabled again even when the pass ends with an
    // exception.
    EXPECT_FALSE(mtPay_.ControlsDisabled());
}

TEST_F(ValidationTest, PassMovesNoGridAndTellsNoView) {
    AddCleanPayroll();
    // Moves off the first record and adds the listeners afterwards, so the test counts only what
    // the pass itself does.
    mtPay_.Next();
    std::vector<TableChange::Kind> changes;
    for (TMemTable* table : {&mtPay_, &mtQBEmp_, &mtQBPay_, &mtKXEmp_}) {
        table->AddChangeListener([&](const TableChange& change) { changes.push_back(change.kind); });
    }
    EXPECT_TRUE(CheckPayroll(Check()));
    EXPECT_TRUE(changes.empty());
    // The current record stays where it was, and the display is pumped exactly once.
    EXPECT_EQ(mtPay_.RecNo(), 1);
    EXPECT_EQ(screen_.pumps, 1);
}

TEST_F(ValidationTest, PendingEditIsStoredAndChecked) {
    AddCleanPayroll();
    mtPay_.Edit();
    mtPay_.FieldByName("Id").SetAsInteger(555);
    EXPECT_FALSE(CheckPayroll(Check()));
    // An edit still pending when the pass starts is posted first, so the check sees the edited ID
    // 555.
    EXPECT_EQ(mtPay_.State(), TDataSetState::Browse);
    EXPECT_EQ(IDs(invEmps_), std::vector<std::int32_t>{555});
}

TEST_F(ValidationTest, ValidatePayrollReportsItsOperation) {
    AddPayRows({{104, "REG", kDay, 60}});
    // ValidatePayroll wraps the check between an operation line and a closing progress line.
    ValidatePayroll(Check());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Validate Payroll", "detail:Errors found", "report",
                                                     "progress:Complete"}));
}

}  // namespace
}  // namespace kvr::test
