// The node tree: typed text, date-time reading, attribute entries, building
// and freeing trees.
#include <gtest/gtest.h>

#include <cmath>

#include "support/datetime.h"
#include "support/errors.h"
#include "xml/xml_node.h"
#include "test_support/temp_dir.h"
#include "xml_test_util.h"

namespace kvr {
namespace {

// A node built from nothing or from a name alone has no data type; each typed constructor sets the
// type and stores its value as text, so -42 becomes "-42" and 2.5 becomes "2.5".
TEST(XmlNodeTest, ConstructorsSetTextAndType) {
    EXPECT_EQ(TxdataNode().DataType(), xtNone);
    EXPECT_EQ(TxdataNode("A").Name(), "A");
    EXPECT_EQ(TxdataNode("A").DataType(), xtNone);

    const TxdataNode text("A", std::string_view(" x "));
    EXPECT_EQ(text.Value(), " x ");
    EXPECT_EQ(text.DataType(), xtString);

    const TxdataNode integer("A", -42);
    EXPECT_EQ(integer.Value(), "-42");
    EXPECT_EQ(integer.DataType(), xtInteger);

    const TxdataNode number("A", 2.5);
    EXPECT_EQ(number.Value(), "2.5");
    EXPECT_EQ(number.DataType(), xtNumber);

    // The date-time text is year-month-day, a space, then 24-hour time, each field zero-padded.
    const TxdataNode moment("A", XmlDateTime{EncodeDateTime({2024, 3, 5, 14, 7, 9, 0})});
    EXPECT_EQ(moment.Value(), "2024-03-05 14:07:09");
    EXPECT_EQ(moment.DataType(), xtDateTime);
}

TEST(XmlNodeTest, AsStringTrimsControlCharactersButNotCodePageLetters) {
    TxdataNode node("A");
    // The leading "\r\n\t \x01" and the trailing " \n" are trimmed, while the 0xA0 byte is kept
    // because it is a letter of the code page.
    node.AddValue("\r\n\t \x01word two\xA0 \n");
    EXPECT_EQ(node.AsString(), "word two\xA0");
    // Text() returns the same trimmed text as AsString().
    EXPECT_EQ(node.Text(), node.AsString());
}

TEST(XmlNodeTest, AsIntegerAcceptsTrimmedDecimalsOnly) {
    // AsInteger trims the text, so " 17\n" reads as 17, and it accepts an optional sign; both
    // 32-bit limits read correctly.
    const struct {
        const char* text;
        std::int32_t value;
    } good[] = {{"0", 0}, {" 17\n", 17}, {"-2147483648", INT32_MIN}, {"+5", 5}, {"2147483647", INT32_MAX}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TxdataNode("A", std::string_view(c.text)).AsInteger(), c.value);
    }
    // One past INT32_MAX, a trailing letter, a fraction, hex, an inner blank and empty text all
    // raise.
    for (const char* text : {"", "12x", "2147483648", "1.5", "0x10", "1 2"}) {
        SCOPED_TRACE(text);
        TxdataNode node("A", std::string_view(text));
        try {
            node.AsInteger();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message quotes the trimmed text, so "12x" gives "'12x' is not a valid integer
            // value".
            EXPECT_EQ(std::string(e.what()), "'" + node.AsString() + "' is not a valid integer value");
        }
    }
}

TEST(XmlNodeTest, AsFloatReadsAndWritesTheSystemNumberFormat) {
    EXPECT_DOUBLE_EQ(TxdataNode("A", std::string_view(" 12.75 ")).AsFloat(), 12.75);
    // Only the dot is a decimal separator here, so the comma form raises instead of reading part
    // of the number.
    EXPECT_THROW(TxdataNode("A", std::string_view("12,75")).AsFloat(), EConvertError);
    TxdataNode node("A");
    // SetAsFloat writes at most 15 significant digits, so a third becomes fifteen 3s after the
    // point, and a whole number such as 100 gets no fraction.
    node.SetAsFloat(1.0 / 3.0);
    EXPECT_EQ(node.Value(), "0.333333333333333");
    node.SetAsFloat(100);
    EXPECT_EQ(node.Value(), "100");
}

// AsDateTime reads the dashed form only with its time, and the slashed month/day/year form with or
// without a time; text that fits neither form, or has a field out of range, gives 0 without
// raising.
TEST(XmlNodeTest, AsDateTimeReadsBothFormsToTheSameMoment) {
    const TDateTime moment = EncodeDateTime({2024, 3, 5, 14, 7, 9, 0});
    const struct {
        const char* text;
        TDateTime value;
    } cases[] = {
        {"2024-03-05 14:07:09", moment},
        {"3/5/2024 14:07:09", moment},
        {"03/05/2024   14:07:09  ", moment},
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {"3/5/2024 ", EncodeDate(2024, 3, 5)},
        {"13/5/2024 10:00:00", 0},  // month out of range
        {"0/5/2024", 0},
        {"3/32/2024", 0},
        {"3/5/0", 0},
        {"3/5", 0},
        {"3//2024", 0},
        {" 3/5/2024", 0},  // not trimmed: the month is " 3"
        {"3/5/2024x", 0},
        {"2024-03-05", 0},  // the dashed form needs its time
        {"2024-03-05T14:07:09", 0},
        {"0000-03-05 14:07:09", 0},
        {"2024-13-05 14:07:09", 0},
        {"", 0},
        {"yesterday", 0},
    };
    // Trailing blanks and runs of blanks between date and time are accepted, but a leading blank
    // becomes part of the month, so that text fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TxdataNode("D", std::string_view(c.text)).AsDateTime(), c.value);
    }
}

TEST(XmlNodeTest, AsDateTimeRaisesForImpossibleDaysAndTimes) {
    // Text shaped like a date that names no real day or time raises instead: 30 February, 29
    // February 2023, hour 25, minute 61, a letter in a time field, or a time without seconds.
    for (const char* text : {"2/30/2024", "2/29/2023 10:00:00", "2024-02-30 00:00:00", "3/5/2024 25:00:00",
                             "3/5/2024 10:61:00", "3/5/2024 1x:00:00", "3/5/2024 10:00", "2024-03-05 10:00:6x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TxdataNode("D", std::string_view(text)).AsDateTime(), EConvertError);
    }
}

TEST(XmlNodeTest, SettingTextDropsTheMarkersOfEarlierChildren) {
    TxdataNode node("A");
    node.AddChild(std::make_unique<TxdataNode>("B"));
    // SetAsString replaces the whole structure with the plain text, so B stays in the child list
    // and can be found by path, but it loses its marker.
    node.SetAsString("text");
    EXPECT_EQ(node.Count(), 1);
    EXPECT_NE(node.NodeByPath("B"), nullptr);
    EXPECT_EQ(node.Structure(), "text");
    // The writer follows the structure, so a child without a marker is not written.
    EXPECT_EQ(node.XML(), "<A>text</A>");
}

TEST(XmlNodeTest, AddValueLetsTextFollowChildren) {
    TxdataNode node("A");
    // AddValue appends to both value and structure, and AddChild puts a '\0' marker in the
    // structure where the child stands, so y is written after B.
    node.AddValue("x");
    node.AddChild(std::make_unique<TxdataNode>("B", std::string_view("1")));
    node.AddValue("y");
    EXPECT_EQ(node.Value(), "xy");
    // Value() leaves out the markers; Structure() keeps the single '\0' for B between x and y.
    EXPECT_EQ(node.Structure(), std::string("x\0y", 3));
    EXPECT_EQ(node.XML(), "<A>x<B>1</B>y</A>");
}

TEST(XmlNodeTest, AttributeEntriesKeepTheirSourceText) {
    TxdataNode node("A");
    // Attrib holds raw name=value entries in the form they were given.
    node.Attrib = {"plain=\"1\"", "single='2'", "spaced=  \"3\"  ", "bare", "empty=\"\"", "amp=\"a&amp;b\"",
                   "quote=\""};
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"plain", "1"}, {"PLAIN", "1"}, {"single", "'2'"}, {"spaced", "3"}, {"bare", ""},
        {"empty", ""},  {"amp", "a&b"}, {"quote", "\""},   {"missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names match case-insensitively. Only double quotes and the blanks around them are
        // stripped, so '2' keeps its single quotes and a lone double quote is returned as it is.
        // &amp; is decoded, and a bare entry or a missing name gives empty text.
        EXPECT_EQ(node.GetAttribute(c.name), c.value);
    }
}

TEST(XmlNodeTest, SetAttributeReplacesInPlaceRemovesOnEmptyAndAppends) {
    TxdataNode node("A");
    node.SetAttribute("a", "1");
    node.SetAttribute("b", "2");
    // Names match case-insensitively and the entry is replaced where it stands with the new
    // spelling, so "A" takes the first slot that "a" held.
    node.SetAttribute("A", "3");
    EXPECT_EQ(node.Attrib, (std::vector<std::string>{"A=\"3\"", "b=\"2\""}));
    // An empty value removes a matching entry and does nothing when none matches.
    node.SetAttribute("c", "");
    EXPECT_EQ(node.Attrib.size(), 2u);
    node.SetAttribute("a", "");
    EXPECT_EQ(node.Attrib, (std::vector<std::string>{"b=\"2\""}));
    // Double quotes inside a value are written as &quot; so the quoted entry stays whole.
    node.SetAttribute("q", "say \"hi\"");
    EXPECT_EQ(node.Attrib.back(), "q=\"say &quot;hi&quot;\"");
    // RemoveAttribute also matches case-insensitively, and a name with no entry is ignored.
    node.RemoveAttribute("B");
    node.RemoveAttribute("nothing");
    EXPECT_EQ(node.Attrib, (std::vector<std::string>{"q=\"say &quot;hi&quot;\""}));
}

// Whatever SetAttribute is given comes back from GetAttribute, directly and
// after the node has been written by either writer and read again.
TEST(XmlNodeTest, AttributeValuesReadBackAsTheyWereSet) {
    // Each value is paired with the entry it must produce: &, <, > and " are escaped and the
    // apostrophe is not. An existing reference such as &amp; is escaped again so that it reads
    // back as it was typed.
    const struct {
        const char* value;
        const char* entry;
    } cases[] = {
        {"stopOnError", "a=\"stopOnError\""},
        {"say \"hi\"", "a=\"say &quot;hi&quot;\""},
        {"odd\"", "a=\"odd&quot;\""},
        {"\"", "a=\"&quot;\""},
        {"Smith & Sons", "a=\"Smith &amp; Sons\""},
        {"&amp;", "a=\"&amp;amp;\""},
        {"&quot;", "a=\"&amp;quot;\""},
        {"1 < 2 > 0", "a=\"1 &lt; 2 &gt; 0\""},
        {"O'Brien", "a=\"O'Brien\""},
        {"  blanks / and > ", "a=\"  blanks / and &gt; \""},
        {"&", "a=\"&amp;\""},
        {"&unknown;", "a=\"&amp;unknown;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TxdataNode node("N");
        node.SetAttribute("a", c.value);
        EXPECT_EQ(node.Attrib, std::vector<std::string>{c.entry});
        EXPECT_EQ(node.GetAttribute("a"), c.value);
        // The value must survive both the compact XML() text and the indented FormatXml() lines,
        // each read back through the reader.
        EXPECT_EQ(test::ReadNode(node.XML())->GetAttribute("a"), c.value);
        EXPECT_EQ(test::ReadNode(test::Join(node.FormatXml()))->GetAttribute("a"), c.value);
    }
}

// Entries read from a response are decoded only for the references the
// writer makes; everything else stays as written.
TEST(XmlNodeTest, ReadEntriesDecodeOnlyTheEscapesTheWriterMakes) {
    const auto node = test::ReadNode("<N a=\"&amp;amp; &apos; &#65; &lt&gt; &\" b=\"x\"/>");
    // &amp; and &gt; are decoded. &apos;, the numeric &#65;, &lt without its semicolon and a lone
    // & are left as they are, and Attrib keeps both entries as read.
    EXPECT_EQ(node->GetAttribute("a"), "&amp; &apos; &#65; &lt> &");
    EXPECT_EQ(node->Attrib, (std::vector<std::string>{"a=\"&amp;amp; &apos; &#65; &lt&gt; &\"", "b=\"x\""}));
}

TEST(XmlNodeTest, ReplaceChildKeepsThePlaceOfTheOldChild) {
    TxdataNode node("A");
    node.AddChild(std::make_unique<TxdataNode>("B"));
    TxdataNode* old = node.AddChild(std::make_unique<TxdataNode>("C"));
    node.AddValue("t");

    auto outsider = std::make_unique<TxdataNode>("X");
    auto replacement = std::make_unique<TxdataNode>("D");
    TxdataNode* fresh = replacement.get();
    // When the old node is not a child, the result is 0, the replacement stays with the caller and
    // the tree is unchanged.
    EXPECT_EQ(node.ReplaceChild(outsider.get(), replacement, true), 0);
    EXPECT_EQ(replacement.get(), fresh);
    EXPECT_EQ(node.XML(), "<A><B/><C/>t</A>");

    std::unique_ptr<TxdataNode> detached;
    // The result is the 1-based index of the replaced child. Passing false with an out pointer
    // returns the old child detached and without a parent, and the caller's replacement pointer is
    // left null after the move.
    EXPECT_EQ(node.ReplaceChild(old, replacement, false, &detached), 2);
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(detached.get(), old);
    EXPECT_EQ(detached->Parent(), nullptr);
    EXPECT_EQ(fresh->Parent(), &node);
    EXPECT_EQ(node.XML(), "<A><B/><D/>t</A>");
}

// The detached node keeps what it viewed of the tree it was read in, when
// that tree reads other text and when it is freed.
TEST(XmlNodeTest, ADetachedNodeOutlivesTheTreeItWasReadIn) {
    auto root = test::ReadNode("<r><a k=\"1\"><b>x</b>t<c/></a><z/></r>");
    auto stub = std::make_unique<TxdataNode>("stub");
    std::unique_ptr<TxdataNode> detached;
    // ChildAt counts from 1, so this replaces a, the first child.
    ASSERT_EQ(root->ReplaceChild(root->ChildAt(1), stub, false, &detached), 1);
    // Reloading the root and then freeing it must leave the detached node's name, attribute, text
    // and children untouched.
    root->LoadXml(std::string_view("<other>text</other>"));
    EXPECT_EQ(root->XML(), "<other>text</other>");
    root.reset();
    EXPECT_EQ(detached->XML(), "<a k=\"1\"><b>x</b>t<c/></a>");
    detached->AddChild(std::make_unique<TxdataNode>("d", std::string_view("y")));
    // SetValue finds the existing b by path and replaces its text, and the appended d is written
    // after c.
    detached->SetValue("b", "changed", false);
    EXPECT_EQ(detached->XML(), "<a k=\"1\"><b>changed</b>t<c/><d>y</d></a>");
}

// Name(), Value() and Structure() hand out strings that stay with the node.
TEST(XmlNodeTest, TheStringsOfReadNodesFollowTheirChanges) {
    const auto node = test::ReadNode("<a>t<b/></a>");
    // The references are taken before the changes and read after them, so they must stay bound to
    // the node's own strings.
    const std::string& name = node->Name();
    const std::string& value = node->Value();
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "t");
    // Text t followed by child b gives one marker after t.
    EXPECT_EQ(node->Structure(), std::string("t\0", 2));
    node->SetName("renamed");
    node->AddValue("u");
    EXPECT_EQ(name, "renamed");
    EXPECT_EQ(value, "tu");
    EXPECT_EQ(node->Structure(), std::string("t\0u", 3));
    EXPECT_EQ(node->XML(), "<renamed>t<b/>u</renamed>");
}

// A read tree makes its nodes when they are asked for; whichever way a node
// is reached, it is the same node, with its parent, every time.
TEST(XmlNodeTest, ReadNodesAreTheSameWhicheverWayTheyAreReached) {
    TxdataDocument document;
    document.LoadXml(std::string_view(test::EmployeeResponse()));
    TxdataNode* rs = document.NodeByPath("QBXMLMsgsRs/EmployeeQueryRs");
    ASSERT_NE(rs, nullptr);
    // The path and the 1-based child indices must reach the same node object, whose parents lead
    // back to the document.
    EXPECT_EQ(rs, document.ChildAt(1)->ChildAt(1));
    EXPECT_EQ(rs->Parent(), document.ChildAt(1));
    EXPECT_EQ(rs->Parent()->Parent(), &document);
    EXPECT_EQ(rs->Document(), &document);
    std::vector<TxdataNode*> visited;
    // ForEach matches the child name case-insensitively and visits in order. The ":2" suffix in a
    // name picks the second child with that name.
    document.ForEach("QBXMLMsgsRs/EmployeeQueryRs", "employeeret", [&](TxdataNode* x) { visited.push_back(x); });
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0], rs->ChildAt(1));
    EXPECT_EQ(visited[1], rs->ChildByName("EmployeeRet:2"));
    const auto found = document.FindNodes("QBXMLMsgsRs/EmployeeQueryRs/EmployeeRet");
    ASSERT_EQ(found->Count(), 2);
    // The list from FindNodes counts from 0, so index 1 is the second EmployeeRet, listed under
    // its element name.
    EXPECT_EQ(found->Objects(1), visited[1]);
    EXPECT_EQ(found->Strings(1), "EmployeeRet");
    // ".." steps up to the parent, and a name without an index resolves to its first match, so
    // this ListID belongs to visited[0].
    EXPECT_EQ(visited[1]->NodeByPath("../EmployeeRet/ListID")->Parent(), visited[0]);
    // Element text comes back as read, with its reference left encoded.
    EXPECT_EQ(visited[1]->ValueByPath("../EmployeeRet:2/Name"), "Smith &amp; Sons");
    // A "@" prefix yields empty text, while "../requestID" reads requestID of the parent as "1".
    EXPECT_EQ(visited[1]->ValueByPath("./ListID/../../@requestID"), "");
    EXPECT_EQ(visited[1]->ValueByPath("../requestID"), "1");
    EXPECT_TRUE(document.Exists("QBXMLMsgsRs/EmployeeQueryRs/EmployeeRet:2/ListID"));
    // Exists follows the same paths, and an index past the last EmployeeRet gives false.
    EXPECT_FALSE(document.Exists("QBXMLMsgsRs/EmployeeQueryRs/EmployeeRet:3"));
}

// Changes made through nodes of a read tree are what the writers and the
// lookups see, also where the rest of the tree was never made into nodes.
TEST(XmlNodeTest, ChangesToReadNodesAreWrittenAndFound) {
    auto root = test::ReadNode("<r><a k=\"1\"><b>x</b><c>y</c></a><d>z</d></r>");
    TxdataNode* b = root->NodeByPath("a/b");
    b->SetAsString("changed");
    b->SetAttribute("n", "2");
    // An empty value drops k, so a is written without attributes.
    root->NodeByPath("a")->SetAttribute("k", "");
    // The new e is written after d's read text z.
    root->ChildAt(2)->AddChild(std::make_unique<TxdataNode>("e", std::string_view("w")));
    EXPECT_EQ(root->XML(), "<r><a><b n=\"2\">changed</b><c>y</c></a><d>z<e>w</e></d></r>");
    EXPECT_EQ(root->ValueByPath("a/b"), "changed");
    // b has no child named n, so the last step reads b's attribute n.
    EXPECT_EQ(root->ValueByPath("a/b/n"), "2");
    EXPECT_EQ(root->ValueByPath("d/e"), "w");
    // FormatXml gives one line per tag and per text, indented two spaces per level, with text on
    // its own line inside its element.
    EXPECT_EQ(root->FormatXml(), (std::vector<std::string>{"<r>", "  <a>", "    <b n=\"2\">", "      changed", "    </b>",
                                                            "    <c>", "      y", "    </c>", "  </a>", "  <d>", "    z",
                                                            "    <e>", "      w", "    </e>", "  </d>", "</r>"}));
}

// Changing the child list of a read node keeps the nodes handed out before.
TEST(XmlNodeTest, TheChildListOfAReadNodeChangesLikeAnyOther) {
    auto root = test::ReadNode("<r><i><k>3</k></i><i><k>1</k></i><i><k>2</k></i></r>");
    TxdataNode* first = root->ChildAt(1);
    // Children are ordered by the value of their child k, ascending when the flag is true. The
    // node objects are moved rather than rebuilt, so the former first child is now ChildAt(3).
    root->SortChildren("k", true);
    EXPECT_EQ(root->XML(), "<r><i><k>1</k></i><i><k>2</k></i><i><k>3</k></i></r>");
    EXPECT_EQ(root->ChildAt(3), first);
    auto replacement = std::make_unique<TxdataNode>("j");
    // The returned index is the moved node's new position.
    EXPECT_EQ(root->ReplaceChild(first, replacement, true), 3);
    EXPECT_EQ(root->XML(), "<r><i><k>1</k></i><i><k>2</k></i><j/></r>");

    auto other = test::ReadNode("<r><i/><i/></r>");
    TxdataNode* kept = other->ChildAt(2);
    other->AddChild(std::make_unique<TxdataNode>("n"));
    // Appending to a read node keeps earlier pointers valid and puts the new child after the read
    // ones.
    EXPECT_EQ(other->ChildAt(2), kept);
    EXPECT_EQ(other->XML(), "<r><i/><i/><n/></r>");
    // Clear empties the list, so the element is written as self-closed.
    other->Clear();
    EXPECT_EQ(other->Count(), 0);
    EXPECT_EQ(other->XML(), "<r/>");
}

// Elements deep in a read tree with many children, attributes and mixed
// content are written as read without a node being made of them.
TEST(XmlNodeTest, DeepReadElementsOfEveryShapeAreWrittenAsRead) {
    std::string text = "<r><list a=\"1\" b='2'>";
    for (int i = 0; i < 300; ++i) text += "<i/>";
    // The pre element holds a bare '<' in its raw content.
    text += "</list><m>one<x/>two<y>three</y></m><p><pre>a<b</pre></p></r>";
    const auto root = test::ReadNode(text);
    // Attributes are written in their read form, single quotes included, while raw pre text is
    // escaped on writing, so a<b becomes a&lt;b.
    EXPECT_EQ(root->XML(), "<r><list a=\"1\" b='2'>" + [] {
        std::string items;
        for (int i = 0; i < 300; ++i) items += "<i/>";
        return items;
    }() + "</list><m>one<x/>two<y>three</y></m><p><pre>a&lt;b</pre></p></r>");
    EXPECT_EQ(root->NodeByPath("list")->Count(), 300);
    EXPECT_EQ(root->NodeByPath("list")->Structure(), std::string(300, '\0'));
    // m has two children, so its structure is one\0two\0 and its value leaves out the markers,
    // giving onetwo.
    EXPECT_EQ(root->NodeByPath("m")->Structure(), std::string("one\0two\0", 8));
    EXPECT_EQ(root->ValueByPath("m"), "onetwo");
    // Because GetAttribute keeps single quotes, list's attribute b reads as '2' through a path as
    // well.
    EXPECT_EQ(root->ValueByPath("list/b"), "'2'");
}

TEST(XmlNodeTest, ClearKeepsNameAndAttributes) {
    auto node = test::ReadNode("<A x=\"1\">text<B/><C/></A>");
    // Clear drops the text and children but keeps the name and the attribute x, so the node is
    // written as self-closed.
    node->Clear();
    EXPECT_EQ(node->Name(), "A");
    EXPECT_EQ(node->GetAttribute("x"), "1");
    EXPECT_EQ(node->Count(), 0);
    EXPECT_EQ(node->XML(), "<A x=\"1\"/>");
}

TEST(XmlNodeTest, DocumentIsTheNearestDocumentAncestor) {
    TxdataDocument document("QBXML");
    TxdataNode* rs = document.AddChild(std::make_unique<TxdataNode>("Rs"));
    TxdataNode* ret = rs->AddChild(std::make_unique<TxdataNode>("Ret"));
    // Document() walks up through the parents to the nearest TxdataDocument, which may be the node
    // itself, and is null in a tree of plain nodes.
    EXPECT_EQ(document.Document(), &document);
    EXPECT_EQ(ret->Document(), &document);

    TxdataNode plain("QBXML");
    TxdataNode* child = plain.AddChild(std::make_unique<TxdataNode>("Rs"));
    EXPECT_EQ(plain.Document(), nullptr);
    EXPECT_EQ(child->Document(), nullptr);
}

TEST(XmlNodeTest, SaveToFileWritesTheDeclarationAndCompactText) {
    test::TempDir dir;
    TxdataDocument document("QBXML");
    // SetValue creates the missing path elements under the document.
    document.SetValue("QBXMLMsgsRq/Item", "it's", false);
    const std::string path = dir.File("out.xml");
    // The old file is longer than the new output, so the exact match also shows that no old bytes
    // remain after the new text.
    dir.Write("out.xml", "old content that is longer than the new one ...........................");
    document.SaveToFile(path);
    // The declaration ends in CR LF, the body is compact XML, and the apostrophe is not escaped.
    EXPECT_EQ(test::TempDir::Read(path),
              "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRq><Item>it's</Item></QBXMLMsgsRq></QBXML>");
}

TEST(XmlNodeTest, DeepTreesAreClearedAndFreedWithoutRecursion) {
    auto root = std::make_unique<TxdataNode>("R");
    auto grow = [&] {
        TxdataNode* tip = root.get();
        // Builds a chain of 200,000 single children and returns its deepest node; Document() then
        // walks all the way back up.
        for (int i = 0; i < 200'000; ++i) tip = tip->AddChild(std::make_unique<TxdataNode>("N"));
        return tip;
    };
    EXPECT_EQ(grow()->Document(), nullptr);
    // Clear and the later reset free the whole chain, and must do so without recursing once per
    // level.
    root->Clear();
    EXPECT_EQ(root->Count(), 0);
    grow();
    root.reset();
}

}  // namespace
}  // namespace kvr
