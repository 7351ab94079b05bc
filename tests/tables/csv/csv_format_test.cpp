// Writing and reading CSV table files: the written bytes, definitions and
// values read back, and the reading rules for files from other writers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/datetime.h"
#include "support/errors.h"
#include "tables/memtable.h"
#include "tables/table_fixture.h"
#include "tables/table_formats.h"
#include "tables/unwritable_values.h"
#include "csv_test_support.h"

namespace kvr::test {
namespace {

using namespace std::string_literals;

class CsvFormatTest : public CsvFileTest {};

// Checks the exact bytes written: a version line, a definition block between marker lines, a title
// line, then one line per row. Each line ends in CR LF, every value is followed by a comma, and
// the definition lines are quoted with their inner quotes doubled.
TEST_F(CsvFormatTest, WrittenBytes) {
    TMemTable table("Emp");
    UseCsv(table);
    // An Integer field is written with size 0, and its display width of 10 appears as the fifth
    // definition item.
    table.FieldDefs.Add("Id", FieldType::Integer).DisplayWidth = 10;
    // Size 20 and the required flag true give the "20" and "REQ" items on the Name definition
    // line.
    TFieldDef& name = table.FieldDefs.Add("Name", FieldType::String, 20, true);
    name.DisplayWidth = 20;
    // The two options are written as the words CASE and UNIQ after the quoted field list and
    // display name.
    table.IndexDefs.Add("ByName", "Name", ixUnique | ixCaseInsensitive);
    table.Open();
    table.Append();
    table.FieldByName("Id").SetAsInteger(7);
    // The quote is doubled and the percent sign becomes "%%" in the expected data line.
    table.FieldByName("Name").SetAsString("O\"Neil 50%");
    table.Post();
    // Id is never set in this row, so it stays null and is written as nothing before its comma.
    table.Append();
    // CR and LF are written as the pairs "%c" and "%n", so the row stays on one physical line.
    table.FieldByName("Name").SetAsString("B\r\n");
    table.Post();

    EXPECT_EQ(Save(table),
              "\"@@FILE VERSION@@\",\"251\"\r\n"
              "\"@@TABLEDEF START@@\"\r\n"
              "\"Id=Integer,0,\"\"Id\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
              "\"Name=String,20,\"\"Name\"\",\"\"\"\",20,REQ,Data,\"\"\"\"\"\r\n"
              "\"@@INDEXDEF START@@\"\r\n"
              "\"ByName=\"\"Name\"\",\"\"ByName\"\",CASE,UNIQ\"\r\n"
              "\"@@INDEXDEF END@@\"\r\n"
              "\"@@TABLEDEF END@@\"\r\n"
              "\"Id\",\"Name\",\r\n"
              "\"7\",\"O\"\"Neil 50%%\",\r\n"
              ",\"B%c%n\",\r\n");
}

// A table with every attribute a definition line carries, in every combination
// that matters, and indexes with every option.
void DefineEveryAttribute(TMemTable& table) {
    // Code is size 4 and required, and every other attribute is set on it so that one definition
    // line carries them all.
    TFieldDef& code = table.FieldDefs.Add("Code", FieldType::String, 4, true);
    // The label holds a quote, a comma and the word RO, so it can only read back right if quoted
    // items are never taken for flags.
    code.DisplayLabel = "Code \"A\",RO";
    code.EditMask = ">LLL;0;_";
    code.DisplayWidth = 6;
    code.Visible = false;
    // A default of "RO" likewise checks that a quoted default is not read as the read-only flag.
    code.DefaultExpression = "RO";
    TFieldDef& count = table.FieldDefs.Add("Count", FieldType::SmallInt);
    count.ReadOnly = true;
    count.DisplayWidth = 5;
    // InternalCalc is written, while the Calculated field on the next line is not. This is why the
    // read-back loop below maps to original indexes 0, 1, 2 and 4.
    table.FieldDefs.Add("Calc", FieldType::Float).Kind = FieldKind::InternalCalc;
    table.FieldDefs.Add("Shown", FieldType::Integer).Kind = FieldKind::Calculated;
    // A name with a blank checks that blanks in names survive, since blanks also separate unquoted
    // definition items.
    table.FieldDefs.Add("Last Name", FieldType::String, 20).DisplayLabel = "Last name";
    table.IndexDefs.Add("I1", "Code;Count", ixDescending);
    table.IndexDefs.Add("I2", "Count", ixNonMaintained);
    // I3 carries all four options at once, and a display name that differs from its name.
    table.IndexDefs.Add("I3", "Code", ixDescending | ixCaseInsensitive | ixNonMaintained | ixUnique).DisplayName =
        "Index three";
    table.IndexDefs.Add("I4", "Last Name");
}

// Defines every attribute, writes the table, reads the bytes into a second table and compares
// field by field and index by index. It then checks that writing the read table gives the same
// bytes.
TEST_F(CsvFormatTest, DefinitionsRoundTrip) {
    TMemTable original;
    UseCsv(original);
    DefineEveryAttribute(original);
    original.Open();
    const std::string written = Save(original);
    EXPECT_EQ(written.find("Shown"), std::string::npos) << "calculated fields are not stored";

    TMemTable read;
    UseCsv(read);
    // The reading table starts with a field "Old", so the comparison also shows that read
    // definitions replace the fields a table already had.
    read.FieldDefs.Add("Old", FieldType::Integer);
    read.Open();
    Load(read, written);

    ASSERT_EQ(read.FieldCount(), 4);
    // Original index 3 is "Shown", the Calculated field that is not written. So read field i
    // matches original field stored[i]; for example, read field 3 is "Last Name" at original index
    // 4.
    const std::vector<int> stored = {0, 1, 2, 4};
    for (int i = 0; i < read.FieldCount(); ++i) {
        const TField& want = original.Fields(stored[static_cast<std::size_t>(i)]);
        const TField& got = read.Fields(i);
        SCOPED_TRACE(want.FieldName());
        EXPECT_EQ(got.FieldName(), want.FieldName());
        EXPECT_EQ(got.DataType(), want.DataType());
        EXPECT_EQ(got.Size(), want.Size());
        EXPECT_EQ(got.DisplayLabel, want.DisplayLabel);
        EXPECT_EQ(got.EditMask, want.EditMask);
        EXPECT_EQ(got.DisplayWidth, want.DisplayWidth);
        EXPECT_EQ(got.Required, want.Required);
        EXPECT_EQ(got.ReadOnly, want.ReadOnly);
        EXPECT_EQ(got.Visible, want.Visible);
        EXPECT_EQ(got.Kind, want.Kind);
        EXPECT_EQ(got.DefaultExpression, want.DefaultExpression);
    }
    ASSERT_EQ(read.IndexDefs.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(original.IndexDefs[i].Name);
        EXPECT_EQ(read.IndexDefs[i].Name, original.IndexDefs[i].Name);
        EXPECT_EQ(read.IndexDefs[i].Fields, original.IndexDefs[i].Fields);
        EXPECT_EQ(read.IndexDefs[i].Options, original.IndexDefs[i].Options);
        EXPECT_EQ(read.IndexDefs[i].DisplayName, original.IndexDefs[i].DisplayName);
    }
    // A second write of the read table must give the same bytes, which proves nothing was lost or
    // reordered on the way back.
    EXPECT_EQ(Save(read), written);
}

// One value of one type: the text written for it, and the value read back.
struct ValueCase {
    // The field type under test and its size; size is 0 for types that take none.
    FieldType type;
    int size;
    // The value set on the field and expected back after a load.
    TFieldValue value;
    // The expected data-line text of the value. When empty, the text is not compared and only the
    // round trip is checked.
    std::string written;
};

std::vector<ValueCase> ValueCases() {
    // A date of 5 April 2018 with a separate time of day. The expected texts show dates written
    // day first, as "05/04/2018".
    const double date = EncodeDate(2018, 4, 5);
    const double time = EncodeTime(13, 45, 10, 0);
    std::string allBytes;
    // Holds every byte value from 0 to 255 once, so the Bytes case must carry all of them.
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    // Booleans write true as "True" and false as "0". Currency and BCD are 64-bit integers scaled
    // by 10000: 123456 writes as "12.3456", -5 as "-0.0005", and 120000 as "12" with no trailing
    // zeros. 9007199254740993 is 2 to the 53rd plus one, which no double holds exactly, so
    // LargeInt and Currency must keep it as an integer. DateTime 0.0 writes as "30/12/1899".
    return {
        {FieldType::String, 20, "plain"s, "\"plain\""},
        {FieldType::String, 20, ""s, "\"\""},
        {FieldType::String, 20, "say \"hi\", 50%"s, "\"say \"\"hi\"\", 50%%\""},
        {FieldType::String, 20, "a\r\nb\0c"s, "\"a%c%nb%0c\""},
        {FieldType::String, 20, "M\xFCller-Pe\xF1" "a"s, "\"M\xFCller-Pe\xF1" "a\""},
        {FieldType::Memo, 0, "line 1\r\nline 2 %"s, "\"line 1%c%nline 2 %%\""},
        {FieldType::FixedChar, 3, "AB"s, "\"AB\""},
        {FieldType::Integer, 0, std::int64_t{200}, "\"200\""},
        {FieldType::Integer, 0, std::int64_t{-1}, "\"-1\""},
        {FieldType::Integer, 0, std::int64_t{-2147483647 - 1}, "\"-2147483648\""},
        {FieldType::SmallInt, 0, std::int64_t{-32768}, "\"-32768\""},
        {FieldType::Word, 0, std::int64_t{65535}, "\"65535\""},
        {FieldType::AutoInc, 0, std::int64_t{42}, "\"42\""},
        {FieldType::LargeInt, 0, std::int64_t{9007199254740993}, "\"9007199254740993\""},
        {FieldType::Boolean, 0, true, "\"True\""},
        {FieldType::Boolean, 0, false, "\"0\""},
        {FieldType::Float, 0, 1.5, "\"1.5\""},
        {FieldType::Float, 0, -0.1, "\"-0.1\""},
        {FieldType::Float, 0, 0.0, "\"0\""},
        {FieldType::Float, 0, 1e20, "\"1E20\""},
        {FieldType::Float, 0, 1.25e-7, "\"1.25E-7\""},
        {FieldType::Currency, 0, std::int64_t{123456}, "\"12.3456\""},
        {FieldType::Currency, 0, std::int64_t{-5}, "\"-0.0005\""},
        {FieldType::Currency, 0, std::int64_t{120000}, "\"12\""},
        {FieldType::Currency, 0, std::numeric_limits<std::int64_t>::max(), "\"922337203685477.5807\""},
        {FieldType::BCD, 0, std::numeric_limits<std::int64_t>::min(), "\"-922337203685477.5808\""},
        {FieldType::Currency, 0, std::int64_t{9007199254740993}, "\"900719925474.0993\""},
        {FieldType::Float, 0, std::numeric_limits<double>::max(), "\"1.79769313486232E308\""},
        {FieldType::Extended, 0, -std::numeric_limits<double>::max(), "\"-1.79769313486232E308\""},
        {FieldType::LargeInt, 0, std::numeric_limits<std::int64_t>::min(), "\"-9223372036854775808\""},
        {FieldType::LongWord, 0, std::int64_t{4294967295}, "\"4294967295\""},
        {FieldType::Byte, 0, std::int64_t{255}, "\"255\""},
        {FieldType::ShortInt, 0, std::int64_t{-128}, "\"-128\""},
        {FieldType::Date, 0, date, "\"05/04/2018\""},
        {FieldType::Time, 0, time, "\"13:45:10\""},
        {FieldType::DateTime, 0, date + time, "\"05/04/2018 13:45:10\""},
        {FieldType::DateTime, 0, date, "\"05/04/2018\""},
        {FieldType::DateTime, 0, 0.0, "\"30/12/1899\""},
        {FieldType::Blob, 0, "\x01\x02"s, "\"!( \""},
        {FieldType::Blob, 0, ""s, "\"\""},
        {FieldType::Bytes, 0, allBytes, ""},  // text checked by the byte code tests
        {FieldType::Graphic, 0, "\"\"\"\"\"\"\"\""s, ""},
    };
}

// For each value case, writes one row, checks the data line if a text is given, reads it back into
// an empty table, and checks the value and the re-written bytes.
TEST_F(CsvFormatTest, EachValueTypeWrittenAndReadBack) {
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " " + c.written);
        TMemTable table;
        UseCsv(table);
        table.FieldDefs.Add("V", c.type, c.size);
        // A trailing Integer keeps the value under test from being last on the line. A last empty
        // value is never read, so an empty string or blob would otherwise come back null.
        table.FieldDefs.Add("Tail", FieldType::Integer);
        table.Open();
        table.Append();
        table.Fields(0).SetValue(c.value);
        table.Fields(1).SetAsInteger(1);
        table.Post();
        const std::string bytes = Save(table);
        // Cases with an empty expected text (Bytes, Graphic) skip the byte check and rely on the
        // round trip alone.
        if (!c.written.empty()) {
            // The one data line must be the value's text, its comma, then the trailing field's "1"
            // and comma.
            EXPECT_EQ(DataLines(bytes), std::vector<std::string>{c.written + ",\"1\","});
        }

        TMemTable read;
        UseCsv(read);
        Load(read, bytes);
        ASSERT_EQ(read.RecordCount(), 1);
        const TFieldValue got = read.Fields(0).Value();
        // Date and time values pass through day-first text, so they are compared as doubles within
        // 1e-9 rather than exactly.
        if (ValueClassOf(c.type) == ValueClass::DateTime) {
            ASSERT_TRUE(std::holds_alternative<double>(got));
            EXPECT_NEAR(std::get<double>(got), std::get<double>(c.value), 1e-9);
        } else {
            EXPECT_EQ(got, c.value);
        }
        EXPECT_EQ(read.Fields(1).AsInteger(), 1);
        // Writing the read table again must give exactly the bytes first written.
        EXPECT_EQ(Save(read), bytes);
    }
}

// Writes a row whose five fields are all null and shows how each kind reads back from an all-empty
// line.
TEST_F(CsvFormatTest, NullsRoundTripExceptTextInTheMiddleOfALine) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Id", FieldType::Integer);
    table.FieldDefs.Add("Middle", FieldType::String, 10);
    table.FieldDefs.Add("When", FieldType::DateTime);
    table.FieldDefs.Add("Flag", FieldType::Boolean);
    table.FieldDefs.Add("Last", FieldType::String, 10);
    table.Open();
    table.Append();
    table.Post();
    const std::string bytes = Save(table);
    // Each null is written as nothing before its comma, so five fields give five commas.
    EXPECT_EQ(DataLines(bytes), std::vector<std::string>{",,,,,"});

    TMemTable read;
    UseCsv(read);
    Load(read, bytes);
    ASSERT_EQ(read.RecordCount(), 1);
    EXPECT_TRUE(read.FieldByName("Id").IsNull());
    // Null text written in the middle comes back as empty text, not null, so the null is not kept
    // for strings.
    EXPECT_FALSE(read.FieldByName("Middle").IsNull()) << "an empty value in the middle is empty text";
    EXPECT_EQ(read.FieldByName("Middle").AsString(), "");
    // An empty DateTime value reads as null, while an empty Boolean on the next lines reads as
    // false.
    EXPECT_TRUE(read.FieldByName("When").IsNull());
    EXPECT_FALSE(read.FieldByName("Flag").IsNull()) << "an empty Boolean value reads as false";
    EXPECT_FALSE(read.FieldByName("Flag").AsBoolean());
    // The line ",,,,," has one character left after four empty values. That is fewer than two, so
    // the fifth value is not read and Last keeps the null of a new row.
    EXPECT_TRUE(read.FieldByName("Last").IsNull()) << "the empty last value is never taken";
}

// ---- reading files without definitions into a defined table

class CsvReadRowsTest : public CsvFileTest {
protected:
    // Every test starts from an open table of five fields, and loads files that have a title line
    // but no definition block.
    CsvReadRowsTest() {
        UseCsv(table_);
        table_.FieldDefs.Add("Id", FieldType::Integer);
        table_.FieldDefs.Add("Name", FieldType::String, 20);
        table_.FieldDefs.Add("Hired", FieldType::DateTime);
        table_.FieldDefs.Add("Active", FieldType::Boolean);
        table_.FieldDefs.Add("Note", FieldType::String, 10);
        table_.Open();
    }

    // Every row, each field as its text or none when null.
    std::vector<std::vector<std::optional<std::string>>> Rows() {
        std::vector<std::vector<std::optional<std::string>>> rows;
        // Walks from First to Eof, so rows come out in the table's current order.
        for (table_.First(); !table_.Eof(); table_.Next()) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < table_.FieldCount(); ++i) {
                const TField& f = table_.Fields(i);
                row.push_back(f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString()));
            }
        }
        return rows;
    }

    TMemTable table_;
};

// Table-driven reading rules. Each case empties the table, loads one file and compares every row,
// with none standing for a null field.
TEST_F(CsvReadRowsTest, ReadingRules) {
    using Row = std::vector<std::optional<std::string>>;
    const auto none = std::nullopt;
    struct Case {
        std::string name;
        std::string file;
        std::vector<Row> rows;
    };
    // A value is only read while at least two characters of the line remain. In "\"1\",,," the
    // value "1" and its comma use four characters, leaving ",," for Name (empty text) and "," for
    // Note, which stays null. So "ab" at a line end is read but a bare "a" is not. Only the exact
    // text "True" reads as true. A quoted "a" is read because three characters remain. Two-digit
    // years give 2018 and 1975, and "1:45 PM" reads as 13:45.
    const std::vector<Case> cases = {
        {"doubled quotes", "\"Id\",\"Name\",\r\n\"1\",\"say \"\"hi\"\"\",\r\n",
         {{"1", "say \"hi\"", none, none, none}}},
        {"escapes", "\"Name\",\r\n\"50%% a%nb%cc%0d\",\r\n", {{none, "50% a\nb\rc\0d"s, none, none, none}}},
        {"other escape pairs kept", "\"Name\",\r\n\"50%off%\",\r\n", {{none, "50%off", none, none, none}}},
        {"titles without letter case", "\"NAME\",\"iD\",\r\n\"x\",\"2\",\r\n", {{"2", "x", none, none, none}}},
        {"column of no field ignored", "\"Id\",\"Bogus\",\"Name\",\r\n\"1\",\"zzz\",\"n\",\r\n",
         {{"1", "n", none, none, none}}},
        {"values beyond the titles ignored", "\"Id\",\r\n\"1\",\"extra\",\"more\",\r\n",
         {{"1", none, none, none, none}}},
        {"booleans", "\"Id\",\"Active\",\r\n\"1\",\"True\",\r\n\"2\",\"true\",\r\n\"3\",\"0\",\r\n\"4\",\"\",\r\n"
                     "\"5\",x,\r\n\"6\",True\r\n",
         {{"1", none, none, "True", none},
          {"2", none, none, "False", none},
          {"3", none, none, "False", none},
          {"4", none, none, "False", none},
          {"5", none, none, "False", none},
          {"6", none, none, "True", none}}},
        {"two characters must remain", "\"Id\",\"Name\",\r\n\"1\",ab\r\n\"2\",a\r\n\"3\",\"a\"\r\n\"4\",a,\r\n",
         {{"1", "ab", none, none, none},
          {"2", none, none, none, none},
          {"3", "a", none, none, none},
          {"4", "a", none, none, none}}},
        {"empty text in the middle, null at the end", "\"Id\",\"Name\",\"Note\",\r\n\"1\",,,\r\n\"2\",,\"n\",\r\n",
         {{"1", "", none, none, none}, {"2", "", none, none, "n"}}},
        {"empty numbers and dates are null", "\"Id\",\"Hired\",\"Name\",\r\n\"\",\"\",\"z\",\r\n,,\"y\",\r\n",
         {{none, "z", none, none, none}, {none, "y", none, none, none}}},
        {"line-end runs are one line end", "\"Id\",\r\n\"1\",\r\n\r\n\n\r\0\0\"2\",\n\n"s,
         {{"1", none, none, none, none}, {"2", none, none, none, none}}},
        {"a line too short for a value is an empty row", "\"Id\",\"Name\",\r\nx\r\n",
         {{none, none, none, none, none}}},
        {"dates", "\"Hired\",\r\n\"05/04/2018\",\r\n\"05/04/2018 13:45:10\",\r\n\"5/4/18\",\r\n\"05/04/75\",\r\n"
                  "\"05/04/2018 1:45 PM\",\r\n",
         {{none, none, "05/04/2018", none, none},
          {none, none, "05/04/2018 13:45:10", none, none},
          {none, none, "05/04/2018", none, none},
          {none, none, "05/04/1975", none, none},
          {none, none, "05/04/2018 13:45:00", none, none}}},
        {"text cut to its size", "\"Note\",\r\n\"0123456789ABC\",\r\n", {{none, none, none, none, "0123456789"}}},
        {"no lines after the header", "\"Id\",\"Name\",", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading appends to the rows already held, so the table must be emptied before each case.
        table_.EmptyTable();
        Load(table_, c.file);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// "05/04/2018" must read as 5 April, not May 4, so day-first order is checked on the decoded
// parts.
TEST_F(CsvReadRowsTest, DayComesBeforeMonth) {
    Load(table_, "\"Hired\",\r\n\"05/04/2018\",\r\n");
    const DateTimeParts parts = DecodeDateTime(table_.FieldByName("Hired").AsDateTime());
    EXPECT_EQ(parts.day, 5);
    EXPECT_EQ(parts.month, 4);
    EXPECT_EQ(parts.year, 2018);
}

// A row posted before the load stays, and the loaded row is added after it, giving 2. The fields
// are untouched because the file has no definitions.
TEST_F(CsvReadRowsTest, RowsAreAppendedToTheRowsTheTableHolds) {
    table_.Append();
    table_.FieldByName("Id").SetAsInteger(1);
    table_.Post();
    Load(table_, "\"Id\",\r\n\"2\",\r\n");
    EXPECT_EQ(table_.RecordCount(), 2);
    EXPECT_EQ(table_.FieldCount(), 5);
}

TEST_F(CsvReadRowsTest, EmptyFileChangesNothing) {
    table_.Append();
    table_.Post();
    // An empty file, a file of line ends only, and a lone NUL all yield no lines. So the existing
    // row and the five fields stay as they were.
    for (const std::string& file : {""s, "\r\n\r\n"s, "\0"s}) {
        Load(table_, file);
        EXPECT_EQ(table_.RecordCount(), 1);
        EXPECT_EQ(table_.FieldCount(), 5);
    }
}

// Fields with no column in the file get what a fresh appended row gives them: Dept gets its
// default expression and Note stays null.
TEST_F(CsvReadRowsTest, FieldsNamedByNoTitleTakeTheirNewRowState) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Id", FieldType::Integer);
    table.FieldDefs.Add("Dept", FieldType::String, 10).DefaultExpression = "Office";
    table.FieldDefs.Add("Note", FieldType::String, 10);
    table.Open();
    Load(table, "\"Id\",\r\n\"1\",\r\n");
    EXPECT_EQ(table.FieldByName("Dept").AsString(), "Office");
    EXPECT_TRUE(table.FieldByName("Note").IsNull());
}

// Each data line is appended and posted on its own, so AfterPost runs once per line, three times
// here.
TEST_F(CsvReadRowsTest, EveryRowIsPostedWithItsEvent) {
    int posts = 0;
    table_.AfterPost.Add([&](TMemTable&) { ++posts; });
    Load(table_, "\"Id\",\r\n\"1\",\r\n\"2\",\r\n\"3\",\r\n");
    EXPECT_EQ(posts, 3);
}

// ---- definitions read from other writers

TEST_F(CsvFormatTest, FieldDefinitionItems) {
    // The definition items are type, size, quoted label, quoted edit mask and display width. They
    // are followed by optional REQ, RO and INV flags, a kind word and a quoted default.
    struct Case {
        std::string definition;
        FieldKind kind;
        std::string defaultExpression;
        bool required, readOnly, visible;
    };
    // An item list without a kind reads as Data. An unknown word such as Bogus leaves the kind at
    // Data. A quoted "RO" is a default or label, never the flag. Blanks separate items as commas
    // do, so the last case reads with no commas at all.
    const std::vector<Case> cases = {
        {"A=String,8,\"A\",\"\",10", FieldKind::Data, "", false, false, true},
        {"A=String,8,\"A\",\"\",10,Lookup", FieldKind::Lookup, "", false, false, true},
        {"A=String,8,\"A\",\"\",10,REQ,RO,INV,Aggregate,\"7\"", FieldKind::Aggregate, "7", true, true, false},
        {"A=String,8,\"A\",\"\",10,Bogus,\"\"", FieldKind::Data, "", false, false, true},
        {"A=String,8,\"A\",\"\",10,REQ", FieldKind::Data, "", true, false, true},
        {"A=String,8,\"A\",\"\",10,INV,Data,\"RO\"", FieldKind::Data, "RO", false, false, false},
        {"A=String,8,\"A,RO\",\"RO\",10,Data,\"\"", FieldKind::Data, "", false, false, true},
        {"A=String 8 \"A\" \"\" 10 RO InternalCalc \"x y\"", FieldKind::InternalCalc, "x y", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        TMemTable table;
        UseCsv(table);
        // The file holds definitions but no title line, so the table gets the field and no rows.
        Load(table, DefinitionFile({c.definition}));
        ASSERT_EQ(table.FieldCount(), 1);
        const TField& f = table.Fields(0);
        EXPECT_EQ(f.FieldName(), "A");
        EXPECT_EQ(f.DataType(), FieldType::String);
        EXPECT_EQ(f.Size(), 8);
        EXPECT_EQ(f.DisplayWidth, 10);
        EXPECT_EQ(f.Kind, c.kind);
        EXPECT_EQ(f.DefaultExpression, c.defaultExpression);
        EXPECT_EQ(f.Required, c.required);
        EXPECT_EQ(f.ReadOnly, c.readOnly);
        EXPECT_EQ(f.Visible, c.visible);
        EXPECT_EQ(table.RecordCount(), 0);
    }
}

TEST_F(CsvFormatTest, TypeNamesResolveToTheFirstEntry) {
    TMemTable table;
    UseCsv(table);
    // The second definition checks that the type name found for the first field does not carry
    // over to the next line.
    Load(table, DefinitionFile({"A=SQLTimeStamp,0,\"A\",\"\",10,Data,\"\"", "B=String,5,\"B\",\"\",5,Data,\"\""}));
    EXPECT_EQ(table.Fields(0).DataType(), FieldType::SQLTimeStamp);
    EXPECT_EQ(table.Fields(1).DataType(), FieldType::String);
}

TEST_F(CsvFormatTest, IndexDefinitionItems) {
    TMemTable table;
    UseCsv(table);
    // ByName has a quoted display name and two option words. Plain has only its field list. Quoted
    // has its option words quoted, so they are not taken as options.
    Load(table, DefinitionFile({"Last=String,10,\"Last\",\"\",10,Data,\"\"", "First=String,10,\"First\",\"\",10,Data,\"\""},
                               {"ByName=\"Last;First\",\"Shown\",NONMT,DESC", "Plain=\"First\"",
                                "Quoted=\"Last\",\"UNIQ\",\"CASE\""}));
    ASSERT_EQ(table.IndexDefs.Count(), 3);
    EXPECT_EQ(table.IndexDefs[0].Name, "ByName");
    EXPECT_EQ(table.IndexDefs[0].Fields, "Last;First");
    EXPECT_EQ(table.IndexDefs[0].DisplayName, "Shown");
    EXPECT_EQ(table.IndexDefs[0].Options, ixDescending | ixNonMaintained);
    // With no display name item, the display name reads as the index name.
    EXPECT_EQ(table.IndexDefs[1].DisplayName, "Plain");
    EXPECT_EQ(table.IndexDefs[1].Options, 0u);
    EXPECT_EQ(table.IndexDefs[2].DisplayName, "UNIQ") << "a quoted option word is a value";
    EXPECT_EQ(table.IndexDefs[2].Options, 0u);
    // A loaded index can be made the active one by name.
    table.SetIndexName("ByName");
    EXPECT_EQ(table.IndexName(), "ByName");
}

// A file with definitions drops the table's fields, indexes and rows. Only the New field and the
// one row read from the file remain.
TEST_F(CsvFormatTest, DefinitionsReplaceStructureAndRows) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Old", FieldType::Integer);
    table.IndexDefs.Add("OldIdx", "Old");
    table.Open();
    table.Append();
    table.Post();
    Load(table, DefinitionFile({"New=Integer,0,\"New\",\"\",10,Data,\"\""}) + "\"New\",\r\n\"5\",\r\n");
    ASSERT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.Fields(0).FieldName(), "New");
    EXPECT_EQ(table.IndexDefs.Count(), 0);
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.Fields(0).AsInteger(), 5);
}

// Definitions with no title line still leave the table open, with its field and no rows.
TEST_F(CsvFormatTest, DefinitionsWithoutHeaderLoadTheStructureOnly) {
    TMemTable table;
    UseCsv(table);
    Load(table, DefinitionFile({"A=Integer,0,\"A\",\"\",10,Data,\"\""}));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(CsvFormatTest, DefinitionsCutBeforeTheirEndStillOpenTheTable) {
    TMemTable table;
    UseCsv(table);
    // The file stops after one field definition with no end markers, and the table is still opened
    // with that field.
    Load(table, std::string(kCsvPrologue) + "\"A=Integer,0,\"\"A\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n");
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.FieldCount(), 1);
}

TEST_F(CsvFormatTest, ValuesOfFieldsOtherThanDataAreNotRead) {
    TMemTable table;
    UseCsv(table);
    // B is InternalCalc, so the "2" in its column is skipped and B stays null, while A of kind
    // Data takes its value.
    Load(table, DefinitionFile({"A=Integer,0,\"A\",\"\",10,Data,\"\"", "B=Integer,0,\"B\",\"\",10,InternalCalc,\"\""}) +
                    "\"A\",\"B\",\r\n\"1\",\"2\",\r\n");
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 1);
    EXPECT_TRUE(table.FieldByName("B").IsNull());
}

TEST_F(CsvFormatTest, ReadOnlyAndRequiredFieldsAreRead) {
    TMemTable table;
    UseCsv(table);
    // A field that is both required and read-only still takes its value from the file.
    Load(table, DefinitionFile({"A=Integer,0,\"A\",\"\",10,REQ,RO,Data,\"\""}) + "\"A\",\r\n\"1\",\r\n");
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 1);
}

// ---- a header without definitions on a table without fields

TEST_F(CsvFormatTest, HeaderOnAFieldlessTableMakesTextFields) {
    TMemTable table;
    UseCsv(table);
    // The titles are "Last Name", an empty title, "Dept", "last name", and two titles that differ
    // only in the letter case of Windows-1252 letters. Case-blind matching leaves three fields:
    // Last Name, Dept and the last pair. The empty title makes no field, so "x" is dropped. For a
    // repeated title, the later column's value wins.
    Load(table, "\"Last Name\",,\"Dept\",\"last name\",\"\xDC" "ber\",\"\xFC" "BER\",\r\n"
                "\"Smith\",\"x\",\"Office\",\"Jones\",\"1\",\"2\",\r\n");
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.Fields(2).AsString(), "2") << "letter case of Windows-1252 letters is ignored too";
    EXPECT_EQ(table.Fields(0).FieldName(), "Last Name");
    EXPECT_EQ(table.Fields(0).DataType(), FieldType::String);
    // Fields made from titles are String fields of size 255.
    EXPECT_EQ(table.Fields(0).Size(), 255);
    EXPECT_EQ(table.Fields(1).FieldName(), "Dept");
    ASSERT_EQ(table.RecordCount(), 1);
    // A repeated title names the same field, as a title matches a display label.
    EXPECT_EQ(table.Fields(0).AsString(), "Jones");
    EXPECT_EQ(table.Fields(1).AsString(), "Office");
}

// The table is not opened before the load, so the load opens it with its defined fields and reads
// the row into them.
TEST_F(CsvFormatTest, InactiveTableWithDefinitionsIsOpenedForAFileWithout) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Id", FieldType::Integer);
    Load(table, "\"Id\",\r\n\"3\",\r\n");
    ASSERT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.Fields(0).AsInteger(), 3);
}

TEST_F(CsvFormatTest, TheRowsAreWrittenInTheOrderOfTheActiveIndex) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Name", FieldType::String, 10);
    table.IndexDefs.Add("ByName", "Name");
    table.Open();
    for (const char* name : {"b", "c", "a"}) {
        table.Append();
        table.Fields(0).SetAsString(name);
        table.Post();
    }
    // The active index orders the rows a, b, c, while they were appended as b, c, a.
    table.SetIndexName("ByName");
    // The filter rejects every row, yet all three rows are written, so the write does not apply
    // the filter.
    table.OnFilterRecord = [](TMemTable&, bool& accept) { accept = false; };
    table.SetFiltered(true);
    EXPECT_EQ(DataLines(Save(table)), (std::vector<std::string>{"\"a\",", "\"b\",", "\"c\","}));
}

// Each case adds one definition that the format cannot carry. WriteCsvTable must then throw
// EStreamError with a message naming the field or index and the reason. "=" ends the name on a
// definition line, and CR, LF or NUL would end the line itself.
TEST_F(CsvFormatTest, DefinitionsThatCannotBeReadBackAreNotWritten) {
    struct Case {
        std::string name;
        std::function<void(TMemTable&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"= in a field name", [](TMemTable& t) { t.FieldDefs.Add("a=b", FieldType::Integer); },
         "Field 'a=b' cannot be written to a CSV table file: its name holds \"=\""},
        {"line feed in a label", [](TMemTable& t) { t.FieldDefs.Add("L", FieldType::Integer).DisplayLabel = "x\ny"; },
         "Field 'L' cannot be written to a CSV table file: its definition holds a line break or NUL byte"},
        {"NUL in an edit mask", [](TMemTable& t) { t.FieldDefs.Add("M", FieldType::Integer).EditMask = "0\0"s; },
         "Field 'M' cannot be written to a CSV table file: its definition holds a line break or NUL byte"},
        {"carriage return in a default",
         [](TMemTable& t) { t.FieldDefs.Add("D", FieldType::String, 5).DefaultExpression = "\r"; },
         "Field 'D' cannot be written to a CSV table file: its definition holds a line break or NUL byte"},
        {"= in an index name", [](TMemTable& t) { t.IndexDefs.Add("x=y", "Id"); },
         "Index 'x=y' cannot be written to a CSV table file: its name holds \"=\""},
        {"line feed in an index display name", [](TMemTable& t) { t.IndexDefs.Add("I", "Id").DisplayName = "\n"; },
         "Index 'I' cannot be written to a CSV table file: its definition holds a line break or NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemTable table;
        UseCsv(table);
        table.FieldDefs.Add("Id", FieldType::Integer);
        c.spoil(table);
        // The table is opened after the definitions are spoiled, so the check happens when the
        // table is written.
        table.Open();
        try {
            WriteCsvTable(table);
            // Reaching this line means the write returned without throwing, which the case counts
            // as a failure.
            ADD_FAILURE() << "written";
        } catch (const EStreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Saving never makes a file that loading would refuse: a value or field the
// format cannot carry fails the save before the file is touched.
TEST_F(CsvFormatTest, ValuesThatWouldNotReadBackAreNotSaved) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each entry gives a field type, a value, and the reason the message must carry. Non-finite
    // floats, dates outside years 1 to 9999, and the Variant and Single types must all be refused.
    ExpectUnwritable(TableFormat::Csv, "CSV table file",
                     {
                         {FieldType::Float, inf, "its value is not a finite number"},
                         {FieldType::Float, nan, "its value is not a finite number"},
                         {FieldType::Extended, -inf, "its value is not a finite number"},
                         {FieldType::Date, 1e7, "its value is not a date from 01/01/0001 to 31/12/9999"},
                         {FieldType::Time, inf, "its value is not a date from 01/01/0001 to 31/12/9999"},
                         {FieldType::DateTime, -693594.5, "its value is not a date from 01/01/0001 to 31/12/9999"},
                         {FieldType::SQLTimeStamp, nan, "its value is not a date from 01/01/0001 to 31/12/9999"},
                         {FieldType::Variant, std::monostate{}, "its type (Variant) cannot be loaded"},
                         {FieldType::Single, 1.5, "its type (Single) cannot be loaded"},
                     },
                     dir_);
}

TEST_F(CsvFormatTest, NegativeSizesAndWidthsAreNotWritten) {
    TMemTable table;
    UseCsv(table);
    table.FieldDefs.Add("Id", FieldType::Integer);
    table.Open();
    // The display width is changed on the open field, so the check must look at fields, not only
    // at definitions.
    table.Fields(0).DisplayWidth = -1;
    EXPECT_EQ(ErrorOf([&] { WriteCsvTable(table); }),
              "Field 'Id' cannot be written to a CSV table file: its size or display width is negative");
    // The definition's size can only be changed while the table is closed, and it is reopened so
    // the negative size reaches the field.
    table.Close();
    table.FieldDefs[0].Size = -5;
    table.Open();
    EXPECT_EQ(ErrorOf([&] { WriteCsvTable(table); }),
              "Field 'Id' cannot be written to a CSV table file: its size or display width is negative");
}

TEST_F(CsvFormatTest, AFirstTitleThatIsAMarkerIsNotWritten) {
    TMemTable table;
    UseCsv(table);
    // The first title on the title line would read as the start marker of a definition block, so a
    // write with this label must fail.
    table.FieldDefs.Add("A", FieldType::Integer).DisplayLabel = "@@TABLEDEF START@@";
    table.FieldDefs.Add("B", FieldType::Integer).DisplayLabel = "@@TABLEDEF END@@";
    table.Open();
    try {
        WriteCsvTable(table);
        ADD_FAILURE() << "written";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Field 'A' cannot be written to a CSV table file: its display label is a definition marker");
    }
    // Once the first label is plain, the write succeeds, and B's marker-like label is written and
    // read back as an ordinary title.
    table.Fields(0).DisplayLabel = "A";
    TMemTable read;
    UseCsv(read);
    Load(read, WriteCsvTable(table));
    EXPECT_EQ(read.Fields(1).DisplayLabel, "@@TABLEDEF END@@") << "only the first title is taken for a marker";
}

}  // namespace
}  // namespace kvr::test
