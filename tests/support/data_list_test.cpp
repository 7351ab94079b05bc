/*
 * Tests TDataList, a list of TSortData entries that each hold an integer ID, a name and a Flag.
 * NewSortData appends entries in insertion order and keeps duplicates. Lookups return the first
 * match. The three sorts reorder the list in place. The text forms, Assign and LoadDLFromDataSet
 * render or append entries in list order. Entry and EntriesOf copy the list into comparable
 * values, so a whole list can be checked with one assertion.
 */
#include "support/data_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "tables/table_fixture.h"

namespace kvr {
namespace {

struct Entry {
    std::int32_t id;
    std::string name;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> EntriesOf(const TDataList& list) {
    std::vector<Entry> entries;
    for (int i = 0; i < list.Count(); ++i) entries.push_back({list.Items(i).ID(), list.Items(i).Name()});
    return entries;
}

void Fill(TDataList& list, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) list.NewSortData(e.id, e.name);
}

TEST(DataList, EntriesKeepInsertionOrderAndDuplicates) {
    TDataList list;
    Fill(list, {{30, "c"}, {10, "a"}, {20, "b"}});
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{30, "c"}, {10, "a"}, {20, "b"}}));

    TDataList twice;
    twice.NewSortData(5, "");
    TSortData& second = twice.NewSortData(5, "");
    EXPECT_EQ(twice.Count(), 2);
    EXPECT_EQ(twice.IndexofID(5), 0);
    // NewSortData returns a reference to the entry it stored, the same one that Items(1) yields.
    EXPECT_EQ(&second, &twice.Items(1));
}

TEST(DataList, LookupsFindTheFirstMatch) {
    TDataList list;
    Fill(list, {{7, "REG"}, {3, "OT"}, {7, "reg"}, {3, "OT"}});
    EXPECT_EQ(list.IndexofID(7), 0);
    EXPECT_EQ(list.IndexofID(3), 1);
    EXPECT_EQ(list.IndexofID(4), -1);
    // IndexofName and ItemByName need an exact, case-sensitive match, so "Ot" and "OT " miss.
    // IndexofIDName ignores case in the name, so (3, "ot") finds index 1.
    EXPECT_EQ(list.IndexofName("reg"), 2);
    EXPECT_EQ(list.IndexofName("OT"), 1);
    EXPECT_EQ(list.IndexofName("Ot"), -1);
    EXPECT_EQ(list.IndexofName("OT "), -1);
    EXPECT_EQ(list.IndexofIDName(7, "reg"), 0);
    EXPECT_EQ(list.IndexofIDName(3, "ot"), 1);
    EXPECT_EQ(list.IndexofIDName(3, "REG"), -1);
    EXPECT_EQ(list.ItemByName("reg"), &list.Items(2));
    EXPECT_EQ(list.ItemByName("Reg"), nullptr);
    EXPECT_EQ(list.NameToID("OT"), 3);
    // A name that is not in the list gives ID 0.
    EXPECT_EQ(list.NameToID("VAC"), 0);
}

TEST(DataList, LookupsInAnEmptyList) {
    const TDataList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexofID(0), -1);
    EXPECT_EQ(list.IndexofName(""), -1);
    EXPECT_EQ(list.IndexofIDName(0, ""), -1);
    EXPECT_EQ(list.ItemByName(""), nullptr);
    EXPECT_EQ(list.NameToID(""), 0);
    EXPECT_EQ(list.NamesCommaStr(), "");
    EXPECT_EQ(list.IDCommaStr(), "");
    EXPECT_EQ(list.Sum_of_IDs(), 0);
}

TEST(DataList, ItemsOutsideTheListAreRefused) {
    TDataList list;
    list.NewSortData(1, "a");
    for (int index : {-1, 1, 2}) {
        SCOPED_TRACE(index);
        try {
            list.Items(index);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // The message carries the refused index, for example "List index out of bounds (-1)".
            EXPECT_STREQ(e.what(), ("List index out of bounds (" + std::to_string(index) + ")").c_str());
        }
    }
}

TEST(DataList, ClearAllEmptiesTheListForNewEntries) {
    TDataList list;
    Fill(list, {{1, "a"}, {2, "b"}});
    list.ClearAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexofID(1), -1);
    list.NewSortData(9, "z");
    EXPECT_EQ(list.IndexofID(9), 0);
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{9, "z"}}));
}

TEST(DataList, EntriesChangeInPlace) {
    TDataList list;
    TSortData& entry = list.NewSortData(1, "a");
    entry.SetID(2);
    entry.SetName("b");
    entry.Flag = true;
    EXPECT_EQ(list.IndexofID(2), 0);
    EXPECT_EQ(list.IndexofName("b"), 0);
    EXPECT_TRUE(list.Items(0).Flag);
}

TEST(DataList, TextForms) {
    TDataList list;
    Fill(list, {{30, "REG"}, {-4, ""}, {0, "O\"T"}});
    // Each name is wrapped in double quotes and inner quotes are left as they are.
    EXPECT_EQ(list.NamesCommaStr(), "\"REG\",\"\",\"O\"T\"");
    EXPECT_EQ(list.IDCommaStr(), "30,-4,0");
    std::vector<std::string> lines{"kept"};
    list.ParseToMappedStrings(lines);
    // One "name TAB id" line per entry is appended after whatever the vector already held.
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "REG\t30", "\t-4", "O\"T\t0"}));
}

TEST(DataList, SumOfIDsDoesNotOverflow) {
    TDataList list;
    // 2147483647 + 2147483647 - 5 = 4294967289, which only fits because the sum is wider than 32
    // bits.
    Fill(list, {{2147483647, ""}, {2147483647, ""}, {-5, ""}});
    EXPECT_EQ(list.Sum_of_IDs(), 4294967289LL);
}

TEST(DataList, AssignAppendsCopies) {
    TDataList target;
    Fill(target, {{1, "a"}});
    TDataList source;
    Fill(source, {{2, "b"}, {3, "c"}});
    target.Assign(source);
    EXPECT_EQ(EntriesOf(target), (std::vector<Entry>{{1, "a"}, {2, "b"}, {3, "c"}}));
    source.Items(0).SetName("changed");
    EXPECT_EQ(target.Items(1).Name(), "b");
    // Assigning the list to itself appends the three entries it held at the start, so the count
    // goes from 3 to 6.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 6);
}

TEST(DataList, Sorts) {
    const std::vector<Entry> entries{{2, "b"}, {-1, "B"}, {2, "a"}, {10, "\xE9t\xE9"}, {-1, "A"}, {0, "e"}};
    TDataList list;
    Fill(list, entries);
    // Orders by ID, then by name among equal IDs, so the two -1 entries come as A then B.
    list.IDNameSort();
    EXPECT_EQ(EntriesOf(list),
              (std::vector<Entry>{{-1, "A"}, {-1, "B"}, {0, "e"}, {2, "a"}, {2, "b"}, {10, "\xE9t\xE9"}}));

    // Lowercase comes before its uppercase letter here, a before A and b before B, whatever their
    // IDs.
    list.NameSort();
    EXPECT_EQ(EntriesOf(list),
              (std::vector<Entry>{{2, "a"}, {-1, "A"}, {2, "b"}, {-1, "B"}, {0, "e"}, {10, "\xE9t\xE9"}}));

    // Only the IDs are compared, because the order among equal IDs is not asserted.
    list.IDSort();
    std::vector<std::int32_t> ids;
    for (const Entry& e : EntriesOf(list)) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, -1, 0, 2, 2, 10}));
}

TEST(DataList, LoadsFromATableFromFirstRowToLast) {
    TMemTable table{"mtTest"};
    test::DefineTable(table, {{"Id", FieldType::Integer}, {"Earn", FieldType::String, 4}});
    test::AddRow(table, {"12", "REG"});
    test::AddRow(table, {"", "OT"});
    test::AddRow(table, {"7", ""});
    // The cursor is left on the last row, yet loading still starts from the first.
    table.Last();

    TDataList list;
    list.NewSortData(1, "kept");
    // Field names match ignoring case, an empty Id loads as 0, and the entry already in the list
    // stays ahead of the loaded ones.
    list.LoadDLFromDataSet(table, "id", "EARN");
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{1, "kept"}, {12, "REG"}, {0, "OT"}, {7, ""}}));
}

}  // namespace
}  // namespace kvr
