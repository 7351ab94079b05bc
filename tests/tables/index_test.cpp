// Named indexes, uniqueness, key search, ranges, sorting and the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "support/collation.h"
#include "table_fixture.h"

namespace kvr {
namespace {

using test::AddRow;
using test::Column;
using test::ErrorOf;
using Strings = std::vector<std::string>;

// Four rows are added in the order Id 3, 1, 2, 4, and row 4 is null in Last and Code. ById is
// unique, ByName orders by Last then Id, NoCase ignores letter case, and Down runs Id backwards.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ByCode lists its field as "code"; the ByCode searches below find rows by Code, so the
        // lower-case name still resolves.
        test::DefineTable(table,
                          {{"Id", FieldType::Integer}, {"Last", FieldType::String, 10}, {"Code", FieldType::String, 4}},
                          {{"ById", "Id", ixUnique},
                           {"ByName", "Last;Id"},
                           {"ByCode", "code"},
                           {"NoCase", "Last", ixCaseInsensitive},
                           {"Down", "Id", ixDescending}});
        AddRow(table, {"3", "smith", "REGL"});
        AddRow(table, {"1", "Adams", "OT"});
        AddRow(table, {"2", "Smith", "REGL"});
        AddRow(table, {"4", "<null>", "<null>"});
    }
    // Switches index, enters key mode with SetKey, writes the given fields into the search key and
    // returns GotoKey's result. Fields not given stay null in the key.
    bool Find(const char* index, const std::vector<std::pair<const char*, const char*>>& key) {
        table.SetIndexName(index);
        table.SetKey();
        for (const auto& [field, value] : key) table.FieldByName(field).SetAsString(value);
        return table.GotoKey();
    }
    TMemTable table{"mtTest"};
};

TEST_F(IndexTest, NavigationFollowsTheActiveIndex) {
    const struct {
        const char* index;
        // With no index name, rows come in the order they were added. ByName puts smith (Id 3)
        // before Smith (Id 2), which byte order would reverse, so text follows the collation, with
        // null first.
        Strings ids;
    } cases[] = {
        {"ById", {"1", "2", "3", "4"}},
        {"Down", {"4", "3", "2", "1"}},
        {"ByName", {"4", "1", "3", "2"}},  // null first; lower case before upper case
        {"", {"3", "1", "2", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        table.SetIndexName(c.index);
        // IndexName reads back the name just set, empty text included.
        EXPECT_EQ(table.IndexName(), c.index);
        EXPECT_EQ(Column(table, "Id"), c.ids);
    }
}

// An unknown name is ignored without an error, and the earlier index stays active.
TEST_F(IndexTest, UnknownIndexNameChangesNothing) {
    table.SetIndexName("ById");
    table.SetIndexName("NoSuchIndex");
    EXPECT_EQ(table.IndexName(), "ById");
}

TEST_F(IndexTest, DuplicateKeyInUniqueIndexIsRefused) {
    // Id 2 collides with an existing row in the unique ById index; Cancel drops the refused new
    // row.
    table.Append();
    table.FieldByName("Id").SetAsInteger(2);
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Duplicate index value. Operation aborted.");
    table.Cancel();

    ASSERT_TRUE(Find("ById", {{"Id", "3"}}));
    table.Edit();
    table.FieldByName("Last").SetAsString("Jones");
    table.Post();  // its own unchanged key is no collision
    table.Edit();
    table.FieldByName("Id").SetAsInteger(1);
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Duplicate index value. Operation aborted.");
    // A refused Post keeps the table in Edit so the values can be changed again; Cancel then
    // restores Id 3, and the ById order shows no row moved.
    EXPECT_EQ(table.State(), TDataSetState::Edit);
    table.Cancel();
    EXPECT_EQ(Column(table, "Id"), (Strings{"1", "2", "3", "4"}));
}

// Posting a new key re-sorts the row in every index, not just the active one: Down was never
// active during the edit, yet it already has 9 first.
TEST_F(IndexTest, EditedKeyMovesTheRowInEveryIndex) {
    ASSERT_TRUE(Find("ById", {{"Id", "1"}}));
    table.Edit();
    table.FieldByName("Id").SetAsInteger(9);
    table.Post();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 9) << "the cursor stays on the stored row";
    EXPECT_EQ(Column(table, "Id"), (Strings{"2", "3", "4", "9"}));
    table.SetIndexName("Down");
    EXPECT_EQ(Column(table, "Id"), (Strings{"9", "4", "3", "2"}));
}

TEST_F(IndexTest, KeySearch) {
    const struct {
        const char* index;
        std::vector<std::pair<const char*, const char*>> key;
        bool found;
        int id;
    } cases[] = {
        {"ById", {{"Id", "2"}}, true, 2},
        {"ById", {{"Id", "7"}}, false, 0},
        {"ByCode", {{"Code", "REGL"}}, true, 3},          // first of the equal keys in index order
        {"ByCode", {{"Code", "REGLULAR"}}, true, 3},      // the key is cut to the field's size
        {"ByCode", {}, true, 4},                         // an unset key field matches only null
        {"ByName", {{"Last", "Smith"}}, false, 0},       // "Id" left null: no row has a null Id
        {"ByName", {{"Last", "Smith"}, {"Id", "2"}}, true, 2},
        {"NoCase", {{"Last", "ADAMS"}}, true, 1},
        {"ByName", {{"Last", "ADAMS"}, {"Id", "1"}}, false, 0},
    };
    // Each case starts in row order on Id 3, the first row added, so a failed search shows as the
    // cursor staying there. Equal ByCode keys keep the order rows were added, which is why "REGL"
    // finds Id 3 before Id 2. ByName compares letter case, so ADAMS with Id 1 is not found there,
    // while NoCase finds Adams.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        table.SetIndexName("");
        table.First();  // on row 3
        EXPECT_EQ(Find(c.index, c.key), c.found);
        EXPECT_EQ(table.FieldByName("Id").AsInteger(), c.found ? c.id : 3) << "a failed search leaves the cursor";
        EXPECT_EQ(table.State(), TDataSetState::Browse);
    }
}

// The filter hides the row whose Code is "OT" (Id 1); row 4's null Code reads as "" and is kept,
// leaving 3 rows. GotoKey skips hidden rows as well.
TEST_F(IndexTest, FilterHidesRowsFromNavigationCountAndSearch) {
    table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Code").AsString() != "OT"; };
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_FALSE(Find("ById", {{"Id", "1"}}));
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 4);
}

// Under ById with a filter rejecting Code "X", the edited row drops out on Post and the cursor
// moves to the next visible row: from Id 1 to Id 2, and from the last row, Id 4, back to Id 3.
TEST_F(IndexTest, RowRejectedByTheFilterAfterItsEditMovesTheCursorOn) {
    table.SetIndexName("ById");
    table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Code").AsString() != "X"; };
    table.SetFiltered(true);
    table.First();
    table.Edit();
    table.FieldByName("Code").SetAsString("X");
    table.Post();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 2);
    table.Last();
    table.Edit();
    table.FieldByName("Code").SetAsString("X");
    table.Post();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 3) << "with no row after it, the previous one";
}

TEST_F(IndexTest, RangeShowsRowsBetweenTheKeys) {
    // Both keys are Last = Smith with Id unset. Only Id 2 shows, so smith lies outside, and the
    // unset Id does not narrow the range, unlike GotoKey where an unset field must match null.
    // CancelRange brings back all 4 rows.
    table.SetIndexName("ByName");
    table.SetRangeStart();
    table.FieldByName("Last").SetAsString("Smith");
    table.SetRangeEnd();
    table.FieldByName("Last").SetAsString("Smith");
    table.ApplyRange();
    EXPECT_EQ(Column(table, "Id"), (Strings{"2"}));
    EXPECT_EQ(table.RecordCount(), 1);
    table.CancelRange();
    EXPECT_EQ(table.RecordCount(), 4);

    // Both ends are inclusive: the range 2..3 shows both rows, and a search inside it succeeds.
    table.SetIndexName("ById");
    table.SetRangeStart();
    table.FieldByName("Id").SetAsInteger(2);
    table.SetRangeEnd();
    table.FieldByName("Id").SetAsInteger(3);
    table.ApplyRange();
    EXPECT_EQ(Column(table, "Id"), (Strings{"2", "3"}));
    EXPECT_TRUE(Find("ById", {{"Id", "2"}}));
    // The range is set again before searching for Id 4, which exists but lies outside 2..3.
    table.SetIndexName("ById");
    table.SetRangeStart();
    table.FieldByName("Id").SetAsInteger(2);
    table.SetRangeEnd();
    table.FieldByName("Id").SetAsInteger(3);
    table.ApplyRange();
    EXPECT_FALSE(Find("ById", {{"Id", "4"}})) << "rows outside the range are not found";
}

// SortOn orders by one field with no named index, so IndexName reads empty, and the cursor stays
// on Id 2. Null Last sorts first and reads as "", and smith precedes Smith as in ByName.
// SortOn("") returns to the order rows were added.
TEST_F(IndexTest, SortOnOrdersByOneFieldAndKeepsTheCurrentRow) {
    ASSERT_TRUE(Find("ById", {{"Id", "2"}}));
    table.SortOn("Last");
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 2);
    EXPECT_EQ(Column(table, "Last"), (Strings{"", "Adams", "smith", "Smith"}));
    table.SortOn("");
    EXPECT_EQ(Column(table, "Id"), (Strings{"3", "1", "2", "4"}));
}

// UpdateIndexes rebuilds from IndexDefs. ByCode is gone, so no index is active. Descending ByLast
// reverses the ascending order null, Adams, smith, Smith, which puts null last.
TEST_F(IndexTest, UpdateIndexesFollowsTheDefinitions) {
    table.SetIndexName("ByCode");
    table.IndexDefs.Clear();
    table.IndexDefs.Add("ByLast", "Last", ixDescending);
    table.UpdateIndexes();
    EXPECT_EQ(table.IndexName(), "") << "the active index was dropped";
    table.SetIndexName("ByLast");
    EXPECT_EQ(Column(table, "Id"), (Strings{"2", "3", "1", "4"}));
}

// A definition the table cannot index, or a unique index over rows that
// already break it, fails and leaves every index as it was: the next store
// must still find the indexes whole (it used to crash on a null index).
TEST(IndexDefinitions, UpdateIndexesThatFailsLeavesTheIndexesAsTheyWere) {
    // The two definitions UpdateIndexes must refuse: a field the table lacks, and a unique index
    // on Code while both rows hold REGL.
    const struct {
        const char* name;
        const char* fields;
        TIndexOptions options;
        const char* error;
    } cases[] = {
        {"Broken", "Nowhere", 0, "mtTest: Field 'Nowhere' not found"},
        {"OneCode", "Code", ixUnique, "Duplicate index value. Operation aborted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemTable table("mtTest");
        test::DefineTable(table, {{"Id", FieldType::Integer}, {"Code", FieldType::String, 4}},
                          {{"ById", "Id", ixUnique}, {"ByCode", "Code;Id"}});
        AddRow(table, {"2", "REGL"});
        AddRow(table, {"1", "REGL"});
        table.SetIndexName("ByCode");
        table.IndexDefs.Add(c.name, c.fields, c.options);
        EXPECT_EQ(ErrorOf([&] { table.UpdateIndexes(); }), c.error);
        // After the refusal ByCode is still active, and SetIndexName on the new name is ignored as
        // for any unknown name.
        EXPECT_EQ(table.IndexName(), "ByCode");
        table.SetIndexName(c.name);
        EXPECT_EQ(table.IndexName(), "ByCode") << "the failed index was not installed";

        // Row 3 with OT sorts before both REGL rows, which ByCode orders by Id, 1 then 2, so the
        // kept indexes still take new rows in order. A second Id 3 must still be refused by ById,
        // and Cancel drops that unposted row before the search.
        AddRow(table, {"3", "OT"});
        EXPECT_EQ(Column(table, "Id"), (Strings{"3", "1", "2"}));
        EXPECT_EQ(ErrorOf([&] { AddRow(table, {"3", "X"}); }), "Duplicate index value. Operation aborted.");
        table.Cancel();
        table.SetIndexName("ById");
        table.SetKey();
        table.FieldByName("Id").SetAsInteger(3);
        EXPECT_TRUE(table.GotoKey());
    }
}

// Switching the checks back on over rows stored without them checks the
// unique indexes; a duplicate fails and leaves the checks off.
TEST(IndexDefinitions, EnablingIndexesOverDuplicateKeysFails) {
    TMemTable table("mtTest");
    test::DefineTable(table, {{"Id", FieldType::Integer}}, {{"ById", "Id", ixUnique}});
    // With index checks off, the unique ById index does not refuse two rows holding Id 7.
    table.SetEnableIndexes(false);
    AddRow(table, {"7"});
    AddRow(table, {"7"});
    // Turning checks on finds the duplicate, throws and leaves them off, so a third 7 is still
    // accepted.
    EXPECT_EQ(ErrorOf([&] { table.SetEnableIndexes(true); }), "Duplicate index value. Operation aborted.");
    EXPECT_FALSE(table.EnableIndexes());
    AddRow(table, {"7"});  // still unchecked
    EXPECT_EQ(table.RecordCount(), 3);

    TMemTable clean("mtClean");
    test::DefineTable(clean, {{"Id", FieldType::Integer}}, {{"ById", "Id", ixUnique}});
    clean.SetEnableIndexes(false);
    AddRow(clean, {"1"});
    AddRow(clean, {"2"});
    // Without duplicates the switch succeeds, and ById refuses the next Id 2 at once.
    clean.SetEnableIndexes(true);
    EXPECT_TRUE(clean.EnableIndexes());
    EXPECT_EQ(ErrorOf([&] { AddRow(clean, {"2"}); }), "Duplicate index value. Operation aborted.");
}

// Many rows stored at once keep every check of Post, with the indexes
// sorted once at the end.
TEST(IndexDefinitions, BulkAppendChecksEachRowAndSortsAtTheEnd) {
    TMemTable table("mtTest");
    test::DefineTable(table, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 10}},
                      {{"ById", "Id", ixUnique}, {"ByName", "Name", ixCaseInsensitive | ixUnique}});
    // eve (Id 5) is stored before bulk mode and before the AfterPost handler is added, so the
    // handler never counts it.
    AddRow(table, {"5", "eve"});
    int posts = 0;
    table.AfterPost.Add([&](TMemTable&) { ++posts; });
    table.SetIndexName("ByName");
    table.BeginBulkAppend();
    // In bulk mode every uniqueness check still runs: Id 5 clashes with eve, EVE clashes with eve
    // despite letter case, and a second null Id clashes with bob's, so two nulls count as equal
    // keys in a unique index. Each refused row is cancelled before the next.
    AddRow(table, {"3", "carl"});
    EXPECT_EQ(ErrorOf([&] { AddRow(table, {"5", "zed"}); }), "Duplicate index value. Operation aborted.");
    table.Cancel();
    EXPECT_EQ(ErrorOf([&] { AddRow(table, {"9", "EVE"}); }), "Duplicate index value. Operation aborted.")
        << "letter case does not make another key in a case-insensitive index";
    table.Cancel();
    AddRow(table, {"1", "adam"});
    AddRow(table, {"<null>", "bob"});
    EXPECT_EQ(ErrorOf([&] { AddRow(table, {"<null>", "dan"}); }), "Duplicate index value. Operation aborted.");
    table.Cancel();
    table.EndBulkAppend();
    // Only carl, adam and bob were posted after the handler was added, hence 3.
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(Column(table, "Name"), (Strings{"adam", "bob", "carl", "eve"}));
    table.SetIndexName("");
    EXPECT_EQ(Column(table, "Name"), (Strings{"eve", "carl", "adam", "bob"})) << "rows keep the order they came in";
    // After EndBulkAppend the unique index still refuses duplicates, here carl's Id 3.
    EXPECT_EQ(ErrorOf([&] { AddRow(table, {"3", "x"}); }), "Duplicate index value. Operation aborted.");
    table.Cancel();

    table.BeginBulkAppend();
    // fay is appended in bulk mode. First under no index is eve, the first row stored; renamed to
    // ann, it lands between adam and bob in ByName.
    AddRow(table, {"7", "fay"});
    table.First();
    table.Edit();  // ends the bulk append: the edited row is placed by its key again
    table.FieldByName("Name").SetAsString("ann");
    table.Post();
    table.SetIndexName("ByName");
    EXPECT_EQ(Column(table, "Name"), (Strings{"adam", "ann", "bob", "carl", "fay"}));
}

// The smallest 64-bit value is a value like any other: a rebuilt index and a
// key search must both keep it apart from its neighbour and from null.
TEST(IndexOrder, SmallestLargeIntIsKeptApartFromItsNeighbourAndNull) {
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // One table keeps its indexes up row by row, the other builds them over
    // its rows in one go.
    TMemTable maintained("mtMaintained"), rebuilt("mtRebuilt");
    const std::vector<test::IndexSpec> indexes = {{"ByBig", "Big", ixUnique}, {"Down", "Big", ixDescending}};
    test::DefineTable(maintained, {{"Big", FieldType::LargeInt}, {"Id", FieldType::Integer}}, indexes);
    // This table has no indexes while its rows are posted; they are added afterwards and built
    // over all five rows at once by UpdateIndexes.
    test::DefineTable(rebuilt, {{"Big", FieldType::LargeInt}, {"Id", FieldType::Integer}});
    // Rows get Id 0 to 3 for min + 1, 5, min and -1, and Id 4 is null. Ascending ByBig therefore
    // reads Ids 4, 2, 0, 3, 1, and Down reverses this with null last.
    const std::int64_t values[] = {smallest + 1, 5, smallest, -1};
    for (TMemTable* table : {&maintained, &rebuilt}) {
        for (int i = 0; i < 4; ++i) {
            table->Append();
            table->FieldByName("Big").SetAsLargeInt(values[i]);
            table->FieldByName("Id").SetAsInteger(i);
            table->Post();
        }
        AddRow(*table, {"<null>", "4"});
    }
    for (const auto& index : indexes) rebuilt.IndexDefs.Add(index.name, index.fields, index.options);
    // ByBig is unique, so the rebuild throws if min and min + 1 compare equal.
    ASSERT_NO_THROW(rebuilt.UpdateIndexes()) << "two distinct keys are not duplicates";
    for (TMemTable* table : {&maintained, &rebuilt}) {
        SCOPED_TRACE(table->Name());
        table->SetIndexName("ByBig");
        EXPECT_EQ(Column(*table, "Id"), (Strings{"4", "2", "0", "3", "1"}));
        table->SetIndexName("Down");
        EXPECT_EQ(Column(*table, "Id"), (Strings{"1", "3", "0", "2", "4"}));
        table->SetIndexName("ByBig");
        // A key search for the minimum must land on Id 2, not on the null row or on min + 1.
        table->SetKey();
        table->FieldByName("Big").SetAsLargeInt(smallest);
        ASSERT_TRUE(table->GotoKey());
        EXPECT_EQ(table->FieldByName("Id").AsInteger(), 2);
    }
}

TEST(IndexOrder, LargeRandomTableMatchesASortedModel) {
    TMemTable table("mtBig");
    test::DefineTable(table, {{"Key", FieldType::Integer}, {"Name", FieldType::String, 8}},
                      {{"ByKey", "Key"}, {"ByName", "Name;Key", ixDescending}});
    table.SetIndexName("ByKey");
    // Seed 7 makes the run reproducible. 5000 keys drawn from 0..999 repeat often, and the vector
    // keys is the model of the Key column.
    std::mt19937 random(7);
    std::vector<int> keys;
    for (int i = 0; i < 5000; ++i) {
        const int key = static_cast<int>(random() % 1000);
        keys.push_back(key);
        table.Append();
        table.FieldByName("Key").SetAsInteger(key);
        table.FieldByName("Name").SetAsString("n" + std::to_string(key % 37));
        table.Post();
    }
    // Re-key a tenth of the rows, found by key search, so rows move inside the index.
    for (int i = 0; i < 500; ++i) {
        // GotoKey finds the first row holding keys[i], which may be another row with the same
        // value than the one added i-th; the multiset of keys still matches the vector afterwards.
        // New keys from 1000 up are unique and above every random key, so each edited row moves to
        // the end of ByKey.
        table.SetKey();
        table.FieldByName("Key").SetAsInteger(keys[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(table.GotoKey());
        table.Edit();
        const int key = 1000 + i;
        table.FieldByName("Key").SetAsInteger(key);
        table.Post();
        keys[static_cast<std::size_t>(i)] = key;
    }
    // Sorted, the model must equal the Key column read in ByKey order.
    std::sort(keys.begin(), keys.end());
    std::vector<int> seen;
    for (table.First(); !table.Eof(); table.Next()) seen.push_back(table.FieldByName("Key").AsInteger());
    EXPECT_EQ(seen, keys);

    // ByName is descending over Name then Key. Each name must therefore collate no higher than the
    // one before it, and on an equal name Key must not rise.
    table.SetIndexName("ByName");
    std::string previous;
    int previousKey = 0;
    int count = 0;
    for (table.First(); !table.Eof(); table.Next(), ++count) {
        const std::string name = table.FieldByName("Name").AsString();
        const int key = table.FieldByName("Key").AsInteger();
        if (count > 0) {
            const int order = CollateText(previous, name, false);
            ASSERT_TRUE(order > 0 || (order == 0 && previousKey >= key)) << previous << " " << name;
        }
        previous = name;
        previousKey = key;
    }
    // The walk must visit all 5000 rows.
    EXPECT_EQ(count, 5000);
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

// An index sorted in one go after a load must order rows exactly as the same
// index kept up row by row, or key search (which bisects) would miss rows.
TEST(IndexOrder, RebuiltIndexMatchesTheMaintainedOne) {
    // posted keeps its indexes up row by row. loaded gets the same rows and index definitions from
    // the saved bytes and sorts after the load, and the Id column must match for each index.
    TMemTable posted("mtPosted");
    posted.DefaultFormat = TableFormat::Binary;
    test::DefineTable(posted,
                      {{"Name", FieldType::String, 6}, {"Rate", FieldType::Float}, {"On", FieldType::Boolean},
                       {"Id", FieldType::Integer}},
                      {{"Mixed", "Name;Rate;On", ixCaseInsensitive}, {"Down", "Rate;Name", ixDescending},
                       {"ById", "Id", ixUnique}});
    const char* names[] = {"abc", "ABC", "Abd", "", "<null>", "éa", "ea", "Zz", "zZ", "b"};
    // Names mix letter case, empty text and null, and rates include -0 next to 0, which are equal
    // as numbers. Many rows tie on whole keys, so the order of ties must match as well.
    const char* rates[] = {"1.5", "-0", "0", "<null>", "-2.25", "1E300", "1.5"};
    std::mt19937 random(11);
    // A braced list is evaluated left to right, so seed 11 gives the same rows each run; On is
    // null in about a third of them.
    for (int i = 0; i < 3000; ++i) {
        test::AddRow(posted, {names[random() % 10], rates[random() % 7], random() % 3 == 0 ? "<null>" : (random() % 2 ? "True" : "False"),
                              std::to_string(i)});
    }
    TMemTable loaded("mtLoaded");
    loaded.DefaultFormat = TableFormat::Binary;
    loaded.LoadFromBytes(posted.SaveToBytes());
    for (const char* index : {"Mixed", "Down", "ById"}) {
        SCOPED_TRACE(index);
        posted.SetIndexName(index);
        loaded.SetIndexName(index);
        EXPECT_EQ(test::Column(posted, "Id"), test::Column(loaded, "Id"));
    }
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

// Keys alike in their first characters (or alike there but for accents or
// letter case) are told apart by the rest of the key: an index kept row by
// row through edits and one sorted after a load both order them as the
// collation and the numbers do, and key search finds the first of equal keys.
TEST(IndexOrder, KeysAlikeInTheirFirstCharactersAreOrderedAndFoundByTheWholeKey) {
    struct KeyCase {
        const char* index;
        bool text;
        TIndexOptions options;
    };
    const KeyCase cases[] = {{"Text", true, 0},
                             {"TextCi", true, ixCaseInsensitive},
                             {"TextDown", true, ixDescending},
                             {"Num", false, 0},
                             {"NumDown", false, ixDescending}};
    // Names share long prefixes and differ by one trailing letter, a trailing space or only letter
    // case, and one is null; all fit the 20-character Name field.
    const std::vector<std::string> names = {"Williamson", "williamsonA", "Williams", "Williams\xE9", "WILLIAMSON",
                                            "<null>", "abcdefghij", "abcdefgh", "abcdefgh ", "abcdefgi",
                                            "\xC6rosk", "AErosk", "aerosk", "Zz", "Williamsons"};
    const std::vector<std::string> rates = {"1.5", "-0", "0", "<null>", "-2.25", "1E300", "-1E300", "0.1"};
    std::vector<test::IndexSpec> indexes;
    for (const KeyCase& c : cases) indexes.push_back({c.index, c.text ? "Name" : "Rate", c.options});
    TMemTable table("mtAlike");
    table.DefaultFormat = TableFormat::Binary;
    test::DefineTable(table, {{"Name", FieldType::String, 20}, {"Rate", FieldType::Float}, {"Id", FieldType::Integer}},
                      indexes);
    constexpr int kRows = 600;
    std::vector<std::string> rowName, rowRate;  // by Id, which is also the row's place in row order
    std::mt19937 random(5);
    for (int id = 0; id < kRows; ++id) {
        rowName.push_back(names[random() % names.size()]);
        rowRate.push_back(rates[random() % rates.size()]);
        test::AddRow(table, {rowName.back(), rowRate.back(), std::to_string(id)});
    }
    // Edits move rows inside every index kept up row by row.
    for (int edit = 0; edit < 200; ++edit) {
        const int id = static_cast<int>(random() % kRows);
        table.SetIndexName("");
        // With no index active, rows are in the order they were added, where Id equals position,
        // so SetRecNo picks the row whose model entry is updated.
        ASSERT_TRUE(table.SetRecNo(id));
        table.Edit();
        rowName[static_cast<std::size_t>(id)] = names[random() % names.size()];
        rowRate[static_cast<std::size_t>(id)] = rates[random() % rates.size()];
        for (const char* field : {"Name", "Rate"}) {
            const std::string& value = field[0] == 'N' ? rowName[static_cast<std::size_t>(id)]
                                                        : rowRate[static_cast<std::size_t>(id)];
            // Null is written with Clear because SetAsString("") on a String field stores empty
            // text, not null.
            if (value == "<null>") {
                table.FieldByName(field).Clear();
            } else {
                table.FieldByName(field).SetAsString(value);
            }
        }
        table.Post();
    }
    TMemTable loaded("mtLoaded");
    loaded.DefaultFormat = TableFormat::Binary;
    loaded.LoadFromBytes(table.SaveToBytes());

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.index);
        const std::vector<std::string>& keys = c.text ? rowName : rowRate;
        // The model comparator: null sorts before any value; text uses the index's collation,
        // blind to case for TextCi; numbers compare as doubles, so "-0" and "0" return 0 and tie.
        const auto compare = [&](const std::string& a, const std::string& b) {
            if (a == "<null>" || b == "<null>") return (b == "<null>") - (a == "<null>");
            if (c.text) return CollateText(a, b, (c.options & ixCaseInsensitive) != 0);
            const double x = std::stod(a), y = std::stod(b);
            return (x > y) - (x < y);
        };
        // Descending flips the key comparison, null placement included, but ties fall back to
        // ascending Id, the order rows were added, in both directions.
        const int sign = (c.options & ixDescending) != 0 ? -1 : 1;
        std::vector<int> order(kRows);
        for (int id = 0; id < kRows; ++id) order[static_cast<std::size_t>(id)] = id;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int byKey = sign * compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
            return byKey != 0 ? byKey < 0 : a < b;
        });
        Strings expected;
        for (const int id : order) expected.push_back(std::to_string(id));
        for (TMemTable* t : {&table, &loaded}) {
            SCOPED_TRACE(t->Name());
            t->SetIndexName(c.index);
            EXPECT_EQ(Column(*t, "Id"), expected);
            // The expected hit for each searched key is the first row in model order whose key
            // compares equal; for TextCi that is the first of the Williamson and WILLIAMSON rows.
            // Keys no row holds after the random fill and edits must not be found.
            for (const std::string& key : c.text ? names : rates) {
                if (key == "<null>") continue;
                const auto first = std::find_if(order.begin(), order.end(), [&](int id) {
                    return compare(keys[static_cast<std::size_t>(id)], key) == 0;
                });
                // The index was made active just above, so the key is read against it.
                t->SetKey();
                t->FieldByName(c.text ? "Name" : "Rate").SetAsString(key);
                ASSERT_EQ(t->GotoKey(), first != order.end()) << key;
                if (first != order.end()) {
                    EXPECT_EQ(t->FieldByName("Id").AsInteger(), *first) << key;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kvr
