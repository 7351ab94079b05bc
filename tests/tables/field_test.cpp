// Field value conversions: what each type stores and gives back for text,
// and the failures with their messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/datetime.h"
#include "table_fixture.h"

namespace kvr {
namespace {

using test::ErrorOf;

// Each test gets one table of nine typed fields. "Name" holds at most 4 characters, and each test
// starts on one appended row whose fields are all null.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::DefineTable(table, {{"Name", FieldType::String, 4},
                                  {"Count", FieldType::Integer},
                                  {"Rate", FieldType::Float},
                                  {"When", FieldType::DateTime},
                                  {"Day", FieldType::Date},
                                  {"Flag", FieldType::Boolean},
                                  {"Money", FieldType::Currency},
                                  {"Small", FieldType::SmallInt},
                                  {"Big", FieldType::LargeInt}});
        // Append leaves the table on a new, unposted row, so tests can write fields without
        // calling Edit; the browse-state test posts it first to see the refusal.
        table.Append();
    }
    // Returns the live field of the current row, so writes through it change the appended row
    // itself.
    TField& F(const char* name) { return table.FieldByName(name); }
    // The table name is the prefix of dataset-level messages such as "mtTest: Dataset is not in
    // edit mode.".
    TMemTable table{"mtTest"};
};

// Every field reads as empty text, 0.0 and false while null, whatever its type. A null String also
// reads as integer 0 here, while a String holding empty text refuses AsInteger (see
// ReadingTextAsNumber), so null and "" are different states.
TEST_F(FieldTest, NullFieldsReadAsEmptyZeroAndFalse) {
    for (int i = 0; i < table.FieldCount(); ++i) {
        SCOPED_TRACE(table.Fields(i).FieldName());
        EXPECT_TRUE(table.Fields(i).IsNull());
        EXPECT_EQ(table.Fields(i).AsString(), "");
        EXPECT_EQ(table.Fields(i).AsFloat(), 0.0);
        EXPECT_FALSE(table.Fields(i).AsBoolean());
    }
    EXPECT_EQ(F("Count").AsInteger(), 0);
    EXPECT_EQ(F("When").AsDateTime(), 0.0);
    EXPECT_EQ(F("Name").AsInteger(), 0);
}

TEST_F(FieldTest, TextWrittenAndReadBack) {
    struct Case {
        const char* field;
        const char* text;
        const char* expected;
    };
    // Text comes back unchanged except where the field normalises it: "+7" loses its sign, Boolean
    // text "t", "true", "F" or "FALSE" in any letter case reads back as "True" or "False", and
    // Name keeps its first 4 characters. Dates are written day first, as "31/12/1999" shows.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so LargeInt must keep it as an
    // integer throughout.
    const Case cases[] = {
        {"Name", "abcdefgh", "abcd"},         // cut silently to Size
        {"Name", "", ""},                     // empty text is a value
        {"Count", "-42", "-42"},
        {"Count", "+7", "7"},
        {"Rate", "12.5", "12.5"},
        {"Rate", "0.1", "0.1"},
        {"When", "05/04/2018", "05/04/2018"},
        {"When", "05/04/2018 13:45:10", "05/04/2018 13:45:10"},
        {"Day", "31/12/1999", "31/12/1999"},
        {"Flag", "t", "True"},
        {"Flag", "FALSE", "False"},
        {"Flag", "F", "False"},
        {"Flag", "true", "True"},
        {"Money", "12.3456", "12.3456"},
        {"Small", "-32768", "-32768"},
        {"Big", "9007199254740993", "9007199254740993"},
    };
    // All cases share one row, so a later case overwrites the earlier value of the same field;
    // each read checks only the last write.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        F(c.field).SetAsString(c.text);
        EXPECT_FALSE(F(c.field).IsNull());
        EXPECT_EQ(F(c.field).AsString(), c.expected);
    }
}

TEST_F(FieldTest, EmptyTextMakesNonTextFieldsNull) {
    // Each field first gets a value, so the test sees empty text turn it back to null rather than
    // leave it null. String fields are left out because there empty text is a stored value.
    const std::pair<const char*, const char*> values[] = {
        {"Count", "1"}, {"Rate", "1.5"}, {"When", "01/01/2000"}, {"Day", "01/01/2000"}, {"Flag", "T"}, {"Money", "2"}};
    for (const auto& [name, text] : values) {
        SCOPED_TRACE(name);
        F(name).SetAsString(text);
        ASSERT_FALSE(F(name).IsNull());
        F(name).SetAsString("");
        EXPECT_TRUE(F(name).IsNull());
    }
}

TEST_F(FieldTest, TextThatDoesNotConvertIsRefusedWithItsMessage) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // 2147483648 is one past the Integer maximum and 32768 one past SmallInt's; a leading space
    // and a comma decimal separator are refused too. Date messages wrap the text in doubled quotes
    // and name no field, unlike the others.
    const Case cases[] = {
        {"Count", "12a", "'12a' is not a valid integer value for field 'Count'"},
        {"Count", "2147483648", "'2147483648' is not a valid integer value for field 'Count'"},
        {"Small", "32768", "'32768' is not a valid integer value for field 'Small'"},
        {"Count", " 1", "' 1' is not a valid integer value for field 'Count'"},
        {"Rate", "1,5", "'1,5' is not a valid floating point value for field 'Rate'"},
        {"When", "32/01/2020", "''32/01/2020'' is not a valid date and time"},
        {"Day", "tomorrow", "''tomorrow'' is not a valid date"},
        {"Flag", "yes", "'yes' is not a valid boolean value for field 'Flag'"},
        {"Flag", "Truest", "'Truest' is not a valid boolean value for field 'Flag'"},
    };
    // Every case is refused, so each field still holds the null it started with even when it
    // appears in several cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        EXPECT_EQ(ErrorOf([&] { F(c.field).SetAsString(c.text); }), c.message);
        EXPECT_TRUE(F(c.field).IsNull()) << "a refused text must leave the field as it was";
    }
}

// Once DisplayLabel is set, messages use it in place of the field name.
TEST_F(FieldTest, MessagesNameTheDisplayLabel) {
    F("Flag").DisplayLabel = "Active";
    EXPECT_EQ(ErrorOf([&] { F("Flag").SetAsString("maybe"); }),
              "'maybe' is not a valid boolean value for field 'Active'");
}

// A String read as a number has its text converted. These failures name no field and wrap the text
// in doubled quotes; empty text is not taken as zero but fails like any other non-number.
TEST_F(FieldTest, ReadingTextAsNumber) {
    F("Name").SetAsString("17");
    EXPECT_EQ(F("Name").AsInteger(), 17);
    F("Name").SetAsString("x1");
    EXPECT_EQ(ErrorOf([&] { F("Name").AsInteger(); }), "''x1'' is not a valid integer value");
    F("Name").SetAsString("");
    EXPECT_EQ(ErrorOf([&] { F("Name").AsInteger(); }), "'''' is not a valid integer value");
}

// Zero written through a typed setter is stored, not taken for null. Date-time 0 is the origin of
// the day count and shows as 30/12/1899.
TEST_F(FieldTest, ZeroIsAValueNotNull) {
    F("Count").SetAsInteger(0);
    F("When").SetAsDateTime(0);
    F("Rate").SetAsFloat(0);
    EXPECT_FALSE(F("Count").IsNull());
    EXPECT_FALSE(F("When").IsNull());
    EXPECT_FALSE(F("Rate").IsNull());
    EXPECT_EQ(F("When").AsString(), "30/12/1899");
}

// Currency stores a 64-bit count of ten-thousandths. 0.1 + 0.2 is 0.30000000000000004 as a double
// but is stored as exactly 3000, and 12.34567 rounds to 123457, read back as 12.3457.
TEST_F(FieldTest, CurrencyIsExactToFourDecimals) {
    F("Money").SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(std::get<std::int64_t>(F("Money").Value()), 3000);
    F("Money").SetAsCurrency(12.34567);
    EXPECT_EQ(F("Money").AsCurrency(), 12.3457);
}

TEST_F(FieldTest, CurrencyTextIsReadExactly) {
    struct Case {
        const char* text;
        std::int64_t tenThousandths;
    };
    // Text is read into ten-thousandths without passing through a double: 900719925474.0993
    // becomes 9007199254740993, more than a double holds exactly. The fifth decimal rounds half to
    // even (12.34565 to 123456, 12.34575 to 123458, 0.00005 to 0), any further digit breaks the
    // tie (0.000051 to 1), exponents are read (1.5E3 is 15000000 units) and surrounding spaces are
    // allowed, unlike for Integer.
    const Case cases[] = {
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"900719925474.0993", 9007199254740993},
        {"12.34565", 123456},  // a tie goes to the even neighbour
        {"12.34575", 123458},
        {"0.00005", 0},
        {"0.000051", 1},
        {"1.5E3", 15000000},
        {" 2 ", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        F("Money").SetAsString(c.text);
        EXPECT_EQ(F("Money").Value(), TFieldValue(c.tenThousandths));
    }
}

// Every way of writing a number into a field that cannot hold it fails with
// the message the field gives for text it cannot convert; nothing wraps.
TEST_F(FieldTest, ValuesBeyondAFieldsRangeAreRefusedWithItsMessage) {
    // The field list is changed while the table is closed; reopening and appending gives a fresh
    // row where the four new fields, like the others, start null.
    table.Close();
    table.FieldDefs.Add("Word", FieldType::Word);
    table.FieldDefs.Add("Byte", FieldType::Byte);
    table.FieldDefs.Add("Short", FieldType::ShortInt);
    table.FieldDefs.Add("Long", FieldType::LongWord);
    table.Open();
    table.Append();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* field;
        std::function<void(TField&)> write;
        const char* text;
    };
    // Each case writes a value the field cannot hold, through a different setter. The message
    // shows the value as text, doubles with at most 15 significant digits and E notation (2^63
    // shows as 9.22337203685478E18). Byte refuses -0.6 although truncation would give 0, so the
    // double is rounded, to -1, before the range check; NaN and infinities are refused as well.
    const Case cases[] = {
        {"Small", [](TField& f) { f.SetValue(std::int64_t{5000000000}); }, "5000000000"},
        {"Small", [](TField& f) { f.SetValue(std::int64_t{32768}); }, "32768"},
        {"Small", [](TField& f) { f.SetAsFloat(5e9); }, "5000000000"},
        {"Small", [](TField& f) { f.SetValue(40000.0); }, "40000"},
        {"Count", [](TField& f) { f.SetValue(std::int64_t{2147483648}); }, "2147483648"},
        {"Count", [](TField& f) { f.SetAsFloat(1e300); }, "1E300"},
        {"Count", [=](TField& f) { f.SetAsFloat(nan); }, "NAN"},
        {"Count", [=](TField& f) { f.SetAsDateTime(-inf); }, "-INF"},
        {"Count", [](TField& f) { f.SetValue(1e19); }, "1E19"},
        {"Big", [](TField& f) { f.SetAsFloat(9223372036854775808.0); }, "9.22337203685478E18"},
        {"Word", [](TField& f) { f.SetAsInteger(-1); }, "-1"},
        {"Word", [](TField& f) { f.SetValue(std::int64_t{65536}); }, "65536"},
        {"Byte", [](TField& f) { f.SetAsString("256"); }, "256"},
        {"Byte", [](TField& f) { f.SetAsFloat(-0.6); }, "-0.6"},
        {"Short", [](TField& f) { f.SetAsLargeInt(128); }, "128"},
        {"Long", [](TField& f) { f.SetValue(std::int64_t{4294967296}); }, "4294967296"},
        {"Long", [](TField& f) { f.SetAsInteger(-1); }, "-1"},
    };
    // All writes fail, so line by line each field stays null even when several cases hit it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        EXPECT_EQ(ErrorOf([&] { c.write(F(c.field)); }),
                  std::string("'") + c.text + "' is not a valid integer value for field '" + c.field + "'");
        EXPECT_TRUE(F(c.field).IsNull()) << "a refused value must leave the field as it was";
    }

    // Money refuses with the floating-point message. Its limit is the int64 range in
    // ten-thousandths: 922337203685478 times 10000 passes 9223372036854775807, -922337203685477.6
    // rounds below the minimum, and text a single ten-thousandth above the maximum is refused.
    const Case currencyCases[] = {
        {"Money", [](TField& f) { f.SetAsLargeInt(std::int64_t{1} << 50); }, "1125899906842624"},
        {"Money", [](TField& f) { f.SetAsLargeInt(922337203685478); }, "922337203685478"},
        {"Money", [](TField& f) { f.SetAsFloat(1e15); }, "1E15"},
        {"Money", [](TField& f) { f.SetAsCurrency(-922337203685477.6); }, "-922337203685478"},
        {"Money", [=](TField& f) { f.SetAsCurrency(inf); }, "INF"},
        {"Money", [](TField& f) { f.SetAsString("922337203685477.5808"); }, "922337203685477.5808"},
        {"Money", [](TField& f) { f.SetAsString("1E300"); }, "1E300"},
    };
    for (const Case& c : currencyCases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        EXPECT_EQ(ErrorOf([&] { c.write(F(c.field)); }),
                  std::string("'") + c.text + "' is not a valid floating point value for field 'Money'");
        EXPECT_TRUE(F(c.field).IsNull());
    }
}

TEST_F(FieldTest, ValuesAtTheEdgeOfAFieldsRangeAreKept) {
    struct Case {
        const char* field;
        std::function<void(TField&)> write;
        TFieldValue stored;
    };
    // Values exactly at a limit, or that round into it, are stored: 32767.4 rounds to 32767, -2^63
    // is the int64 minimum itself, and 922337203685477 is the largest whole number whose
    // ten-thousandths fit in Money. SetValue converts across types: text "12" and double 2.0
    // become integers, and integer 3 becomes a Float's 3.0.
    const Case cases[] = {
        {"Small", [](TField& f) { f.SetValue(std::int64_t{-32768}); }, std::int64_t{-32768}},
        {"Small", [](TField& f) { f.SetAsFloat(32767.4); }, std::int64_t{32767}},
        {"Count", [](TField& f) { f.SetAsFloat(-2147483648.0); }, std::int64_t{-2147483647 - 1}},
        {"Count", [](TField& f) { f.SetValue(std::string("12")); }, std::int64_t{12}},
        {"Count", [](TField& f) { f.SetValue(2.0); }, std::int64_t{2}},
        {"Big", [](TField& f) { f.SetAsFloat(-9223372036854775808.0); }, std::numeric_limits<std::int64_t>::min()},
        {"Money", [](TField& f) { f.SetAsLargeInt(922337203685477); }, std::int64_t{9223372036854770000}},
        {"Money", [](TField& f) { f.SetAsLargeInt(-922337203685477); }, std::int64_t{-9223372036854770000}},
        {"Money", [](TField& f) { f.SetAsFloat(0.5); }, std::int64_t{5000}},
        {"Money", [](TField& f) { f.SetValue(2.5); }, std::int64_t{25000}},
        {"Rate", [](TField& f) { f.SetValue(std::int64_t{3}); }, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.write(F(c.field));
        EXPECT_EQ(F(c.field).Value(), c.stored);
    }
}

TEST_F(FieldTest, ClearMakesNull) {
    F("Count").SetAsInteger(5);
    F("Count").Clear();
    EXPECT_TRUE(F("Count").IsNull());
}

// Post returns the table to browse state, where writes fail with a dataset message; after Edit,
// ReadOnly still refuses with a field message.
TEST_F(FieldTest, WritingInBrowseStateOrToReadOnlyFieldFails) {
    F("Count").SetAsInteger(1);
    table.Post();
    EXPECT_EQ(ErrorOf([&] { F("Count").SetAsInteger(2); }), "mtTest: Dataset is not in edit mode.");
    F("Count").ReadOnly = true;
    table.Edit();
    EXPECT_EQ(ErrorOf([&] { F("Count").SetAsInteger(2); }), "Field Count is read only");
}

// The hooks sit between display text and stored value: the set hook strips the first character
// before storing and the get hook adds "#" back, so the field holds integer 12 while its display
// text stays "#12".
TEST_F(FieldTest, DisplayHooksTranslateText) {
    F("Count").OnGetText = [](const TField& f) { return "#" + f.AsString(); };
    F("Count").OnSetText = [](TField& f, std::string_view text) { f.SetAsString(text.substr(1)); };
    F("Count").SetDisplayText("#12");
    EXPECT_EQ(F("Count").AsInteger(), 12);
    EXPECT_EQ(F("Count").DisplayText(), "#12");
}

}  // namespace
}  // namespace kvr
