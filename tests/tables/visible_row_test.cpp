// Reading and choosing a visible row by its position, as a grid does: the
// rows counted are those the table shows, in the order of its active index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"

namespace kvr {
namespace {

using test::AddRow;
using test::ErrorOf;
using Strings = std::vector<std::string>;

// Each test starts with four rows: Ids 1 to 4 with names d, b, c, a, and an index ByName on Name.
// The two counters record change notices and scrolls, so tests can show that reading a row raises
// neither.
class VisibleRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::DefineTable(table, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 20}},
                          {{"ByName", "Name"}});
        for (const Strings& row : {Strings{"1", "d"}, Strings{"2", "b"}, Strings{"3", "c"}, Strings{"4", "a"}}) {
            AddRow(table, row);
        }
        table.AddChangeListener([this](const TableChange&) { ++changesHeard; });
        table.AfterScroll.Add([this](TMemTable&) { ++scrolls; });
    }
    // The "Name" of the visible row at position, or "(none)".
    std::string NameAt(int position) {
        std::string name = "(none)";
        table.ReadVisibleRow(position, [&] { name = table.FieldByName("Name").AsString(); });
        return name;
    }
    Strings AllNames() {
        Strings names;
        // Runs through RecordCount inclusive, which counts only the rows shown. The last entry is
        // therefore always the position one past the end, expected to read "(none)".
        for (int position = 0; position <= table.RecordCount(); ++position) names.push_back(NameAt(position));
        return names;
    }

    TMemTable table{"mtTest"};
    int changesHeard = 0;
    int scrolls = 0;
};

TEST_F(VisibleRowTest, ReadsEachShownRowWithoutMovingOrTelling) {
    table.First();
    // The counters are reset after First, so its own scroll is not counted.
    changesHeard = scrolls = 0;
    struct Case {
        const char* how;
        std::function<void()> arrange;
        Strings names;  // then "(none)" one past the last row
    };
    // The cases run in order, and each keeps what the earlier ones set. ByName stays active for
    // "filtered" and "key range", and "key range" switches the filter off before it sets the
    // range.
    const std::vector<Case> cases = {
        {"row order", [] {}, {"d", "b", "c", "a", "(none)"}},
        {"named index", [&] { table.SetIndexName("ByName"); }, {"a", "b", "c", "d", "(none)"}},
        {"filtered",
         [&] {
             // Keeps the even Ids 2 and 4, named b and a, which ByName shows as a, b.
             table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Id").AsInteger() % 2 == 0; };
             table.SetFiltered(true);
         },
         {"a", "b", "(none)"}},
        {"key range",
         [&] {
             table.SetFiltered(false);
             // A range on Name from "b" to "c" over the ByName index leaves b and c.
             table.SetRangeStart();
             table.FieldByName("Name").SetAsString("b");
             table.SetRangeEnd();
             table.FieldByName("Name").SetAsString("c");
             table.ApplyRange();
         },
         {"b", "c", "(none)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.arrange();
        // The position is saved so the test can show that reading every row leaves the cursor
        // where it was.
        const int current = table.RecNo();
        changesHeard = scrolls = 0;
        EXPECT_EQ(AllNames(), c.names);
        EXPECT_EQ(NameAt(-1), "(none)");
        EXPECT_EQ(table.RecNo(), current);
        EXPECT_EQ(changesHeard, 0);
        EXPECT_EQ(scrolls, 0);
    }
}

TEST_F(VisibleRowTest, TheRowBeingEditedReadsItsPendingValues) {
    table.First();
    table.Next();
    // Row 1 ("b") is put into Edit with the pending name "x". The read shows "x" while the stored
    // row is unchanged, and Cancel brings back "b".
    table.Edit();
    table.FieldByName("Name").SetAsString("x");
    EXPECT_EQ(AllNames(), (Strings{"d", "x", "c", "a", "(none)"}));
    EXPECT_EQ(table.State(), TDataSetState::Edit);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "x") << "the current row reads as before afterwards";
    table.Cancel();
    EXPECT_EQ(NameAt(1), "b");
}

TEST_F(VisibleRowTest, AFailingReadLeavesTheFieldsOnTheCurrentRow) {
    table.Last();
    // The callback's exception reaches the caller unchanged, and afterwards the fields still show
    // the last row, "a".
    EXPECT_EQ(ErrorOf([&] { table.ReadVisibleRow(0, [] { throw std::runtime_error("paint failed"); }); }),
              "paint failed");
    EXPECT_EQ(table.FieldByName("Name").AsString(), "a");
}

TEST_F(VisibleRowTest, NothingIsReadFromAClosedTable) {
    table.Close();
    bool read = false;
    // On a closed table ReadVisibleRow returns false and never calls the callback.
    EXPECT_FALSE(table.ReadVisibleRow(0, [&] { read = true; }));
    EXPECT_FALSE(read);
}

TEST_F(VisibleRowTest, SetRecNoMovesToTheShownRowAndScrollsOnce) {
    table.SetIndexName("ByName");
    // In ByName order a, b, c, d with b filtered out, the shown rows are a, c, d, so position 2 is
    // "d". Positions 3 and -1 lie outside them and fail without a scroll.
    table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Name").AsString() != "b"; };
    table.SetFiltered(true);
    scrolls = 0;
    ASSERT_TRUE(table.SetRecNo(2));
    EXPECT_EQ(table.FieldByName("Name").AsString(), "d");
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(scrolls, 1);

    EXPECT_FALSE(table.SetRecNo(3));
    EXPECT_FALSE(table.SetRecNo(-1));
    EXPECT_EQ(table.FieldByName("Name").AsString(), "d") << "a position past the rows moves nothing";
    EXPECT_EQ(scrolls, 1);
}

TEST_F(VisibleRowTest, SetRecNoStoresThePendingEditFirst) {
    int posts = 0;
    table.AfterPost.Add([&](TMemTable&) { ++posts; });
    table.First();
    // The first row "d" is edited to "z" and moving to row 3 posts it once. Row 0 in row order
    // then reads "z".
    table.Edit();
    table.FieldByName("Name").SetAsString("z");
    ASSERT_TRUE(table.SetRecNo(3));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(table.State(), TDataSetState::Browse);
    EXPECT_EQ(NameAt(0), "z");
}

TEST_F(VisibleRowTest, SetRecNoOnAClosedTableFailsWithTheClosedTableMessage) {
    // The message First throws on a closed table is taken as the one SetRecNo must match.
    const std::string closedFirst = ErrorOf([&] {
        table.Close();
        table.First();
    });
    EXPECT_EQ(ErrorOf([&] { table.SetRecNo(0); }), closedFirst);
}

}  // namespace
}  // namespace kvr
