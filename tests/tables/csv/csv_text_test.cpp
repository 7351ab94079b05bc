// The text level of the CSV table file: lines, values, escapes, the 6-bit
// byte code and definition items.
#include "tables/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr::csv {
namespace {

using namespace std::string_literals;

// Collects every line LineReader yields, in order, until Next returns false.
std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    LineReader reader(bytes);
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

// Reads values from one line until the reader reports its end.
std::vector<std::string> Values(std::string_view line) {
    std::vector<std::string> values;
    ValueReader reader(line);
    while (!reader.AtEnd()) values.push_back(reader.Next());
    return values;
}

// Any mix of NUL, CR and LF ends a line, and empty lines are never yielded. A quote does not keep
// a line break inside a value, which is why text values escape their line breaks.
TEST(CsvLines, AnyRunOfNulCrLfIsOneLineEnd) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\r\n\n\r\0"s, {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\n\r\nb", {"a", "b"}},
        {"a\0b\rc\nd"s, {"a", "b", "c", "d"}},
        {"\n\"x,\ny\"", {"\"x,", "y\""}},  // a quote does not hold a line together
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Lines(c.bytes), c.lines);
    }
}

// Messages name a line as an editor numbers it, whatever ends the lines.
TEST(CsvLines, NumbersCountLinesAsAnEditorDoes) {
    struct Case {
        std::string bytes;
        std::vector<std::size_t> numbers;
    };
    const std::vector<Case> cases = {
        {"a", {1}},
        {"a\r\nb\r\n", {1, 2}},
        {"\r\n\r\na\nb", {3, 4}},
        {"a\r\n\r\n\r\nb", {1, 4}},
        {"a\rb\n\nc", {1, 2, 4}},
        {"a\0b\0\r\nc"s, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LineReader reader(c.bytes);
        std::vector<std::size_t> numbers;
        std::string_view line;
        while (reader.Next(line)) numbers.push_back(reader.LineNumber());
        EXPECT_EQ(numbers, c.numbers);
    }
}

// In every case, the result matches an odd count of quote characters on the line. For example,
// "\"a\"\"" has three quotes, so the quote is left open.
TEST(CsvLines, EndsInsideQuotesWhenAQuoteIsLeftOpen) {
    const struct {
        const char* line;
        bool open;
    } cases[] = {
        {"\"1001\",\"4", true},   {"\"1001\",\"450\",", false}, {"\"", true},
        {"\"say \"\"hi\"\"\",", false}, {"\"a\"\"", true},        {"ab\"c,d\"e", false},
        {"plain,", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(EndsInsideQuotes(c.line), c.open);
    }
}

// Quoted and unquoted stretches join into one value, and blanks are kept. A quote that is never
// closed runs to the end of the line.
TEST(CsvValues, QuotingAndDelimiters) {
    struct Case {
        std::string line;
        std::vector<std::string> values;
    };
    const std::vector<Case> cases = {
        {"\"a\",\"b\",", {"a", "b"}},
        {"a,b", {"a", "b"}},
        {"\"say \"\"hi\"\"\",", {"say \"hi\""}},
        {"\"\"\"\"", {"\""}},
        {"\"\",", {""}},
        {",,", {"", ""}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"ab\"c,d\"e,f", {"abc,de", "f"}},  // quoted and unquoted stretches in one value
        {" a , b ", {" a ", " b "}},        // blanks are kept
        {"\"open,to the end", {"open,to the end"}},
        {"\"a\"\"", {"a\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Values(c.line), c.values);
    }
}

// "\"1\",," is five characters long. Reading "1" uses the quoted value and its comma, leaving 1,
// and the last comma then yields one empty value before the end.
TEST(CsvValues, RemainingCountsTheDelimiterAfterTheLastValue) {
    ValueReader reader("\"1\",,");
    EXPECT_EQ(reader.Remaining(), 5u);
    EXPECT_EQ(reader.Next(), "1");
    EXPECT_EQ(reader.Remaining(), 1u);
    EXPECT_EQ(reader.Next(), "");
    EXPECT_TRUE(reader.AtEnd());
}

// Quote doubles every inner quote and wraps the text in quotes. The third check shows that a
// quoted text with a comma and a trailing comma reads back as the same one value.
TEST(CsvQuote, DoublesQuotes) {
    EXPECT_EQ(Quote(""), "\"\"");
    EXPECT_EQ(Quote("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(Values(Quote("x\"\",y") + ","), std::vector<std::string>{"x\"\",y"});
}

// Each case is checked both ways: escaping gives the written form and unescaping gives the text
// again. Bytes above 127 are left as they are.
TEST(CsvEscapes, WrittenForms) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"50%", "50%%"},
        {"a\r\nb", "a%c%nb"},
        {"\0"s, "%0"},
        {"%0", "%%0"},
        {"\xE9t\xE9", "\xE9t\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(EscapeText(c.text), c.escaped);
        EXPECT_EQ(UnescapeText(c.escaped), c.text);
    }
}

// Unescaping accepts forms that escaping never writes. A lone trailing "%" is dropped, and unknown
// or upper-case pairs are kept as written.
TEST(CsvEscapes, ReaderLeniency) {
    struct Case {
        std::string escaped;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"abc%", "abc"},       // a trailing escape character is dropped
        {"%", ""},
        {"50%off", "50%off"},  // an unknown pair is kept as it stands
        {"%N%C", "%N%C"},      // the pairs are lower case only
        {"%%%", "%"},
        {"%n%%n", "\n%n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(UnescapeText(c.escaped), c.text);
    }
}

// After escaping, no CR, LF or NUL remains, so an escaped text cannot be split by LineReader. All
// 256 bytes then come back unchanged.
TEST(CsvEscapes, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string escaped = EscapeText(all);
    EXPECT_EQ(escaped.find_first_of("\r\n\0"s), std::string::npos);
    EXPECT_EQ(UnescapeText(escaped), all);
}

// Each known output is checked in both directions, encoding the bytes and decoding the text.
TEST(CsvSixBit, KnownOutputs) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"\0"s, "  "},
        {"\xFF", "_#"},
        {"\x01\x02", "!( "},
        {"ABC", "!)T0"},
        {"\xFF\xFF\xFF", "____"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeSixBit(c.bytes), c.text);
        EXPECT_EQ(DecodeSixBit(c.text), c.bytes);
    }
}

// n bytes encode to (4n+2)/3 characters, all between ' ' and '_'. For example, 1 byte gives 2
// characters and 3 bytes give 4. Decoding gives 3 * length / 4 bytes, so 2 characters give 1 byte
// and 4 give 3.
TEST(CsvSixBit, LengthsAndRoundTripOfZeroToManyBytes) {
    std::string bytes;
    for (std::size_t n = 0; n <= 300; ++n) {
        SCOPED_TRACE(n);
        const std::string text = EncodeSixBit(bytes);
        ASSERT_EQ(text.size(), (4 * n + 2) / 3);
        for (const char c : text) ASSERT_TRUE(c >= ' ' && c <= '_') << int(c);
        ASSERT_EQ(DecodeSixBit(text), bytes);
        ASSERT_EQ(DecodeSixBit(text).size(), 3 * text.size() / 4);
        // One more byte is added each pass, so every length from 0 to 300 is covered.
        bytes += static_cast<char>((n * 167 + 13) & 0xFF);
    }
}

TEST(CsvSixBit, CharactersOutsideTheRangeGiveTheirLowSixBits) {
    // "`" is "_" + 1, so it stands for 64 & 0x3F = 0, like the blank.
    EXPECT_EQ(DecodeSixBit("``"), DecodeSixBit("  "));
    EXPECT_EQ(DecodeSixBit("\x1F\x1F"), DecodeSixBit("__"));
    // A single character decodes to 3 * 1 / 4 = 0 bytes.
    EXPECT_EQ(DecodeSixBit("x"), "");
}

// Items are separated by commas or blanks, and leading blanks are skipped. A comma with nothing
// before it gives an empty unquoted item. A quoted item is marked Quoted, its doubled quotes are
// undone, and text right after its closing quote starts a new item.
TEST(CsvDefinitionItems, Splitting) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, bool>> items;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"Integer,0,\"Id\",\"\",10,Data,\"\"",
         {{"Integer", false}, {"0", false}, {"Id", true}, {"", true}, {"10", false}, {"Data", false}, {"", true}}},
        {"a, b c", {{"a", false}, {"b", false}, {"c", false}}},
        {"a,,b", {{"a", false}, {"", false}, {"b", false}}},
        {"a,", {{"a", false}, {"", false}}},
        {"\"x,RO\",RO", {{"x,RO", true}, {"RO", false}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\"", true}}},
        {"\"open", {{"open", true}}},
        {"\"a\"b", {{"a", true}, {"b", false}}},
        {"  lead", {{"lead", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::string, bool>> items;
        for (const DefinitionItem& item : SplitDefinitionItems(c.text)) items.emplace_back(item.Text, item.Quoted);
        EXPECT_EQ(items, c.items);
    }
}

}  // namespace
}  // namespace kvr::csv
