/*
 * Checks that a TTableSnapshot taken of a TMemTable brings back the table's field and index
 * definitions, its active index, its rows and whether it was open. Each test takes the snapshot
 * and then replaces the table's definition with a one-field "Other" table. It adds a row, calls
 * Restore on the const snapshot and checks the table against what it held before.
 */
#include "tables/table_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"

namespace kvr {
namespace {

using test::Column;

// Gives the table two fields and one index, "byName" on Name. The binary format is set before the
// definition is made.
void DefineNames(TMemTable& table) {
    table.DefaultFormat = TableFormat::Binary;
    test::DefineTable(table, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 20}},
                      {{"byName", "Name"}});
}

TEST(TableSnapshotTest, GivesBackRowsDefinitionsAndIndexAfterTheTableWasReplaced) {
    TMemTable table("names");
    DefineNames(table);
    test::AddRow(table, {"1", "Ortiz"});
    test::AddRow(table, {"2", "Baker"});
    table.SetIndexName("byName");
    const TTableSnapshot held(table);

    test::DefineTable(table, {{"Other", FieldType::String, 5}});
    test::AddRow(table, {"x"});
    held.Restore();

    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.FieldDefs.Count(), 2);
    EXPECT_EQ(table.IndexName(), "byName");
    EXPECT_EQ(Column(table, "Name"), (std::vector<std::string>{"Baker", "Ortiz"}));
    EXPECT_EQ(Column(table, "Id"), (std::vector<std::string>{"2", "1"}));
}

TEST(TableSnapshotTest, ATableThatWasClosedComesBackClosedWithItsDefinitions) {
    TMemTable table("names");
    DefineNames(table);
    table.Close();
    const TTableSnapshot held(table);

    test::DefineTable(table, {{"Other", FieldType::String, 5}});
    test::AddRow(table, {"x"});
    held.Restore();

    // The closed state is restored as well, even though DefineTable and AddRow left the table
    // open.
    EXPECT_FALSE(table.Active());
    ASSERT_EQ(table.FieldDefs.Count(), 2);
    EXPECT_EQ(table.IndexDefs.Count(), 1);
}

}  // namespace
}  // namespace kvr
