// The line list that keeps its lines in a few buffers: lines as views, the
// whole text, buffers outgrown and reused, and the indented form written
// into it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "xml/xml_lines.h"
#include "xml/xml_node.h"
#include "xml/xml_writer.h"
#include "xml_test_util.h"

namespace kvr {
namespace {

std::vector<std::string> Lines(const XmlLines& lines) { return {lines.begin(), lines.end()}; }

TEST(XmlLinesTest, LinesAreKeptAsGivenAndTheTextEndsEachWithCrLf) {
    XmlLines lines;
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.Text(), "");
    for (const char* line : {"<a>", "", "  x\ny", "</a>"}) lines.push_back(line);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"<a>", "", "  x\ny", "</a>"}));
    EXPECT_EQ(lines.front(), "<a>");
    EXPECT_EQ(lines.back(), "</a>");
    EXPECT_EQ(lines[2], "  x\ny");
    EXPECT_EQ(lines.Text(), "<a>\r\n\r\n  x\ny\r\n</a>\r\n");
    EXPECT_EQ(lines.ToVector(), Lines(lines));
    EXPECT_EQ(lines.at(3), "</a>");
    EXPECT_THROW((void)lines.at(4), std::out_of_range);
}

TEST(XmlLinesTest, InsertPutsALineBeforeAnyPosition) {
    XmlLines lines;
    lines.push_back("b");
    lines.insert(0, "a");
    lines.insert(2, "d");
    lines.insert(2, "c");
    lines.insert(99, "e");
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // A line of the list itself, put in again.
    lines.push_back(lines[1]);
    lines.insert(0, lines[4]);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"e", "a", "b", "c", "d", "e", "b"}));
}

// Lines put in front of lists that fill their first buffer to every degree,
// some of them spread over two buffers, some with a line still open.
TEST(XmlLinesTest, InsertKeepsEveryLineWhetherTheBufferHasRoomOrNot) {
    for (std::size_t lineSize : {0u, 1u, 37u, 400u, 4000u}) {
        for (std::size_t count = 1; count < 30; ++count) {
            SCOPED_TRACE(std::to_string(lineSize) + " bytes, " + std::to_string(count) + " lines");
            XmlLines lines;
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < count; ++i) {
                expected.push_back(std::string(lineSize, static_cast<char>('a' + i % 26)));
                lines.push_back(expected.back());
            }
            if (count % 3 == 0) lines.append("open");
            const std::size_t index = count % 4 == 0 ? 0 : count / 2;
            const std::string added(count * 29 % 300, '#');
            lines.insert(index, added);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(index), added);
            lines.push_back("after");
            expected.push_back("after");
            EXPECT_EQ(Lines(lines), expected);
        }
    }
}

// Enough bytes for many buffers, lines longer than a buffer among them, and
// a line built piece by piece across the end of a buffer.
TEST(XmlLinesTest, LinesStayWholeAcrossBuffersOfAnySize) {
    std::vector<std::string> expected;
    XmlLines lines;
    for (int i = 0; i < 40000; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i % 9973 == 0) line.append(3 * 1024 * 1024 + static_cast<std::size_t>(i), 'x');
        expected.push_back(line);
        if (i % 2 == 0) {
            lines.push_back(line);
            continue;
        }
        for (std::size_t at = 0; at < line.size(); at += 3) lines.append(std::string_view(line).substr(at, 3));
        lines.EndLine();
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lines[i], expected[i]);
    }
    XmlLines copy = lines;
    EXPECT_EQ(Lines(copy), expected);
}

// The pieces join to the whole text, one piece per buffer in use, also
// when the list was cleared and filled again with fewer lines.
TEST(XmlLinesTest, PiecesJoinToTheWholeTextAndViewTheList) {
    XmlLines lines;
    EXPECT_TRUE(lines.Pieces().empty());
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        const std::string line = "line " + std::to_string(i) + (i % 7001 == 0 ? std::string(2 * 1024 * 1024, 'y') : "");
        lines.push_back(line);
        expected += line + "\r\n";
    }
    for (const int round : {0, 1}) {
        SCOPED_TRACE(round);
        const std::vector<std::string_view> pieces = lines.Pieces();
        // The list cleared keeps its first buffer, made large for the
        // first long line, and fills it again first.
        EXPECT_EQ(pieces.size() > 1, round == 0);
        std::string joined;
        for (const std::string_view piece : pieces) {
            EXPECT_TRUE(piece.ends_with("\r\n"));
            joined.append(piece);
        }
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(pieces.front().data(), lines.front().data());
        lines.clear();
        expected.clear();
        for (int i = 0; i < 9000; ++i) {
            lines.push_back("again " + std::to_string(i));
            expected += "again " + std::to_string(i) + "\r\n";
        }
        lines.append("open line, not in the text");
    }
}

TEST(XmlLinesTest, ListsOfTheSameLinesAreEqual) {
    const XmlLines given{"<a>", "", "</a>"};
    XmlLines built;
    for (const char* line : {"<a>", "", "</a>"}) built.push_back(line);
    EXPECT_EQ(given, built);
    built.append("open");
    EXPECT_EQ(given, built);
    EXPECT_NE(given, (XmlLines{"<a>", "", "</a>", ""}));
    EXPECT_NE(given, (XmlLines{"<a>", " ", "</a>"}));
    EXPECT_NE(XmlLines{}, XmlLines{""});
}

TEST(XmlLinesTest, CopiesAreEqualAndAListMovedFromIsEmptyAndUsable) {
    XmlLines lines;
    for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i));
    XmlLines copy;
    copy.push_back("old");
    copy = lines;
    EXPECT_EQ(Lines(copy), Lines(lines));
    XmlLines moved = std::move(lines);
    EXPECT_EQ(Lines(moved), Lines(copy));
    EXPECT_TRUE(lines.empty());
    lines.push_back("again");
    lines.append("open");
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"again"});
    copy = std::move(moved);
    EXPECT_TRUE(moved.empty());
    moved.push_back("x");
    EXPECT_EQ(Lines(moved), std::vector<std::string>{"x"});
    EXPECT_EQ(copy.size(), 3000u);
}

TEST(XmlLinesTest, ClearingKeepsNothingOfTheOldLines) {
    XmlLines lines;
    for (int i = 0; i < 5000; ++i) lines.push_back(std::string(300, 'a'));
    lines.append("dropped");
    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.OpenLine(), "");
    lines.push_back("new");
    lines.append("open");
    lines.DropOpenLine();
    lines.push_back("second");
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"new", "second"}));
    EXPECT_EQ(lines.Text(), "new\r\nsecond\r\n");
}

// The one-buffer list holds what the list of strings holds, for texts of
// every shape the writer knows, also when it is used again.
TEST(XmlLinesTest, FormattingIntoItGivesTheLinesOfTheStringList) {
    const std::string texts[] = {
        test::EmployeeResponse(),
        "<a/>",
        "<a x=\"1\">  lead\nsecond  <b> </b>\t<c>x</c>tail &amp; 'q' \"</a>",
        std::string("<a>x\0y<b/>z\0</a>", 16),
        "<pre>a<b</pre>",
        "<a><b><c><d>deep</d></c></b></a>",
    };
    XmlLines reused;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto node = test::ReadNode(text);
        node->FormatXml(&reused);
        EXPECT_EQ(Lines(reused), node->FormatXml());
        XmlLines fresh;
        WriteIndentedXml(*node, fresh);
        EXPECT_EQ(Lines(fresh), node->FormatXml());
    }
    const auto node = test::ReadNode(texts[0]);
    node->FormatXml(static_cast<XmlLines*>(nullptr));
    node->FormatXml(nullptr);
}

// Lines that end at every place of the list's first buffers, written into
// room made for them: a line longer than its room stops the debug build and
// is seen by AddressSanitizer.
TEST(XmlLinesTest, FormattedLinesFitTheirBuffersAtEveryPlace) {
    for (std::size_t lead = 0; lead < 64; ++lead) {
        SCOPED_TRACE(lead);
        std::string text = "<r><lead>" + std::string(lead + 1, 'x') + "</lead>";
        for (int i = 0; i < 400; ++i) text += "<item>value</item><mixed a=\"1\">t<b/>&amp;</mixed>";
        text += "</r>";
        const auto node = test::ReadNode(text);
        XmlLines lines;
        node->FormatXml(&lines);
        ASSERT_EQ(Lines(lines), node->FormatXml());
    }
}

}  // namespace
}  // namespace kvr
