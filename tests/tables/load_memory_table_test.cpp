// Loading table files through the scratch table, and field copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "support/datetime.h"
#include "tables/load_memory_table.h"
#include "tables/schemas.h"
#include "tables/util_table.h"
#include "binary/binary_file_builder.h"
#include "table_fixture.h"
#include "test_support/temp_dir.h"

namespace kvr {
namespace {

using test::AddRow;

// Fixture for loading through the scratch table: source is filled and saved to build test files,
// and messages and events collect what the loader and util report. Every Load call here reads
// through the same scratch table.
class LoadMemoryTableTest : public ::testing::Test {
protected:
    // Both tables start in binary format, so a plain Save writes a binary file and a load with no
    // named format expects binary unless a test changes the scratch format.
    LoadMemoryTableTest() {
        scratch.DefaultFormat = TableFormat::Binary;
        source.DefaultFormat = TableFormat::Binary;
    }
    // Writes the table into the temporary directory in its current DefaultFormat and returns the
    // full path, ready to pass to Load.
    std::string Save(TMemTable& table, const char* name) {
        const std::string path = dir.File(name);
        table.SaveToFile(path);
        return path;
    }
    // Runs LoadMemoryTable with a TableLoader made of the fixture's scratch and utility tables, a
    // sink that appends each message to messages, and a callback that increments events; format
    // and layout are passed on as given, defaulting to none.
    bool Load(const std::string& path, TMemTable& target, std::optional<TableFormat> format = std::nullopt,
              const TableLayout& layout = {}) {
        return LoadMemoryTable(path, target, TableLoader{scratch, util, [&](const std::string& m) { messages.push_back(m); },
                                                        [&] { ++events; }},
                               format, layout);
    }
    test::TempDir dir;
    // The scratch table every file is read into before its rows reach the target; its
    // DefaultFormat decides how a file is read when no format is named.
    TMemTable scratch{"mtDummy"};
    TMemTable source{"mtSource"};
    // Every message from the loader and from util, in the order given, so tests can compare the
    // whole list at once.
    std::vector<std::string> messages;
    // util reports into the same list as the loader's sink, so errors from LoadFields and
    // CopyTableFldDefs show up in messages too.
    TU_Table util{[&](const std::string& m) { messages.push_back(m); }};
    // Counts calls to the loader's second callback; one successful load of a file raises it by
    // one, not once per row.
    int events = 0;
};

// The expected text is the field names, a tilde, then one code per field: I0 for Integer, S20 for
// a String of size 20, D0 for Date. Wide and When get no code and are left out, and names holding
// a blank are quoted.
TEST_F(LoadMemoryTableTest, FieldListTextQuotesNamesWithBlanks) {
    test::DefineTable(source, {{"Id", FieldType::Integer}, {"Last Name", FieldType::String, 20},
                               {"Hire Date", FieldType::Date}, {"Wide", FieldType::WideString, 10},
                               {"When", FieldType::Time}});
    EXPECT_EQ(TU_Table::GetFld_Defs(source, false), "Id,\"Last Name\",\"Hire Date\"~I0,S20,D0");
    TMemTable target("mtTarget");
    // The copy is rebuilt from that definition text, so it has only the three coded fields.
    util.CopyTableFldDefs(source, target, false);
    ASSERT_EQ(target.FieldDefs.Count(), 3);
    EXPECT_EQ(target.FieldDefs[1].Name, "Last Name");
    EXPECT_EQ(target.FieldDefs[1].DataType, FieldType::String);
    EXPECT_EQ(target.FieldDefs[1].Size, 20);
    // D0 is read back as DateTime, so a Date field copied this way arrives as DateTime, while the
    // String keeps its size of 20.
    EXPECT_EQ(target.FieldDefs[2].DataType, FieldType::DateTime);
}

// Chop returns the text before the first separator and leaves the rest, without that separator, in
// its argument; with no separator it returns the whole text and leaves the argument empty.
TEST_F(LoadMemoryTableTest, ChopSplitsAtTheFirstSeparator) {
    std::string text = "a~b~c";
    EXPECT_EQ(TU_Table::Chop(text, '~'), "a");
    EXPECT_EQ(text, "b~c");
    text = "abc";
    EXPECT_EQ(TU_Table::Chop(text, '~'), "abc");
    EXPECT_EQ(text, "");
}

// Names and codes pair up in order: A with S1x, whose size is malformed and is reported, B with
// I0, which is defined, and C with q0, which is dropped without any message, so exactly one
// message and one field result.
TEST_F(LoadMemoryTableTest, MalformedSizeCodeIsReportedAndSkipped) {
    TMemTable target("mtTarget");
    util.LoadFields(target, "A,B,C", "S1x,I0,q0");
    ASSERT_EQ(messages, (std::vector<std::string>{"Unknown data type for memory table :S1x"}));
    ASSERT_EQ(target.FieldDefs.Count(), 1);
    EXPECT_EQ(target.FieldDefs[0].Name, "B");
}

// The two rows are saved Zed first, then Able; the loaded target lists ListId 8000-1 before
// 8000-2, which shows the file's first index QBEmpIndex1 is current after the load rather than row
// order.
TEST_F(LoadMemoryTableTest, QuickBooksCacheLoadsWithItsFirstIndexCurrent) {
    CreateQBEmployeeTable(source);
    AddRow(source, {"Zed", "Amy", "01/02/2003", "", "True", "12", "8000-2"});
    AddRow(source, {"Able", "Bob", "", "1 Main St", "False", "", "8000-1"});
    const std::string path = Save(source, "qbEmp.bin");

    TMemTable target("mtQBEmp");
    ASSERT_TRUE(Load(path, target));
    EXPECT_TRUE(messages.empty());
    // One event for the whole load, not one per row.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(target.IndexName(), "QBEmpIndex1");
    EXPECT_EQ(target.IndexDefs.Count(), 4);
    EXPECT_EQ(test::Column(target, "ListId"), (std::vector<std::string>{"8000-1", "8000-2"}));
    // The first row under the current index is the one saved second, with ListId 8000-1.
    target.First();
    // Null numbers and dates arrive as zero; null texts as empty text; Booleans stay as they were.
    EXPECT_FALSE(target.FieldByName("ID").IsNull());
    EXPECT_EQ(target.FieldByName("ID").AsInteger(), 0);
    EXPECT_FALSE(target.FieldByName("HiredDate").IsNull());
    EXPECT_EQ(target.FieldByName("HiredDate").AsDateTime(), 0.0);
    EXPECT_FALSE(target.FieldByName("LastName").IsNull());
    EXPECT_FALSE(target.FieldByName("IsActive").AsBoolean());
}

// The target's own field Other and its row are replaced: the load takes the five fields of the
// file, stores no rows because the file has none, and still makes the file's first index current.
TEST_F(LoadMemoryTableTest, EmptyFileGivesTheFilesStructureWithoutRows) {
    CreateQBWageTable(source);
    const std::string path = Save(source, "qbEarnCodes.bin");
    TMemTable target("mtQBPay");
    test::DefineTable(target, {{"Other", FieldType::Integer}});
    AddRow(target, {"1"});
    ASSERT_TRUE(Load(path, target));
    EXPECT_EQ(target.RecordCount(), 0);
    EXPECT_EQ(target.FieldCount(), 5);
    EXPECT_EQ(target.FindField("Other"), nullptr);
    EXPECT_EQ(target.IndexName(), "QBPayIndex1");
}

// Word has no type code, so W is left out; the values still line up by name, as B receives 3 and
// not W's 2.
TEST_F(LoadMemoryTableTest, TypesWithoutACodeAreLeftOut) {
    test::DefineTable(source, {{"A", FieldType::Integer}, {"W", FieldType::Word}, {"B", FieldType::Integer}});
    AddRow(source, {"1", "2", "3"});
    const std::string path = Save(source, "x.bin");
    TMemTable target("mtTarget");
    ASSERT_TRUE(Load(path, target));
    ASSERT_EQ(target.FieldCount(), 2);
    target.First();
    EXPECT_EQ(target.FieldByName("B").AsInteger(), 3);
}

// Under the unique index U on Id, the null Id is stored as 0, so the next row with 0 collides: it
// is reported once and skipped, and loading goes on to the row with 5.
TEST_F(LoadMemoryTableTest, RowThatCannotBeStoredIsReportedAndSkipped) {
    // Null and 0 are different keys in the file but both become 0 in the target.
    test::DefineTable(source, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 5}}, {{"U", "Id", ixUnique}});
    AddRow(source, {"<null>", "a"});
    AddRow(source, {"0", "b"});
    AddRow(source, {"5", "c"});
    const std::string path = Save(source, "dup.bin");
    TMemTable target("mtTarget");
    ASSERT_TRUE(Load(path, target));
    // Row failures are reported with the loader's prefix and do not make the load return false.
    EXPECT_EQ(messages, (std::vector<std::string>{"LoadMemoryTable: Duplicate index value. Operation aborted."}));
    EXPECT_EQ(test::Column(target, "Name"), (std::vector<std::string>{"a", "c"}));
}

// Two failures that stop a load: bytes that are no table file, and a path that does not exist.
// Each returns false with one message and leaves the target's single row in place.
TEST_F(LoadMemoryTableTest, UnreadableFileLeavesTheTargetAsItWas) {
    TMemTable target("mtTarget");
    test::DefineTable(target, {{"Keep", FieldType::Integer}});
    AddRow(target, {"1"});
    const std::string bad = dir.Write("bad.bin", "not a table");
    EXPECT_FALSE(Load(bad, target));
    EXPECT_EQ(messages, (std::vector<std::string>{"LoadMemoryTable:Invalid stream format"}));
    EXPECT_EQ(target.RecordCount(), 1);
    messages.clear();
    EXPECT_FALSE(Load(dir.File("missing.bin"), target));
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 returns 0 only when the message starts with the prefix; the text after
    // the prefix is not fixed by this test.
    EXPECT_EQ(messages[0].rfind("LoadMemoryTable:Cannot open file", 0), 0u) << messages[0];
    EXPECT_EQ(target.RecordCount(), 1);
}

// With no named format the scratch table's binary format is used and the CSV file fails; naming
// Csv for one load reads it, and the scratch format is Binary again afterwards.
TEST_F(LoadMemoryTableTest, AFormatNamedForOneLoadDoesNotChangeTheScratchFormat) {
    test::DefineTable(source, {{"Id", FieldType::Integer}});
    AddRow(source, {"4"});
    // From here source saves as CSV, so the file holds CSV text.
    source.DefaultFormat = TableFormat::Csv;
    const std::string csv = Save(source, "list.csv");
    TMemTable target("mtTarget");
    // The failure's message is cleared so the next load starts with an empty list.
    EXPECT_FALSE(Load(csv, target)) << "the scratch table reads binary";
    messages.clear();
    ASSERT_TRUE(Load(csv, target, TableFormat::Csv));
    EXPECT_EQ(scratch.DefaultFormat, TableFormat::Binary);
    EXPECT_EQ(test::Column(target, "Id"), (std::vector<std::string>{"4"}));
}

// Rows reach the target by being posted into it, so a handler on the target's AfterPost runs once
// per stored row: two rows, two calls.
TEST_F(LoadMemoryTableTest, PostsIntoTheTargetRunItsEvents) {
    CreateQBWageTable(source);
    AddRow(source, {"1", "Regular", "Hourly", "True", "1"});
    AddRow(source, {"2", "Overtime", "Hourly", "True", "2"});
    const std::string path = Save(source, "wages.bin");
    TMemTable target("mtQBPay");
    int posts = 0;
    target.AfterPost.Add([&](TMemTable&) { ++posts; });
    ASSERT_TRUE(Load(path, target));
    EXPECT_EQ(posts, 2);
}

// A file that stores no definitions is read with fresh ones, never with the
// fields and indexes of the file loaded before it.
TEST_F(LoadMemoryTableTest, EachLoadStartsFromAScratchTableWithoutDefinitions) {
    CreateQBEmployeeTable(source);
    AddRow(source, {"Zed", "Amy", "01/02/2003", "", "True", "12", "8000-2"});
    TMemTable employees("mtQBEmp");
    // This first load leaves the employee file's fields and indexes behind in the scratch table.
    ASSERT_TRUE(Load(Save(source, "qbEmp.bin"), employees));

    // A CSV list with a title line and two rows, each line ending in a comma before CRLF; it holds
    // no field or index definitions.
    const std::string plain = dir.Write("plain.csv", "\"Code\",\"Name\",\r\n\"A\",\"x\",\r\n\"B\",\"y\",\r\n");
    TMemTable list("mtKXEmp");
    ASSERT_TRUE(Load(plain, list, TableFormat::Csv));
    // The streamed text is evaluated only when the expectation fails, when messages is non-empty,
    // so front() then has an element.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // No indexes means none of the employee indexes carried over; two fields means the trailing
    // comma adds no empty column.
    EXPECT_EQ(list.IndexDefs.Count(), 0);
    ASSERT_EQ(list.FieldCount(), 2);
    EXPECT_EQ(test::Column(list, "Name"), (std::vector<std::string>{"x", "y"}));
}

// Rows moved over whole must come out exactly as appending each and copying
// its values field by field would store them, nulls included.
TEST_F(LoadMemoryTableTest, RowsMovedWholeEqualRowsCopiedFieldByField) {
    // Two indexes, the unique U on Id and ByName on Name then Id, with every coded field type so
    // the row move covers each kind of value.
    test::DefineTable(source,
                      {{"Id", FieldType::Integer}, {"Name", FieldType::String, 6}, {"On", FieldType::Boolean},
                       {"Rate", FieldType::Float}, {"Pay", FieldType::Currency}, {"When", FieldType::DateTime}},
                      {{"U", "Id", ixUnique}, {"ByName", "Name;Id"}});
    AddRow(source, {"3", "carl", "True", "1.5", "12.3456", "01/02/2003"});
    // A row of nulls in every field; its Id becomes 0 in the target.
    AddRow(source, {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"});
    AddRow(source, {"0", "dup", "False", "0", "0", ""});  // 0 collides with the null above once copied
    // An empty name, a negative zero rate, a negative amount and an early date, edge values that a
    // whole-row move must store as written.
    AddRow(source, {"1", "", "False", "-0", "-1", "31/12/1899"});
    const std::string path = Save(source, "all.bin");

    TMemTable moved("mtMoved");
    int posts = 0;
    moved.AfterPost.Add([&](TMemTable&) { ++posts; });
    ASSERT_TRUE(Load(path, moved));
    // Of four rows three are stored; the 0 row collides with the null row on U and is reported
    // once.
    EXPECT_EQ(messages, (std::vector<std::string>{"LoadMemoryTable: Duplicate index value. Operation aborted."}));
    EXPECT_EQ(posts, 3);

    // The same rows, appended and copied one field at a time from the scratch table.
    TMemTable copied("mtCopied");
    // The copy takes its fields from the scratch table as the last load left it and its indexes
    // from the source, then makes U current as the load did.
    util.CopyTableFldDefs(scratch, copied, false);
    copied.IndexDefs.Assign(source.IndexDefs);
    copied.Open();
    copied.SetIndexName("U");
    // The scratch format is set explicitly so this direct read is binary.
    scratch.DefaultFormat = TableFormat::Binary;
    scratch.LoadFromFile(path);
    // Each row is appended, filled and posted; a post that fails, here the duplicate, is cancelled
    // so the next Append starts clean, which matches a skipped row.
    for (scratch.First(); !scratch.Eof(); scratch.Next()) {
        try {
            copied.Append();
            TU_Table::CopyTableFields(copied, scratch, "ALL");
            copied.Post();
        } catch (const std::exception&) {
            copied.Cancel();
        }
    }
    // Both tables are saved as CSV and compared byte for byte, covering row order under U and
    // every stored value, nulls included.
    moved.DefaultFormat = copied.DefaultFormat = TableFormat::Csv;
    EXPECT_EQ(moved.SaveToBytes(), copied.SaveToBytes());
    // The whole-row load leaves U current, as the copy set it.
    EXPECT_EQ(moved.IndexName(), "U");
    moved.First();
    // The first row under U is the all-null row, now keyed by Id 0.
    EXPECT_TRUE(moved.FieldByName("On").IsNull()) << "a null Boolean stays null";
    EXPECT_FALSE(moved.FieldByName("Name").IsNull()) << "a null text arrives as empty text";
}

// Each pair is (null, i) and (0, i); the null becomes 0, so the second of every pair collides on
// U, 25 failures in all. With a limit of 10, ten messages are given in full and one more counts
// the other 15, while the 25 first rows are stored.
TEST_F(LoadMemoryTableTest, RowMessagesBeyondTheLimitAreCountedInOne) {
    // Null and 0 are different keys in the file but both become 0 in the target.
    test::DefineTable(source, {{"Id", FieldType::Integer}, {"Code", FieldType::Integer}}, {{"U", "Id;Code", ixUnique}});
    for (int i = 0; i < 25; ++i) {
        AddRow(source, {"<null>", std::to_string(i)});
        AddRow(source, {"0", std::to_string(i)});
    }
    const std::string path = Save(source, "dups.bin");
    TMemTable target("mtTarget");
    // The events callback is left empty here and the last argument, 10, is the limit on row
    // messages.
    ASSERT_TRUE(LoadMemoryTable(path, target,
                                TableLoader{scratch, util, [&](const std::string& m) { messages.push_back(m); }, {}, 10}));
    ASSERT_EQ(messages.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(messages[i], "LoadMemoryTable: Duplicate index value. Operation aborted.");
    EXPECT_EQ(messages.back(), "LoadMemoryTable: 15 more rows could not be stored either.");
    EXPECT_EQ(target.RecordCount(), 25);
}

// An index definition naming a field the table lacks, in a file without field
// definitions, fails the load and leaves the table's indexes usable.
TEST_F(LoadMemoryTableTest, IndexOnAMissingFieldFailsTheLoadCleanly) {
    // A file built by hand: a signature and a number, an empty field list, then an index list of
    // two entries. ByById names Id, which the table has, and ByGone names Gone, which it lacks.
    test::BinaryFileBuilder file;
    file.Signature().Int(251);
    file.ListStart().End();
    file.ListStart();
    file.Text("ById").Text("Id").Text("ById").Bool(false).Bool(false).Bool(false).Bool(true);
    file.Text("ByGone").Text("Gone").Text("ByGone").Bool(false).Bool(false).Bool(false).Bool(false);
    file.End();
    // A type header and an empty row list end the file.
    file.TypeHeader({3}).ListStart().End();
    TMemTable table("mtTarget");
    table.DefaultFormat = TableFormat::Binary;
    test::DefineTable(table, {{"Id", FieldType::Integer}}, {{"ById", "Id", ixUnique}});
    table.SetIndexName("ById");
    // The load fails with the table's own message for a missing field.
    EXPECT_EQ(test::ErrorOf([&] { table.LoadFromBytes(file.Str()); }), "mtTarget: Field 'Gone' not found");
    // The unique index ById still works after the failure: a second row with Id 1 is rejected as a
    // duplicate.
    AddRow(table, {"1"});
    EXPECT_EQ(test::ErrorOf([&] { AddRow(table, {"1"}); }), "Duplicate index value. Operation aborted.");
    // Cancel drops the rejected pending row, so one stored row remains under ById.
    table.Cancel();
    EXPECT_EQ(table.IndexName(), "ById");
    EXPECT_EQ(table.RecordCount(), 1);
}

// A view of the target hears one reset for a whole load, however many rows.
TEST_F(LoadMemoryTableTest, AViewOfTheTargetHearsOneResetPerLoad) {
    // Runs once per format, saving and loading a fresh file and a fresh target each time.
    for (const TableFormat format : {TableFormat::Binary, TableFormat::Csv}) {
        SCOPED_TRACE(format == TableFormat::Csv ? "csv" : "binary");
        test::DefineTable(source, {{"Id", FieldType::Integer}});
        for (int i = 0; i < 50; ++i) AddRow(source, {std::to_string(i)});
        source.DefaultFormat = format;
        const std::string path = Save(source, "rows.tbl");
        TMemTable target("mtTarget");
        int posts = 0;
        std::vector<TableChange::Kind> heard;
        target.AfterPost.Add([&](TMemTable&) { ++posts; });
        // The listener records only the kind of each change.
        target.AddChangeListener([&](const TableChange& change) { heard.push_back(change.kind); });
        ASSERT_TRUE(Load(path, target, format));
        // Through the loader a view hears one Reset and nothing per row, yet AfterPost runs for
        // all 50 rows.
        EXPECT_EQ(heard, std::vector<TableChange::Kind>{TableChange::Kind::Reset});
        EXPECT_EQ(posts, 50) << "the owner's flags still see every post";

        // The same file loaded straight into the target with LoadFromFile must also give one
        // Reset, followed at most by one further change.
        heard.clear();
        target.DefaultFormat = format;
        target.LoadFromFile(path);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), TableChange::Kind::Reset);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), TableChange::Kind::Reset), 1);
        EXPECT_LE(heard.size(), 2u) << "a reset and the first row made current, nothing per row";
    }
}

// The payroll layout, as the main window gives it for its payroll table.
void PayrollLayout(TMemTable& table) { CreatePayrollTable(table, 1); }

// A payroll as the time system exports it, or as the program archives it.
void WritePayrollRows(TMemTable& pay) {
    CreatePayrollTable(pay, 1);
    // Two rows of seven cells; their fourth cells, REG and OT, are read back from the Earn column.
    AddRow(pay, {"1001", "Office", "", "REG", "", "05/03/2018", "480"});
    AddRow(pay, {"1002", "Plant", "", "OT", "", "05/03/2018", "90"});
}

// The program's own binary files (an archive put back under the export's
// name, a cache) are read as binary where the operator's files are CSV.
TEST_F(LoadMemoryTableTest, ABinaryFileIsReadAsOneWhateverTheCurrentFormat) {
    WritePayrollRows(source);
    const std::string archive = Save(source, "qbData.bin20180305");
    // The scratch table is set to CSV, so the binary archive must be recognised although the
    // current format says otherwise.
    scratch.DefaultFormat = TableFormat::Csv;
    // Once with no format named and once with Csv named; both must read the binary file.
    for (const std::optional<TableFormat> named : {std::optional<TableFormat>(), std::optional(TableFormat::Csv)}) {
        TMemTable target("mtPay");
        ASSERT_TRUE(Load(archive, target, named, PayrollLayout));
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(test::Column(target, "Earn"), (std::vector<std::string>{"REG", "OT"}));
        // Time comes out as Integer, from the definitions stored in the binary file.
        EXPECT_EQ(target.FieldByName("Time").DataType(), FieldType::Integer);
        // Each load leaves the scratch table's CSV format as it was.
        EXPECT_EQ(scratch.DefaultFormat, TableFormat::Csv);
    }
}

// A CSV file without definitions gets the types and indexes of the table's
// own layout, so the time system's export loads as one with definitions; a
// column the layout lacks is carried as text, and titles match the layout's
// fields whatever their letter case.
TEST_F(LoadMemoryTableTest, ACsvFileWithoutDefinitionsIsReadOntoTheTablesOwnLayout) {
    scratch.DefaultFormat = TableFormat::Csv;
    // A .bin name holding CSV text whose titles differ in case from the layout, as LAST NAME does,
    // with a Dept column.
    const std::string list = dir.Write("kxEmp.bin",
                                       "\"Id\",\"LAST NAME\",\"First Name\",\"Hire Date\",\"Dept\",\r\n"
                                       "\"1002\",\"Brown\",\"Linda\",\"06/07/2015\",\"Office\",\r\n"
                                       "\"1001\",\"Anderson\",\"Jennifer\",\"02/12/2019\",\"Plant\",\r\n");
    TMemTable target("mtKXEmp");
    // CreateTimeSystemEmployeeTable supplies the types and indexes the file lacks.
    ASSERT_TRUE(Load(list, target, TableFormat::Csv, CreateTimeSystemEmployeeTable));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(target.FieldByName("Id").DataType(), FieldType::Integer);
    EXPECT_EQ(target.FieldByName("Hire Date").DataType(), FieldType::DateTime);
    EXPECT_EQ(target.FieldByName("Dept").DataType(), FieldType::String);
    EXPECT_EQ(target.IndexName(), "EmpIDX");
    // Under EmpIDX, Anderson comes before Brown although Brown was first in the file.
    EXPECT_EQ(test::Column(target, "Last Name"), (std::vector<std::string>{"Anderson", "Brown"}));
    // Linking searches by names and hire date, validation by number.
    target.SetKey();
    target.FieldByName("Last Name").SetAsString("Brown");
    target.FieldByName("First Name").SetAsString("Linda");
    // The file's 06/07/2015 was read day first: EncodeDate(2015, 7, 6) is 6 July, and the key
    // finds the Office row.
    target.FieldByName("Hire Date").SetAsDateTime(EncodeDate(2015, 7, 6));
    ASSERT_TRUE(target.GotoKey());
    EXPECT_EQ(target.FieldByName("Dept").AsString(), "Office");
    // EmpIDX2 is searched by Id; 1001 finds Jennifer.
    target.SetIndexName("EmpIDX2");
    target.SetKey();
    target.FieldByName("Id").SetAsInteger(1001);
    ASSERT_TRUE(target.GotoKey());
    EXPECT_EQ(target.FieldByName("First Name").AsString(), "Jennifer");
}

// What is no table file of the target's kind fails with a message, and the
// table keeps what it held.
TEST_F(LoadMemoryTableTest, AFileThatHoldsNoTableOfTheTargetsKindFails) {
    CreateQBEmployeeTable(source);
    AddRow(source, {"Zed", "Amy", "01/02/2003", "", "True", "12", "8000-2"});
    const std::string qbEmployees = Save(source, "qbEmp.bin");
    std::string noise;
    // 600 bytes made by a fixed arithmetic pattern, neither a table file nor a titled list.
    for (int i = 0; i < 600; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
    const std::string neither =
        "LoadMemoryTable:The file is neither a table file nor a list whose first line names the columns of this table.";
    // Each case names a file, the layout the target is built with, and the one message expected.
    const struct {
        const char* name;
        std::string file;
        TableLayout layout;
        std::string message;
    } cases[] = {
        {"random bytes for the payroll", dir.Write("noise.bin", noise), PayrollLayout, neither},
        {"another list for the payroll", dir.Write("codes.csv", "\"Code\",\"Name\",\r\n\"A\",\"x\",\r\n"),
         PayrollLayout, neither},
        {"the QuickBooks employees for the time system's list", qbEmployees, CreateTimeSystemEmployeeTable,
         "LoadMemoryTable:The file has no field 'Last Name'; it does not hold this table."},
    };
    // With the scratch table in CSV, files that are not binary tables are tried as lists.
    scratch.DefaultFormat = TableFormat::Csv;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TMemTable target("mtTarget");
        // The target gets its layout and one row holding 7; each failed load must leave that row
        // and the table open.
        c.layout(target);
        AddRow(target, {"7"});
        EXPECT_FALSE(Load(c.file, target, std::nullopt, c.layout));
        EXPECT_EQ(messages, (std::vector<std::string>{c.message}));
        ASSERT_TRUE(target.Active());
        EXPECT_EQ(target.RecordCount(), 1);
    }
}

// The export was cut short in the middle of a value ("4" of "450"): the
// value must not be taken as whole, so nothing of the file is loaded.
TEST_F(LoadMemoryTableTest, ALineCutInsideAQuotedValueFailsNamingTheLine) {
    WritePayrollRows(source);
    source.DefaultFormat = TableFormat::Csv;
    std::string text = source.SaveToBytes();
    // rfind finds the last row's quoted 90; keeping two characters past its start leaves the open
    // quote and 9, so the text ends inside a quoted value.
    const std::string cut = text.substr(0, text.rfind("\"90\"") + 2);
    ASSERT_TRUE(cut.ends_with(",\"9"));
    // The line count is the newlines plus one, since the cut line has no newline; lines are
    // counted from one.
    const std::size_t lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n')) + 1;
    scratch.DefaultFormat = TableFormat::Csv;
    TMemTable target("mtPay");
    PayrollLayout(target);
    AddRow(target, {"5"});
    // The file is named .bin but holds the cut CSV text, read with no named format.
    EXPECT_FALSE(Load(dir.Write("qbData.bin", cut), target, std::nullopt, PayrollLayout));
    EXPECT_EQ(messages, (std::vector<std::string>{"LoadMemoryTable:Line " + std::to_string(lines) +
                                                  " ends inside a quoted value; the file is cut short or damaged."}));
    // Nothing of the file was loaded; only the earlier row with Id 5 remains.
    EXPECT_EQ(test::Column(target, "Id"), (std::vector<std::string>{"5"}));
}

// A cache with an index on a field the copy leaves out: the load fails
// before the table is touched, and a table that had never been loaded is
// left empty with its own layout, so the next import can fill it.
TEST_F(LoadMemoryTableTest, ADefinitionTheTargetCannotTakeLeavesItOpenAndUsable) {
    // Since is a Time field, which has no type code, so the copy leaves it out while the index
    // BySince still names it.
    test::DefineTable(source,
                      {{"ListId", FieldType::String, 20}, {"Name", FieldType::String, 35}, {"EID", FieldType::String, 4},
                       {"Since", FieldType::Time}},
                      {{"QBPayIndex1", "ListID", ixUnique}, {"BySince", "Since"}});
    AddRow(source, {"80-1", "Regular", "REG", "08:00:00"});
    const std::string cache = Save(source, "qbEarnCodes.bin");
    // The message is the loader's prefix followed by the target table's own missing-field text.
    const std::string message = "LoadMemoryTable:mtQBPay: Field 'Since' not found";

    // First a table that already holds a row: the failed load leaves that row in place.
    TMemTable held("mtQBPay");
    CreateQBWageTable(held);
    AddRow(held, {"80-9", "Kept", "Hourly", "True", "K"});
    EXPECT_FALSE(Load(cache, held, std::nullopt, CreateQBWageTable));
    EXPECT_EQ(messages, (std::vector<std::string>{message}));
    EXPECT_EQ(test::Column(held, "Name"), (std::vector<std::string>{"Kept"}));

    messages.clear();
    // Then a table never loaded: it ends open and empty with its layout's index current, and
    // accepts a new row.
    TMemTable never("mtQBPay");
    EXPECT_FALSE(Load(cache, never, std::nullopt, CreateQBWageTable));
    EXPECT_EQ(messages, (std::vector<std::string>{message}));
    ASSERT_TRUE(never.Active());
    EXPECT_EQ(never.IndexName(), "QBPayIndex1");
    AddRow(never, {"80-2", "Overtime", "Hourly", "True", "OT"});
    EXPECT_EQ(never.RecordCount(), 1);
}

#ifndef _WIN32
// The disk fills up in the middle of writing: the old cache stays, whole,
// and no temporary file is left.
// Each format's reader tells "row N of M" as it goes: M is reckoned from the
// bytes read, never below N, and exact at the last row; (0, 0) ends the load,
// also a load that fails part-way.
TEST_F(LoadMemoryTableTest, LoadsTellRowProgressInEitherFormat) {
    // 3000 rows, saved once in each format.
    test::DefineTable(source, {{"Id", FieldType::Integer}, {"Name", FieldType::String, 20}});
    constexpr int kRows = 3000;
    for (int i = 1; i <= kRows; ++i) AddRow(source, {std::to_string(i), "Name " + std::to_string(i % 97)});
    for (const TableFormat format : {TableFormat::Binary, TableFormat::Csv}) {
        SCOPED_TRACE(format == TableFormat::Binary ? "binary" : "csv");
        source.DefaultFormat = format;
        const std::string path = Save(source, format == TableFormat::Binary ? "rows.bin" : "rows.csv");
        std::vector<std::pair<int, int>> told;
        TMemTable target("mtTarget");
        TableLoader loader{scratch, util, [&](const std::string& m) { messages.push_back(m); }, {}};
        // showRowProgress records each reported (row, rows) pair in order.
        loader.showRowProgress = [&](int row, int rows) { told.emplace_back(row, rows); };
        ASSERT_TRUE(LoadMemoryTable(path, target, loader, format));
        ASSERT_GE(told.size(), 4u) << "some progress before the end";
        EXPECT_EQ(told.back(), std::make_pair(0, 0));
        // Just before the final (0, 0) comes the exact count (3000, 3000).
        EXPECT_EQ(told[told.size() - 2], std::make_pair(kRows, kRows));
        // Every earlier report has a row of at least one, no more than the estimate, an estimate
        // within 300 of 3000, and a row above the one before.
        for (std::size_t i = 0; i + 2 < told.size(); ++i) {
            EXPECT_GE(told[i].first, 1);
            EXPECT_LE(told[i].first, told[i].second);
            EXPECT_NEAR(told[i].second, kRows, kRows / 10) << "rows alike in length are reckoned closely";
            if (i > 0) {
                EXPECT_GT(told[i].first, told[i - 1].first);
            }
        }
        EXPECT_EQ(target.RecordCount(), kRows);
    }

    // source was last set to CSV, so these are CSV bytes with an unfinished quoted value appended.
    std::string cut = source.SaveToBytes();
    cut += "\"4\",\"open";
    std::vector<std::pair<int, int>> told;
    TMemTable target("mtTarget");
    TableLoader loader{scratch, util, [&](const std::string& m) { messages.push_back(m); }, {}};
    loader.showRowProgress = [&](int row, int rows) { told.emplace_back(row, rows); };
    // The cut load fails, still ends with (0, 0) and never reports (3000, 3000).
    EXPECT_FALSE(LoadMemoryTable(dir.Write("cut.csv", cut), target, loader, TableFormat::Csv));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(0, 0));
    EXPECT_EQ(std::find(told.begin(), told.end(), std::make_pair(kRows, kRows)), told.end())
        << "a load that fails tells no finished count";
}

TEST_F(LoadMemoryTableTest, SaveThatFailsWhileWritingLeavesTheOldFileAsItWas) {
    test::DefineTable(source, {{"Id", FieldType::Integer}});
    AddRow(source, {"1"});
    // The one-row file is saved and its bytes kept to compare after the failed save.
    const std::string path = Save(source, "cache.bin");
    const std::string before = test::TempDir::Read(path);
    // 2000 more rows make the next save larger than 4096 bytes.
    for (int i = 0; i < 2000; ++i) AddRow(source, {std::to_string(i + 2)});
    ASSERT_GT(source.SaveToBytes().size(), 4096u);

    // The process's file size limit is lowered to 4096 bytes and SIGXFSZ is ignored, so going past
    // the limit makes the write fail instead of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = test::ErrorOf([&] { source.SaveToFile(path); });
    // The limit and the signal handler are restored before any expectation is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The error starts with the quoted path, and the file keeps its old bytes.
    EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\".", 0), 0u) << error;
    EXPECT_EQ(test::TempDir::Read(path), before);
    // The directory holds only the one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
}
#endif

}  // namespace
}  // namespace kvr
