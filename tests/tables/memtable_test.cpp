// The memory table's lifecycle, editing, navigation and events.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/errors.h"

#include "table_fixture.h"

namespace kvr {
namespace {

using test::AddRow;
using test::Column;
using test::ErrorOf;

// Each test starts from mtTest with Id and a 20-character Name and one non-unique index ByName,
// which is not current until a test selects it.
class MemTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::DefineTable(table, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 20}},
                          {{"ByName", "Name"}});
    }
    TMemTable table{"mtTest"};
};

// With no index current, rows are listed in the order they were added.
TEST_F(MemTableTest, RowsKeepTheOrderTheyWereAdded) {
    AddRow(table, {"3", "c"});
    AddRow(table, {"1", "a"});
    AddRow(table, {"2", "b"});
    EXPECT_EQ(Column(table, "Id"), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(table.RecordCount(), 3);
}

// Insert on the second row places the new row before it: 1, 9, 2.
TEST_F(MemTableTest, InsertGoesBeforeTheCurrentRowInRowOrder) {
    AddRow(table, {"1", "a"});
    AddRow(table, {"2", "b"});
    table.First();
    table.Next();
    table.Insert();
    table.FieldByName("Id").SetAsInteger(9);
    table.Post();
    EXPECT_EQ(Column(table, "Id"), (std::vector<std::string>{"1", "9", "2"}));
    // Under a named index the new row takes its key position instead.
    table.SetIndexName("ByName");
    table.First();
    table.Insert();
    table.FieldByName("Name").SetAsString("zz");
    table.Post();
    // The row with Id 9 has no Name, so its empty text sorts first under ByName, and zz sorts
    // last.
    EXPECT_EQ(Column(table, "Name"), (std::vector<std::string>{"", "a", "b", "zz"}));
}

// Each insert goes before the last row, which stays the 0 row: 1 goes before 0, 2 between 1 and 0,
// and so on, so ids read 1, 2, ..., 100, 0.
TEST_F(MemTableTest, ManyInsertsBeforeTheSameRowKeepTheirOrder) {
    AddRow(table, {"0", "end"});
    for (int i = 1; i <= 100; ++i) {
        table.Last();
        table.Insert();
        table.FieldByName("Id").SetAsInteger(i);
        table.Post();
    }
    table.Last();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 0);
    table.First();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1);
    table.Next();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 2);
}

// Edit with no rows starts a new row in Insert state instead of failing.
TEST_F(MemTableTest, EditOnAnEmptyTableStartsANewRow) {
    table.Edit();
    EXPECT_EQ(table.State(), TDataSetState::Insert);
    table.FieldByName("Id").SetAsInteger(5);
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
}

// Cancel restores the old value of an edited row and drops an appended one.
TEST_F(MemTableTest, CancelAbandonsNewAndEditedRows) {
    AddRow(table, {"1", "a"});
    table.Edit();
    table.FieldByName("Name").SetAsString("changed");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "a");
    table.Append();
    table.FieldByName("Id").SetAsInteger(2);
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 1);
}

// Moving off an appended row posts it only if a field was written; otherwise it is dropped and the
// table is back in Browse.
TEST_F(MemTableTest, MovingStoresAWrittenRowAndDropsAnUntouchedOne) {
    AddRow(table, {"1", "a"});
    table.Append();
    table.First();
    EXPECT_EQ(table.RecordCount(), 1) << "a new row with no field written is abandoned";
    table.Append();
    table.FieldByName("Id").SetAsInteger(2);
    table.First();
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.State(), TDataSetState::Browse);
}

// RecordStatus stays 0 after an edit posted with nothing written and becomes 1 once a field
// changes.
TEST_F(MemTableTest, ChangeStatusFollowsEdits) {
    AddRow(table, {"1", "a"});
    table.First();
    EXPECT_EQ(table.RecordStatus(), 0);
    table.Edit();
    table.Post();
    EXPECT_EQ(table.RecordStatus(), 0) << "nothing was written";
    table.Edit();
    table.FieldByName("Name").SetAsString("b");
    table.Post();
    EXPECT_EQ(table.RecordStatus(), 1);
}

// The message uses DisplayLabel rather than the field name; the failed Post keeps the row in
// Insert with its values.
TEST_F(MemTableTest, RequiredFieldMustHaveAValue) {
    table.FieldByName("Name").Required = true;
    table.FieldByName("Name").DisplayLabel = "Last Name";
    table.Append();
    table.FieldByName("Id").SetAsInteger(1);
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Field 'Last Name' must have a value");
    EXPECT_EQ(table.State(), TDataSetState::Insert) << "a failed store keeps the pending row";
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1);
}

// Missing fields fail with the table name as prefix, FindField returns null, and lookups ignore
// letter case. A closed table refuses RecordCount, and a table without fields can neither open nor
// load without a format.
TEST_F(MemTableTest, FailureMessagesOfTheTable) {
    EXPECT_EQ(ErrorOf([&] { table.FieldByName("Nope"); }), "mtTest: Field 'Nope' not found");
    EXPECT_EQ(table.FindField("nope"), nullptr);
    EXPECT_EQ(&table.FieldByName("NAME"), &table.FieldByName("name"));
    table.Close();
    EXPECT_EQ(ErrorOf([&] { table.RecordCount(); }), "mtTest: Cannot perform this operation on a closed dataset");
    TMemTable bare("mtBare");
    EXPECT_EQ(ErrorOf([&] { bare.Open(); }), "There must be at least one field");
    EXPECT_EQ(ErrorOf([&] { bare.LoadFromFile("x"); }), "No format specified.");
}

// Close drops the field objects, so FieldCount is 0, but keeps the definitions; Open makes the
// fields anew with no rows.
TEST_F(MemTableTest, CloseAndOpenGiveAnEmptyTableWithTheSameDefinitions) {
    AddRow(table, {"1", "a"});
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.FieldCount(), 0);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.FieldCount(), 2);
    EXPECT_EQ(table.IndexDefs.Count(), 1);
}

// EmptyTable removes rows only; the index stays current and new rows are accepted.
TEST_F(MemTableTest, EmptyTableKeepsDefinitionsAndActiveIndex) {
    table.SetIndexName("ByName");
    AddRow(table, {"1", "a"});
    table.EmptyTable();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.IndexName(), "ByName");
    AddRow(table, {"2", "b"});
    EXPECT_EQ(table.RecordCount(), 1);
}

// An empty table is at both Eof and BOF. First, Next and Prior scroll, but the second Next finds
// no row and does not, so four moves give three scrolls.
TEST_F(MemTableTest, NavigationFlagsAndEvents) {
    int scrolls = 0, posts = 0;
    table.AfterScroll.Add([&](TMemTable&) { ++scrolls; });
    table.AfterPost.Add([&](TMemTable&) { ++posts; });
    table.First();
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.BOF());
    AddRow(table, {"1", "a"});
    AddRow(table, {"2", "b"});
    EXPECT_EQ(posts, 2);
    scrolls = 0;
    table.First();
    EXPECT_FALSE(table.Eof());
    table.Next();
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 2) << "the cursor stays on the last row";
    table.Prior();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1);
    EXPECT_EQ(scrolls, 3);
}

// What a view hears, as "kind@row" texts, with the value the view would read
// for the changed row at the moment it is told.
class ChangeLog {
public:
    // Subscribes on construction and keeps the id so the destructor can unsubscribe; the log must
    // not outlive the table.
    explicit ChangeLog(TMemTable& table) : table_(table) {
        id_ = table.AddChangeListener([this](const TableChange& change) { Record(change); });
    }
    ~ChangeLog() { table_.RemoveChangeListener(id_); }
    std::vector<std::string> Take() { return std::exchange(entries_, {}); }

private:
    void Record(const TableChange& change) {
        // names is indexed by the Kind value, so its order must follow TableChange::Kind's.
        static const char* const names[] = {"reset", "inserted", "removed", "changed", "current", "state"};
        std::string entry = names[static_cast<int>(change.kind)] + std::string("@") + std::to_string(change.row);
        // For a changed row, Name is read at the moment of the notice, showing what a view would
        // see then.
        if (change.kind == TableChange::Kind::RowChanged) entry += "=" + table_.FieldByName("Name").AsString();
        entries_.push_back(std::move(entry));
    }
    TMemTable& table_;
    int id_;
    std::vector<std::string> entries_;
};

using Strings = std::vector<std::string>;

TEST_F(MemTableTest, ViewsAreToldWhatChangedAfterTheChange) {
    table.SetIndexName("ByName");
    AddRow(table, {"1", "b"});
    AddRow(table, {"2", "d"});
    ChangeLog log(table);

    AddRow(table, {"3", "c"});
    // The pending row, at -1, is told twice, as it starts and when c is written, then is inserted
    // at its sorted place 1, between b and d.
    EXPECT_EQ(log.Take(), (Strings{"state@-1", "changed@-1=", "changed@-1=c", "inserted@1", "current@1"}));

    table.First();
    table.Edit();
    table.FieldByName("Name").SetAsString("e");  // the view reads the new value when told
    EXPECT_EQ(log.Take(), (Strings{"current@0", "state@-1", "changed@0=e"}));
    table.Post();  // b -> e moves from the top to the bottom
    // The key b becomes e, so the row moves from 0 to the end, 2.
    EXPECT_EQ(log.Take(), (Strings{"removed@0", "inserted@2", "current@2"}));

    table.Edit();
    table.FieldByName("Id").SetAsInteger(9);
    table.Post();  // the key did not change: the row stays where it was
    EXPECT_EQ(log.Take(), (Strings{"state@-1", "changed@2=e", "changed@2=e", "current@2"}));

    table.Edit();
    table.FieldByName("Name").SetAsString("x");
    table.Cancel();
    // Cancel tells the state change and the restored value e.
    EXPECT_EQ(log.Take(), (Strings{"state@-1", "changed@2=x", "state@-1", "changed@2=e"}));

    table.OnFilterRecord = [](TMemTable& t, bool& accept) { accept = t.FieldByName("Name").AsString() != "c"; };
    table.SetFiltered(true);
    // Turning the filter on resets views and makes row 0 current.
    EXPECT_EQ(log.Take(), (Strings{"reset@-1", "current@0"}));
    table.Last();
    table.Edit();
    table.FieldByName("Name").SetAsString("c");
    table.Post();  // the filter now hides the edited row
    // The hidden row is removed from row 1 and the cursor goes to row 0.
    EXPECT_EQ(log.Take(), (Strings{"current@1", "state@-1", "changed@1=c", "removed@1", "current@0"}));
}

// Disabling nests: nothing is heard until the second enable, which gives one reset for everything
// held back.
TEST_F(MemTableTest, DisabledControlsHoldBackEveryChangeUntilOneReset) {
    ChangeLog log(table);
    table.DisableControls();
    table.DisableControls();
    AddRow(table, {"2", "b"});
    table.First();
    table.EnableControls();
    EXPECT_EQ(log.Take(), Strings{});
    table.EnableControls();
    EXPECT_EQ(log.Take(), Strings{"reset@-1"});

    // Each of these operations starts what it tells with a reset.
    for (const auto& reset : std::vector<std::function<void()>>{
             [&] { table.EmptyTable(); }, [&] { table.Close(); }, [&] { table.Open(); },
             [&] { table.SetIndexName("ByName"); }, [&] { table.Refresh(); }}) {
        reset();
        const Strings heard = log.Take();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), "reset@-1");
    }
}

// The grid and the window's own flags both subscribe; a subscriber may leave
// or add others while it is being told.
TEST_F(MemTableTest, EventsHaveManySubscribersWhoMayComeAndGoDuringACall) {
    std::vector<std::string> calls;
    int second = 0, third = 0;
    const int first = table.AfterPost.Add([&](TMemTable&) {
        calls.push_back("first");
        table.AfterPost.Remove(second);
        third = table.AfterPost.Add([&](TMemTable&) { calls.push_back("third"); });
    });
    second = table.AfterPost.Add([&](TMemTable&) { calls.push_back("second"); });
    AddRow(table, {"1", "a"});
    // The first handler removes second before its turn and adds third, which runs only from the
    // next post on.
    EXPECT_EQ(calls, Strings{"first"}) << "second was removed before its turn; third joins next time";
    table.AfterPost.Remove(first);
    calls.clear();
    AddRow(table, {"2", "b"});
    EXPECT_EQ(calls, Strings{"third"});

    int scrolls = 0;
    table.AfterScroll.Add([&](TMemTable&) { ++scrolls; });
    // leaving removes itself on its first call: First runs both handlers, Next only one, three in
    // all.
    const int leaving = table.AfterScroll.Add([&](TMemTable& t) { t.AfterScroll.Remove(leaving); ++scrolls; });
    table.First();
    table.Next();
    EXPECT_EQ(scrolls, 3);

    int heard = 0;
    int listener = 0;
    // The listener removes itself on its first notice, so Refresh's reset is not heard.
    listener = table.AddChangeListener([&](const TableChange&) {
        ++heard;
        table.RemoveChangeListener(listener);
    });
    table.First();
    table.Refresh();
    EXPECT_EQ(heard, 1);
}

// A view keeps fields across a reload through TFieldRef; the table's field
// objects themselves are made anew.
TEST_F(MemTableTest, FieldReferencesSurviveRedefinition) {
    const TFieldRef name(table.FieldByName("Name"));
    const TFieldRef id(table.FieldByName("Id"));
    AddRow(table, {"1", "a"});
    ASSERT_NE(name.Get(), nullptr);
    EXPECT_EQ(name.Get()->AsString(), "a");

    // The table is redefined with NAME; the reference finds the new field by name whatever the
    // letter case, Id's reference turns null, and Close makes every reference null.
    test::DefineTable(table, {{"Extra", FieldType::Integer}, {"NAME", FieldType::String, 5}});
    AddRow(table, {"7", "z"});
    ASSERT_NE(name.Get(), nullptr);
    EXPECT_EQ(name.Get(), &table.FieldByName("Name"));
    EXPECT_EQ(name.Get()->AsString(), "z");
    EXPECT_EQ(id.Get(), nullptr) << "the field is gone, and the reference says so";
    table.Close();
    EXPECT_EQ(name.Get(), nullptr);
    EXPECT_EQ(TFieldRef().Get(), nullptr);
}

TEST_F(MemTableTest, FieldPositionOutOfRangeFailsWithTheTablesMessage) {
    // With two fields, -1, 2 and 1000 are all out of range, and each message carries the position.
    for (const int position : {-1, 2, 1000}) {
        SCOPED_TRACE(position);
        try {
            table.Fields(position);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "mtTest: List index out of bounds (" + std::to_string(position) + ")");
        }
    }
    EXPECT_EQ(table.Fields(1).FieldName(), "Name");
}

TEST_F(MemTableTest, LongTextsAndManyFieldsSurviveEditing) {
    TMemTable wide("mtWide");
    std::vector<test::FieldSpec> fields;
    // Twenty memo fields, field i holding i*100 copies of one letter, field 0 an empty text.
    for (int i = 0; i < 20; ++i) fields.push_back({"T" + std::to_string(i), FieldType::Memo});
    test::DefineTable(wide, fields);
    wide.Append();
    for (int i = 0; i < 20; ++i) wide.Fields(i).SetAsString(std::string(static_cast<std::size_t>(i * 100), 'a' + i % 26));
    wide.Post();
    wide.Edit();
    // Shortening field 7 must leave the other nineteen values unchanged.
    wide.Fields(7).SetAsString("short");
    wide.Post();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wide.Fields(i).AsString(),
                  i == 7 ? "short" : std::string(static_cast<std::size_t>(i * 100), 'a' + i % 26));
    }
}

}  // namespace
}  // namespace kvr
