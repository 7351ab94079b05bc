// The compact and the indented writers: layout, escapes, and reading back
// what the indented writer produced.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/datetime.h"
#include "xml/xml_node.h"
#include "xml/xml_writer.h"
#include "xml_test_util.h"

namespace kvr {
namespace {

using test::ReadNode;

// Builds the request tree checked in the first test; going by that test's output, a true last
// argument to SetValue puts the name as an attribute on the node at the path, false makes it a
// child element, and an empty value gives an element with only children.
std::unique_ptr<TxdataNode> EmployeeQueryRequest() {
    auto root = std::make_unique<TxdataNode>("QBXML");
    auto messages = std::make_unique<TxdataNode>("QBXMLMsgsRq");
    messages->SetValue("onError", "stopOnError", true);
    messages->SetValue("EmployeeQueryRq", "", false);
    messages->SetValue("EmployeeQueryRq/requestID", "1", true);
    messages->SetValue("EmployeeQueryRq/MaxReturned", "9999", false);
    root->AddChild(std::move(messages));
    return root;
}

TEST(XmlWriterTest, TheEmployeeQueryGivesItsNineLines) {
    const std::vector<std::string> expected = {
        "<QBXML>",
        "  <QBXMLMsgsRq onError=\"stopOnError\">",
        "    <EmployeeQueryRq requestID=\"1\">",
        "      <MaxReturned>",
        "        9999",
        "      </MaxReturned>",
        "    </EmployeeQueryRq>",
        "  </QBXMLMsgsRq>",
        "</QBXML>",
    };
    const auto request = EmployeeQueryRequest();
    // The list starts with two stale entries, so the equality below shows FormatXml replaces the
    // list's contents rather than appending to them.
    std::vector<std::string> lines = {"previous", "content"};
    request->FormatXml(&lines);
    EXPECT_EQ(lines, expected);
    // A null list must be accepted; the compact form checked next has no line breaks and no
    // indentation, unlike the nine lines above.
    request->FormatXml(nullptr);
    EXPECT_EQ(request->XML(),
              "<QBXML><QBXMLMsgsRq onError=\"stopOnError\"><EmployeeQueryRq requestID=\"1\">"
              "<MaxReturned>9999</MaxReturned></EmployeeQueryRq></QBXMLMsgsRq></QBXML>");
}

TEST(XmlWriterTest, LinesHandedOnOneAtATimeAreTheListsLines) {
    const auto response = ReadNode(test::EmployeeResponse());
    std::vector<std::string> handed;
    // The callback receives each indented line in turn and copies it, since the view may not
    // outlive the call; the result must match the list form exactly, 25 lines for the shared
    // employee response.
    WriteIndentedXml(*response, [&](std::string_view line) { handed.emplace_back(line); });
    EXPECT_EQ(handed, response->FormatXml());
    EXPECT_EQ(handed.size(), 25u);
}

// The prolog and the newlines between tags give no lines of their own, so the status element, two
// levels deep, is the third line with four spaces of indent and its attributes in the order they
// were read.
TEST(XmlWriterTest, TheThirdLineOfAPostingResponseHoldsItsStatus) {
    const auto response = ReadNode(
        "<?xml version=\"1.0\" ?>\n<QBXML>\n<QBXMLMsgsRs>\n"
        "<TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\">\n"
        "<TimeTrackingRet><TxnID>1-2</TxnID></TimeTrackingRet>\n</TimeTrackingAddRs>\n</QBXMLMsgsRs>\n</QBXML>\n");
    const auto lines = response->FormatXml();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              "    <TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" "
              "statusMessage=\"Status OK\">");
}

// Each case gives the text read, the compact form and the indented lines. Entities in text are not
// decoded on reading, so "&amp;" is written back as "&amp;amp;". Only the indented form turns an
// apostrophe in text into "&apos;". Attribute values come out as they were read. Unclosed tags are
// still read, and an element with no content is self-closed.
TEST(XmlWriterTest, EscapesDifferOnlyInTheApostrophe) {
    const struct {
        const char* read;
        const char* compact;
        std::vector<std::string> lines;
    } cases[] = {
        {"<a>&amp;</a>", "<a>&amp;amp;</a>", {"<a>", "  &amp;amp;", "</a>"}},
        {"<a>O'Brien \"Pat\" <x>", "<a>O'Brien &quot;Pat&quot; <x/></a>",
         {"<a>", "  O&apos;Brien &quot;Pat&quot; ", "  <x/>", "</a>"}},
        {"<a>1 &gt; 0</a>", "<a>1 &amp;gt; 0</a>", {"<a>", "  1 &amp;gt; 0", "</a>"}},
        {"<a q=\"it's &amp; &quot;\"/>", "<a q=\"it's &amp; &quot;\"/>", {"<a q=\"it's &amp; &quot;\"/>"}},
        {"<a x=\"1\" y=\"2\"></a>", "<a x=\"1\" y=\"2\"/>", {"<a x=\"1\" y=\"2\"/>"}},
        {"<pre>a<b</pre>", "<pre>a&lt;b</pre>", {"<pre>", "  a&lt;b", "</pre>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const auto node = ReadNode(c.read);
        EXPECT_EQ(node->XML(), c.compact);
        EXPECT_EQ(node->FormatXml(), c.lines);
    }
}

TEST(XmlWriterTest, TextIsWrittenUntrimmedAndBlankRunsGiveNoLine) {
    // Text keeps its spaces and embedded newline and gets only the indent prefix; the single space
    // inside b and the tab after it give no line, and b is written self-closed.
    const auto node = ReadNode("<a>  lead\nsecond  <b> </b>\t<c>x</c>tail</a>");
    EXPECT_EQ(node->FormatXml(), (std::vector<std::string>{"<a>", "    lead\nsecond  ", "  <b/>", "  <c>",
                                                            "    x", "  </c>", "  tail", "</a>"}));
    EXPECT_EQ(node->XmlValue(), "  lead\nsecond  <b/><c>x</c>tail");
}

TEST(XmlWriterTest, ChildrenWithoutMarkersAreNotWritten) {
    auto node = ReadNode("<a><b/>text<c/></a>");
    // The new text replaces the old one along with the places where children were written, so b
    // and c are dropped from both forms, yet the node still holds them.
    node->SetAsString("replaced");
    EXPECT_EQ(node->XML(), "<a>replaced</a>");
    EXPECT_EQ(node->FormatXml(), (std::vector<std::string>{"<a>", "  replaced", "</a>"}));
    EXPECT_NE(node->NodeByPath("c"), nullptr);
}

TEST(XmlWriterTest, AU0000ReadAsTextStandsForNoChild) {
    // The length 16 keeps both NUL bytes, which a plain literal would cut off. By the expected
    // output, the first NUL is where the one child is written, and the later ones write nothing.
    const auto node = ReadNode(std::string("<a>x\0y<b/>z\0</a>", 16));
    ASSERT_EQ(node->Count(), 1);
    EXPECT_EQ(node->XML(), "<a>x<b/>yz</a>");
    EXPECT_EQ(node->FormatXml(), (std::vector<std::string>{"<a>", "  x", "  <b/>", "  yz", "</a>"}));
}

TEST(XmlWriterTest, DateTimeTextIsWrittenInTheDashedForm) {
    TxdataNode node("TxnDate");
    node.SetAsDateTime(EncodeDateTime({2024, 1, 2, 3, 4, 5, 0}));
    // The zero last field does not show in the written text.
    EXPECT_EQ(node.XML(), "<TxnDate>2024-01-02 03:04:05</TxnDate>");
}

TEST(XmlWriterTest, EmptyNodes) {
    // An unnamed node with no content still writes a closing tag with an empty name.
    EXPECT_EQ(TxdataNode().XML(), "</>");
    EXPECT_EQ(TxdataNode("a").XmlValue(), "");
    EXPECT_EQ(TxdataNode("a").FormatXml(), std::vector<std::string>{"<a/>"});
}

// Names, attribute entries and trimmed texts of two trees, in document order.
std::vector<std::string> Outline(const TxdataNode& root) {
    std::vector<std::string> items;
    std::vector<const TxdataNode*> pending{&root};
    while (!pending.empty()) {
        const TxdataNode* node = pending.back();
        pending.pop_back();
        std::string item = node->Name() + "|" + node->AsString();
        for (const auto& entry : node->Attrib) item += "|" + entry;
        items.push_back(item);
        // Children are pushed from the last index down to 1, so the first child is popped next and
        // the items come out in document order.
        for (int i = node->Count(); i >= 1; --i) pending.push_back(node->ChildAt(i));
    }
    return items;
}

TEST(XmlWriterTest, ReadingTheIndentedLinesGivesTheSameTree) {
    const std::string text =
        "<QBXML><QBXMLMsgsRs><EmployeeQueryRs requestID=\"1\" statusCode=\"0\">"
        "<EmployeeRet><ListID>8000-1</ListID><Name>  Pat   Lee </Name><Empty/><Flag on=\"yes\"/></EmployeeRet>"
        "<EmployeeRet><ListID>8000-2</ListID><Address><Line1>1 Main</Line1><City>Oslo</City></Address>"
        "</EmployeeRet></EmployeeQueryRs></QBXMLMsgsRs></QBXML>";
    const auto original = ReadNode(text);
    // Both line separators must read back to the same outline, so the indent and line breaks the
    // writer adds must not change any name, attribute or trimmed text.
    for (const char* separator : {"\n", "\r\n"}) {
        SCOPED_TRACE(separator);
        const auto again = ReadNode(test::Join(original->FormatXml(), separator));
        EXPECT_EQ(Outline(*again), Outline(*original));
    }
}

}  // namespace
}  // namespace kvr
