// Link, Unlink, Auto Link and the TMarlo links on the time-system side, over
// real memory tables defined as the program defines and loads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/employee_lists.h"
#include "matching/linking.h"
#include "matching/matching_fixture.h"
#include "tables/table_fixture.h"

namespace kvr::test {
namespace {

// Exercises EmployeeLinking's Link, Unlink, Auto Link and start-up relink on a QuickBooks employee
// table and a time-system list built by the shared fixtures. AfterPost handlers count the rows
// stored on each side, a scroll follower on the QuickBooks table counts link-button runs, and a
// callback records busy flags. Each test resets these counts and then checks how much was stored
// and when. Links() and TimeSystemListIds() read both tables in a fixed index order, so
// expectations do not depend on where the code under test leaves the cursor. Linking(true) selects
// the TMarlo variant, which also writes ListId onto the time-system rows.
const TDateTime kMay = EncodeDate(2012, 5, 14);
const TDateTime kJune = EncodeDate(2019, 6, 3);

// The names are given last name first, e.g. "Smith John", unlike the unjoin question, which says
// "John Smith".
std::string Refusal(const std::string& timeSystem, const std::string& quickBooks) {
    return "Cannot link KXP employee \"" + timeSystem + "\" to QB employee \"" + quickBooks + "\". Id is used. \"";
}

class LinkingTest : public testing::Test {
protected:
    LinkingTest() {
        HookQBEmployeeFilter(mtQBEmp_);
        // Counters start counting at construction, so tests zero them after filling to count only
        // the posts made by the call under test.
        mtQBEmp_.AfterPost.Add([this](TMemTable&) { ++qbPosts_; });
        mtKXEmp_.AfterPost.Add([this](TMemTable&) { ++kxPosts_; });
    }

    EmployeeLinking Linking(bool tmarlo = false) {
        // A new EmployeeLinking is built for each call; screen_ fills both of the first two
        // parameters, and linkButtons_ is the follower whose runs are counted.
        return EmployeeLinking{screen_,    screen_, mtQBEmp_, mtKXEmp_, tmarlo, &linkButtons_,
                               [this](bool busy) { busy_.push_back(busy); }};
    }

    // QuickBooks employees whose "ID" may be made unique, as a cache file
    // from elsewhere could define it.
    void FillQBEmployeesWithUniqueIds(const std::vector<QBRow>& rows) {
        CreateQBEmployeeTable(mtQBEmp_);
        // With QBEmpIndex3 unique, the refusal test expects the post that gives L1 the ID 1001
        // already held by L2 to fail.
        ChangeIndexes(mtQBEmp_, [](TIndexDefs& defs) { defs[defs.IndexOf("QBEmpIndex3")].Options = ixUnique; });
        for (const QBRow& row : rows) AddQBEmployee(mtQBEmp_, row);
        // The cursor goes back to the first row, so Link acts on L1 unless the test moves it.
        mtQBEmp_.First();
    }

    // A time-system list without "ListId", onto which no link can be written.
    void FillTimeSystemListWithoutListIds(const std::vector<KXRow>& rows) {
        // EmpIDX keeps the name and hire-date key, so matching still finds rows; only writing the
        // link onto them fails.
        DefineTable(mtKXEmp_,
                    {{"Id", FieldType::Integer},
                     {"Last Name", FieldType::String, 20},
                     {"First Name", FieldType::String, 15},
                     {"Hire Date", FieldType::DateTime}},
                    {{"EmpIDX", "Last Name;First Name;Hire Date"}});
        for (const KXRow& row : rows) {
            // AddRow takes strings in field order, so the Id and the hire date are formatted
            // first.
            AddRow(mtKXEmp_, {std::to_string(row.id), row.lastName, row.firstName, FormatDateTime(row.hired)});
        }
    }

    // "ListID=ID" of every QuickBooks employee, filtered or not, by ListID.
    std::vector<std::string> Links() {
        // The filter is lifted so that hidden employees are listed too, then restored so tests can
        // still check Filtered; the index is left on QBEmpIndex1.
        const bool filtered = mtQBEmp_.Filtered();
        mtQBEmp_.SetFiltered(false);
        mtQBEmp_.SetIndexName("QBEmpIndex1");
        std::vector<std::string> links;
        for (mtQBEmp_.First(); !mtQBEmp_.Eof(); mtQBEmp_.Next()) {
            links.push_back(mtQBEmp_.FieldByName("ListID").AsString() + "=" + mtQBEmp_.FieldByName("ID").AsString());
        }
        mtQBEmp_.SetFiltered(filtered);
        return links;
    }

    // "Id:ListId" of every time-system employee, by Id.
    std::vector<std::string> TimeSystemListIds() {
        // EmpIDX2 gives the Id order and is left selected, so call this only after the code under
        // test has finished.
        mtKXEmp_.SetIndexName("EmpIDX2");
        std::vector<std::string> ids;
        for (mtKXEmp_.First(); !mtKXEmp_.Eof(); mtKXEmp_.Next()) {
            ids.push_back(mtKXEmp_.FieldByName("Id").AsString() + ":" + mtKXEmp_.FieldByName("ListId").AsString());
        }
        return ids;
    }

    void GoToQBEmployee(const std::string& listID) {
        for (mtQBEmp_.First(); !mtQBEmp_.Eof(); mtQBEmp_.Next()) {
            // Returning leaves the cursor on the match, which is the row Link and Unlink act on.
            if (mtQBEmp_.FieldByName("ListID").AsString() == listID) return;
        }
        // FAIL returns from this helper only, so the test goes on with the cursor at Eof.
        FAIL() << "no QuickBooks employee " << listID;
    }

    void GoToTimeSystemEmployee(int id) {
        for (mtKXEmp_.First(); !mtKXEmp_.Eof(); mtKXEmp_.Next()) {
            if (mtKXEmp_.FieldByName("Id").AsInteger() == id) return;
        }
        FAIL() << "no time-system employee " << id;
    }

    // Both tables back on their first row, under the indexes linking selects.
    void ExpectBothOnTheirFirstRow() {
        EXPECT_EQ(mtQBEmp_.IndexName(), "QBEmpIndex1");
        EXPECT_EQ(mtKXEmp_.IndexName(), "EmpIDX");
        EXPECT_EQ(mtQBEmp_.RecNo(), 0);
        EXPECT_EQ(mtKXEmp_.RecNo(), 0);
        // Also checks that no range is left on the time-system list after a lookup or a TMarlo
        // write.
        EXPECT_FALSE(mtKXEmp_.RangeApplied());
    }

    Screen screen_;
    TMemTable mtQBEmp_{"mtQBEmp"};
    TMemTable mtKXEmp_{"mtKXEmp"};
    int qbPosts_ = 0;
    int kxPosts_ = 0;
    int linkButtonRuns_ = 0;
    // Counts runs of the follower's callback on the QuickBooks table; Auto Link is expected to run
    // it once at its end.
    TScrollFollower linkButtons_{mtQBEmp_, [this] { ++linkButtonRuns_; }};
    std::vector<bool> busy_;
};

// ---- Link

TEST_F(LinkingTest, LinkGivesTheCurrentQBEmployeeTheCurrentIdReplacingAnyLinkWithoutAsking) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}, {"L2", "Jones", "Mary", kJune, 1002}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}, {1002, "Jones", "Mary", kJune, ""}});
    GoToQBEmployee("L2");
    GoToTimeSystemEmployee(1001);
    qbPosts_ = kxPosts_ = 0;
    // L2 already holds 1002; linking it to 1001 overwrites it with no confirmation box (the log
    // stays empty), posts once, and leaves the ListIds empty.
    ToolButton1Click(Linking());

    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0", "L2=1001"}));
    EXPECT_EQ(qbPosts_, 1);
    EXPECT_EQ(kxPosts_, 0) << "the standard variant leaves the time-system list alone";
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1001:", "1002:"}));
    EXPECT_TRUE(screen_.log.empty());
}

TEST_F(LinkingTest, LinkSelectsTheNameIndexOfTheTimeSystemList) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}});
    // The lower grid is first sorted by Id, to show that Link switches it back to EmpIDX before
    // matching.
    wwDBGrid3TitleButtonClick(mtKXEmp_, "Id");
    ToolButton1Click(Linking());
    EXPECT_EQ(mtKXEmp_.IndexName(), "EmpIDX");
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1001"}));
}

TEST_F(LinkingTest, LinkWithoutACurrentEmployeeOnEitherSideDoesNothing) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}});
    ToolButton1Click(Linking());  // time-system list never loaded
    DefineTimeSystemList(mtKXEmp_);
    ToolButton1Click(Linking());  // loaded without rows
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0"}));

    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}});
    // The time-system side now has a row but the QuickBooks table is recreated empty, and Link
    // must not append a row.
    CreateQBEmployeeTable(mtQBEmp_);
    qbPosts_ = 0;
    ToolButton1Click(Linking());
    EXPECT_EQ(mtQBEmp_.RecordCount(), 0) << "no QuickBooks employee is made up";
    EXPECT_EQ(qbPosts_, 0);
}

TEST_F(LinkingTest, ALinkTheTableRefusesIsCancelledAndShown) {
    FillQBEmployeesWithUniqueIds({{"L1", "Smith", "John", kMay, 0}, {"L2", "Brown", "Ann", kMay, 1001}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}});
    GoToQBEmployee("L1");
    screen_.ExpectBox("Cannot link KXP employee \"Smith John\" to QB employee \"Smith John\". Id is used. \"",
                      TMessageKind::Plain);
    // L2 already holds 1001 under a unique index, so the post for L1 fails. The refusal box is
    // expected, the edit is cancelled back to Browse, and both IDs stay unchanged.
    ToolButton1Click(Linking());

    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(mtQBEmp_.State(), TDataSetState::Browse);
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0", "L2=1001"}));
}

// ---- Unlink

TEST_F(LinkingTest, UnlinkAnsweredNoChangesNothing) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1001}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}});
    qbPosts_ = 0;
    // Answering false to the confirmation leaves the ID as it was and posts nothing.
    screen_.ExpectBox("Are you sure you want to unjoin John Smith", TMessageKind::Confirmation, false);
    ToolButton4Click(Linking());

    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1001"}));
    EXPECT_EQ(qbPosts_, 0);
}

TEST_F(LinkingTest, UnlinkAnsweredYesLeavesTheEmployeeNeedingToBeJoined) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1001}, {"L2", "Jones", "Mary", kJune, 1002}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""}});
    kxPosts_ = 0;
    screen_.ExpectBox("Are you sure you want to unjoin John Smith", TMessageKind::Confirmation, true);
    // Answering true sets the ID to 0, which puts L1 back under the needing-join filter: the count
    // is 1, because L2 at 1002 stays linked.
    ToolButton4Click(Linking());

    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0", "L2=1002"}));
    EXPECT_EQ(cbRefClick(mtQBEmp_, true), "1 Employees");
    EXPECT_EQ(kxPosts_, 0);
}

// ---- the TMarlo variant

TEST_F(LinkingTest, TMarloLinkWritesTheListIdToEveryNamesakeOfTheSameHireDateAndUnlinkEmptiesThem) {
    FillQBEmployees(mtQBEmp_, {{"L9", "Smith", "John", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, ""},
                                  {2, "Smith", "John", kMay, ""},
                                  {3, "Smith", "John", kJune, ""},
                                  {4, "Jones", "Mary", kMay, ""}});
    GoToTimeSystemEmployee(1);
    // The current time-system row is Id 1, so L9 takes ID 1. ListId L9 goes onto Ids 1 and 2,
    // which share the names and hire date, but not onto Id 3 (June) or Id 4 (another name).
    ToolButton1Click(Linking(true));

    EXPECT_EQ(Links(), (std::vector<std::string>{"L9=1"}));
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1:L9", "2:L9", "3:", "4:"}));
    EXPECT_FALSE(mtKXEmp_.RangeApplied());

    screen_.ExpectBox("Are you sure you want to unjoin John Smith", TMessageKind::Confirmation, true);
    // Unlink resets the ID to 0 and empties ListId on the same namesakes, again leaving no range
    // applied.
    ToolButton4Click(Linking(true));
    EXPECT_EQ(Links(), (std::vector<std::string>{"L9=0"}));
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1:", "2:", "3:", "4:"}));
    EXPECT_FALSE(mtKXEmp_.RangeApplied());
}

TEST_F(LinkingTest, TMarloLinkThatCannotBeWrittenOntoTheTimeSystemSideIsShownAndStaysStored) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}});
    FillTimeSystemListWithoutListIds({{1001, "Smith", "John", kMay, ""}});
    screen_.ExpectBox(Refusal("Smith John", "Smith John"), TMessageKind::Plain);
    // Without a ListId field the time-system write fails and the refusal is shown. The QuickBooks
    // ID 1001 was already stored and stays.
    ToolButton1Click(Linking(true));

    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1001"}));
    EXPECT_FALSE(mtKXEmp_.RangeApplied());
}

TEST_F(LinkingTest, AFailedTimeSystemWriteLeavesNeitherRangeNorEdit) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}});
    DefineTimeSystemList(mtKXEmp_);
    // A unique index on ListId makes writing L1 onto both Smith rows a duplicate. The error leaves
    // LinkCurrentEmployee, yet the range must be gone, the edit cancelled and all three rows kept.
    ChangeIndexes(mtKXEmp_, [](TIndexDefs& defs) { defs.Add("ByListId", "ListId", ixUnique); });
    AddTimeSystemEmployee(mtKXEmp_, {1, "Smith", "John", kMay, "X1"});
    AddTimeSystemEmployee(mtKXEmp_, {2, "Smith", "John", kMay, "X2"});
    AddTimeSystemEmployee(mtKXEmp_, {3, "Jones", "Mary", kMay, "X3"});

    EXPECT_EQ(ErrorOf([&] { LinkCurrentEmployee(Linking(true)); }), "Duplicate index value. Operation aborted.");
    EXPECT_FALSE(mtKXEmp_.RangeApplied());
    EXPECT_EQ(mtKXEmp_.State(), TDataSetState::Browse);
    EXPECT_EQ(mtKXEmp_.RecordCount(), 3);
}

TEST_F(LinkingTest, OutsideTheTMarloVariantLinkCurrentEmployeeWritesNothing) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, "old"}});
    kxPosts_ = 0;
    // Without the TMarlo flag, both time-system writers post nothing and ListId stays "old".
    LinkCurrentEmployee(Linking());
    UnlinkCurrentEmployee(Linking());
    EXPECT_EQ(kxPosts_, 0);
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1:old"}));
}

// ---- Auto Link

TEST_F(LinkingTest, AutoLinkLinksByNamesAndHireDateAndStoresEveryEmployeeWithCleanNames) {
    FillQBEmployees(mtQBEmp_, {{"L1", "O&apos;Brien", "Sean", kMay, 0},
                               {"L2", "Smith", "John", kJune, 0},
                               {"L3", "Jones &amp; Co", "Mary", kMay, std::nullopt},
                               {"L4", "Baker", "Bob", kMay, 2002}});
    FillTimeSystemList(mtKXEmp_, {{1015, "O'Brien", "Sean", kMay, ""},
                                  {1019, "Smith", "John", kMay, ""},
                                  {2001, "Baker", "Bob", kMay, ""},
                                  {2002, "Jones &amp; Co", "Mary", kJune, ""}});
    qbPosts_ = kxPosts_ = linkButtonRuns_ = 0;
    // L1 matches 1015 once its &apos; becomes an apostrophe, while "&amp;" is left as written.
    // L2's only namesake was hired in May, not June, so it stays 0. L3 stays null because 2002 has
    // another hire date. L4 keeps its existing 2002. The five posts are one store for each of the
    // four employees plus the link for L1.
    AutoLinkEmployees(Linking());

    EXPECT_EQ(linkButtonRuns_, 1) << "held back during the run, run once at its end";
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1015", "L2=0", "L3=", "L4=2002"}))
        << "another hire date is another employee; an existing link stays";
    EXPECT_EQ(Column(mtQBEmp_, "LastName"),
              (std::vector<std::string>{"O'Brien", "Smith", "Jones &amp; Co", "Baker"}));
    EXPECT_EQ(qbPosts_, 5) << "every employee stored, and one link";
    EXPECT_EQ(kxPosts_, 0);
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Synchronize Employees", "progress:Complete"}));
    EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
    EXPECT_EQ(screen_.lastRowProgress, (std::pair<int, int>{0, 0}));
}

TEST_F(LinkingTest, AutoLinkLeavesBothListsOnTheirFirstRow) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}, {"L2", "Adams", "Ann", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, ""}, {2, "Adams", "Ann", kMay, ""}});
    wwDBGrid2TitleButtonClick(mtQBEmp_, "LastName");
    mtQBEmp_.Last();
    mtKXEmp_.Last();
    // The QuickBooks grid is title-sorted and both cursors sit on their last row, so the check
    // shows that Auto Link restores both indexes and returns to row 0.
    AutoLinkEmployees(Linking());
    ExpectBothOnTheirFirstRow();
}

TEST_F(LinkingTest, AutoLinkOfLinkedEmployeesChangesNoLinkButStoresEveryone) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 7}, {"L2", "Adams", "Ann", kMay, 8}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, ""}, {2, "Adams", "Ann", kMay, ""}});
    qbPosts_ = 0;
    // IDs 7 and 8 are kept even though rows with matching names and dates exist; each employee is
    // still stored once, giving 2 posts.
    AutoLinkEmployees(Linking());
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=7", "L2=8"}));
    EXPECT_EQ(qbPosts_, 2);
}

TEST_F(LinkingTest, AutoLinkUnderTheFilterLinksEveryEmployeeItShows) {
    std::vector<QBRow> quickBooks;
    std::vector<KXRow> timeSystem;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        quickBooks.push_back({"L" + n, "Last" + n, "First", kMay, 0});
        if (i != 4 && i != 6) timeSystem.push_back({100 + i, "Last" + n, "First", kMay, ""});
    }
    quickBooks.push_back({"L7", "Last7", "First", kMay, 107});
    FillQBEmployees(mtQBEmp_, quickBooks);
    FillTimeSystemList(mtKXEmp_, timeSystem);
    EXPECT_EQ(cbRefClick(mtQBEmp_, true), "6 Employees");
    qbPosts_ = 0;
    AutoLinkEmployees(Linking());

    EXPECT_EQ(Links(),
              (std::vector<std::string>{"L1=101", "L2=102", "L3=103", "L4=0", "L5=105", "L6=0", "L7=107"}));
    // Six stores for the visible rows plus four links make 10. After linking only L4 and L6 still
    // pass the filter, and the filter is left on.
    EXPECT_EQ(qbPosts_, 6 + 4) << "the linked employee the filter hides is not visited";
    EXPECT_TRUE(mtQBEmp_.Filtered());
    EXPECT_EQ(EmployeeCountText(mtQBEmp_), "2 Employees");
}

TEST_F(LinkingTest, AutoLinkMatchesTheLastNameOnlyApartFromLetterCase) {
    struct Case {
        const char* name;
        std::string nameIndexFields;
        TIndexOptions options;
        std::string timeSystemLastName;
        std::string link;
    };
    for (const Case& c : std::vector<Case>{
             {"case-insensitive index", "Last Name;First Name;Hire Date", ixCaseInsensitive, "SMITH", "L1=1"},
             {"index without the last name", "First Name;Hire Date", 0, "Smythe", "L1=0"},
             {"case-sensitive index", "Last Name;First Name;Hire Date", 0, "SMITH", "L1=0"},
         }) {
        SCOPED_TRACE(c.name);
        FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}});
        DefineTimeSystemList(mtKXEmp_);
        // Only the first time-system index changes per case. Under a case-insensitive name index,
        // SMITH matches Smith. With the last name out of the index, Smythe is still not taken.
        // Under a case-sensitive index, SMITH does not match.
        ChangeIndexes(mtKXEmp_, [&c](TIndexDefs& defs) {
            defs[0].Fields = c.nameIndexFields;
            defs[0].Options = c.options;
        });
        AddTimeSystemEmployee(mtKXEmp_, {1, c.timeSystemLastName, "John", kMay, ""});
        AutoLinkEmployees(Linking());
        EXPECT_EQ(Links(), (std::vector<std::string>{c.link}));
    }
}

TEST_F(LinkingTest, AutoLinkShowsARefusedLinkAndGoesOn) {
    // TMarlo: a time-system list without "ListId" takes no link; each link
    // stays stored, and each refusal is shown.
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}, {"L2", "Baker", "Bob", kMay, std::nullopt}});
    FillTimeSystemListWithoutListIds({{1001, "Smith", "John", kMay, ""}, {2001, "Baker", "Bob", kMay, ""}});
    // Boxes are expected in visiting order, Smith before Baker; each refusal is shown and the run
    // goes on to the next employee.
    screen_.ExpectBox(Refusal("Smith John", "Smith John"), TMessageKind::Plain);
    screen_.ExpectBox(Refusal("Baker Bob", "Baker Bob"), TMessageKind::Plain);
    AutoLinkEmployees(Linking(true));

    EXPECT_TRUE(screen_.AllBoxesShown());
    // Both IDs stay stored although neither ListId write succeeded; L2 started null and still
    // counted as needing a join.
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1001", "L2=2001"}));
}

TEST_F(LinkingTest, AutoLinkLeavesAnEmployeeUnlinkedWhenTwoTimeSystemEmployeesFit) {
    const struct {
        const char* name;
        std::vector<KXRow> timeSystem;
        std::vector<std::string> links;
    } cases[] = {
        {"two employees of the same names and hire date",
         {{1, "Smith", "John", kMay, ""}, {2, "SMITH", "John", kMay, ""}, {3, "Jones", "Mary", kMay, ""}},
         {"L1=0", "L2=3"}},
        {"two records of one employee", {{1, "Smith", "John", kMay, ""}, {1, "Smith", "John", kMay, ""}},
         {"L1=1", "L2=0"}},
        {"a namesake hired on another day", {{1, "Smith", "John", kMay, ""}, {2, "Smith", "John", kJune, ""}},
         {"L1=1", "L2=0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}, {"L2", "Jones", "Mary", kMay, 0}});
        // The index is case-insensitive, so "SMITH" fits "Smith". Two distinct Ids that fit leave
        // L1 unlinked, two records with one Id count as one employee, and a namesake hired on
        // another day does not compete.
        DefineTimeSystemList(mtKXEmp_, ixCaseInsensitive);
        for (const KXRow& row : c.timeSystem) AddTimeSystemEmployee(mtKXEmp_, row);
        AutoLinkEmployees(Linking());
        EXPECT_EQ(Links(), c.links);
    }
}

TEST_F(LinkingTest, AutoLinkLinksNoTimeSystemEmployeeASecondTime) {
    // L1 and L2 are two QuickBooks employees of one name and hire date; L3,
    // hidden by the filter, is linked to Adams already.
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0},
                               {"L2", "Smith", "John", kMay, 0},
                               {"L3", "Adams", "Ann", kJune, 5},
                               {"L4", "Adams", "Ann", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, ""}, {5, "Adams", "Ann", kMay, ""}});
    cbRefClick(mtQBEmp_, true);
    AutoLinkEmployees(Linking());
    // L1 takes Id 1, so L2 cannot take it again. L4 would match Id 5, but the hidden L3 already
    // holds 5, so L4 stays 0.
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=1", "L2=0", "L3=5", "L4=0"}));
}

TEST_F(LinkingTest, TMarloAutoLinkLinksNoEmployeeTwoTimeSystemEmployeesFit) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 0}, {"L2", "Jones", "Mary", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1, "Smith", "John", kMay, ""},
                                  {2, "Smith", "John", kMay, ""},
                                  {3, "Smith", "John", kJune, ""},
                                  {4, "Jones", "Mary", kMay, ""},
                                  {4, "Jones", "Mary", kMay, ""}});
    AutoLinkEmployees(Linking(true));

    // Ids 1 and 2 both fit L1, so L1 stays 0; the two records of Id 4 count as one employee, so L2
    // takes 4.
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0", "L2=4"}));
    // Both records of employee 4 carry the link.
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1:", "2:", "3:", "4:L2", "4:L2"}));
}

TEST_F(LinkingTest, AnErrorStoringTheCleanedNamesEndsAutoLink) {
    CreateQBEmployeeTable(mtQBEmp_);
    ChangeIndexes(mtQBEmp_, [](TIndexDefs& defs) { defs.Add("ByName", "LastName;FirstName", ixUnique); });
    AddQBEmployee(mtQBEmp_, {"L1", "O&apos;Brien", "Sean", kMay, 0});
    AddQBEmployee(mtQBEmp_, {"L2", "O'Brien", "Sean", kMay, 5});
    AddQBEmployee(mtQBEmp_, {"L3", "Jones", "Mary", kMay, 0});
    FillTimeSystemList(mtKXEmp_, {{1, "Jones", "Mary", kMay, ""}});

    // The unique ByName index makes storing L1's cleaned name "O'Brien" collide with L2. The error
    // ends the run, but busy is still reset to false, the edit is cancelled, L3 is never linked
    // and Complete is never logged.
    EXPECT_EQ(ErrorOf([&] { AutoLinkEmployees(Linking()); }), "Duplicate index value. Operation aborted.");
    EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
    EXPECT_EQ(mtQBEmp_.State(), TDataSetState::Browse);
    EXPECT_EQ(Links(), (std::vector<std::string>{"L1=0", "L2=5", "L3=0"}));
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Synchronize Employees"}));
}

// ---- the relink at start-up

TEST_F(LinkingTest, RelinkWritesEveryStoredLinkOntoTheTimeSystemSideAndLeavesQuickBooksAlone) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1001}, {"L2", "Jones", "Mary", kMay, 0}});
    FillTimeSystemList(mtKXEmp_, {{1001, "Smith", "John", kMay, ""},
                                  {1002, "Smith", "John", kMay, ""},
                                  {1003, "Jones", "Mary", kMay, ""}});
    qbPosts_ = 0;
    mtQBEmp_.Last();
    // Starting from the last QuickBooks row, relink writes L1 onto 1001 and onto its same-date
    // namesake 1002. L2, at 0, writes nothing, and no QuickBooks row is posted.
    RelinkTMarloEmployees(Linking(true));

    ExpectBothOnTheirFirstRow();
    EXPECT_EQ(TimeSystemListIds(), (std::vector<std::string>{"1001:L1", "1002:L1", "1003:"}));
    EXPECT_EQ(qbPosts_, 0);
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Synchronize Employees", "progress:Complete"}));
}

TEST_F(LinkingTest, RelinkWithoutATimeSystemListFindsNothingToWrite) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1001}});
    // With the time-system list never opened, relink still ends with Complete and leaves the table
    // closed.
    RelinkTMarloEmployees(Linking(true));
    EXPECT_FALSE(mtKXEmp_.Active());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Synchronize Employees", "progress:Complete"}));
}

TEST_F(LinkingTest, RelinkShowsEachLinkThatCannotBeWritten) {
    FillQBEmployees(mtQBEmp_, {{"L1", "Smith", "John", kMay, 1001}, {"L2", "Jones", "Mary", kMay, 1002}});
    FillTimeSystemListWithoutListIds({{1001, "Smith", "John", kMay, ""}, {1002, "Jones", "Mary", kMay, ""}});
    screen_.ExpectBox(Refusal("Smith John", "Smith John"), TMessageKind::Plain);
    screen_.ExpectBox(Refusal("Jones Mary", "Jones Mary"), TMessageKind::Plain);
    // Each failing write is shown in turn, and the run still ends with Complete.
    RelinkTMarloEmployees(Linking(true));
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(screen_.log.back(), "progress:Complete");
}

}  // namespace
}  // namespace kvr::test
