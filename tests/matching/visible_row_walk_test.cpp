// The walk that visits every row shown once while it stores rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "matching/visible_row_walk.h"
#include "tables/table_fixture.h"

namespace kvr::test {
namespace {

// Rows of a key and a flag, in key order; the filter shows the rows whose
// flag is 0.
void DefineFlagged(TMemTable& table, const std::vector<std::vector<std::string>>& rows) {
    // The unique index on "Key" keeps the rows in key order, so the walk meets them as a, b, c and
    // so on.
    DefineTable(table, {{"Key", FieldType::String, 5}, {"Flag", FieldType::Integer}}, {{"ByKey", "Key", ixUnique}});
    table.SetIndexName("ByKey");
    // The filter only takes effect once SetFiltered(true) is called; until then, rows with any
    // flag are shown.
    table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Flag").AsInteger() == 0; };
    for (const auto& row : rows) AddRow(table, row);
}

// Visits every row, setting the flag of those in flagged; the keys visited.
std::vector<std::string> WalkFlagging(TMemTable& table, const std::vector<std::string>& flagged) {
    std::vector<std::string> visited;
    // The stored row goes through walk.Post rather than table.Post, so the walk keeps its place
    // even when the row it stores drops out of the filter.
    for (TVisibleRowWalk walk(table); !walk.Done(); walk.Next()) {
        const std::string key = table.FieldByName("Key").AsString();
        visited.push_back(key);
        if (std::find(flagged.begin(), flagged.end(), key) == flagged.end()) continue;
        table.Edit();
        table.FieldByName("Flag").SetAsInteger(1);
        walk.Post();
    }
    return visited;
}

// Row "e" is hidden from the start because its flag is 1, so five rows are shown. Each case hides
// a different set of those rows while walking, and every case must still visit all five once.
TEST(VisibleRowWalk, VisitsEveryRowShownOnceWhateverTheStoresHide) {
    struct Case {
        const char* name;
        std::vector<std::string> flagged;
    };
    const std::vector<std::string> shown = {"a", "b", "c", "d", "f"};
    for (const Case& c : std::vector<Case>{
             {"none hidden", {}},
             {"each row hidden", shown},
             {"neighbours hidden", {"b", "c"}},
             {"the last row hidden, none following", {"f"}},
             {"the row before a hidden one hidden", {"d"}},
             {"the first row hidden", {"a"}},
         }) {
        SCOPED_TRACE(c.name);
        TMemTable table;
        DefineFlagged(table, {{"a", "0"}, {"b", "0"}, {"c", "0"}, {"d", "0"}, {"e", "1"}, {"f", "0"}});
        table.SetFiltered(true);
        EXPECT_EQ(WalkFlagging(table, c.flagged), shown);
        // Only the rows left unflagged are still shown: for "neighbours hidden", 5 - 2 = 3 keys
        // remain, and for "each row hidden", none remain.
        EXPECT_EQ(Column(table, "Key").size(), shown.size() - c.flagged.size());
    }
}

// With no filter, a flagged row stays in view, and rows already flagged at the start are visited
// too.
TEST(VisibleRowWalk, WithoutAFilterVisitsEveryRow) {
    TMemTable table;
    DefineFlagged(table, {{"a", "1"}, {"b", "0"}, {"c", "1"}});
    EXPECT_EQ(WalkFlagging(table, {"a", "b", "c"}), (std::vector<std::string>{"a", "b", "c"}));
}

// A closed table, a table with no rows, and a table whose only row the filter hides all give a
// walk that is Done before its first visit.
TEST(VisibleRowWalk, AClosedOrEmptyTableHasNothingToVisit) {
    TMemTable closed;
    EXPECT_TRUE(TVisibleRowWalk(closed).Done());
    TMemTable table;
    DefineFlagged(table, {});
    EXPECT_TRUE(TVisibleRowWalk(table).Done());
    AddRow(table, {"a", "1"});
    table.SetFiltered(true);
    EXPECT_TRUE(TVisibleRowWalk(table).Done());
}

}  // namespace
}  // namespace kvr::test
