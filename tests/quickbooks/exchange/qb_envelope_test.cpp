// The request envelope: the edition's header lines and the list query tree.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/qb_test_company.h"

namespace kvr::test {
namespace {

// The edition test is an exact text comparison: leading or trailing spaces, a doubled zero, a name
// and an empty setting all count as non-US.
TEST(QBEnvelope, OnlyTheTextZeroSelectsTheUSEdition) {
    const struct {
        const char* qbEdition;
        bool us;
    } cases[] = {{"0", true}, {"1", false}, {"", false}, {"00", false}, {" 0", false}, {"0 ", false}, {"US", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("QBEdition=") + c.qbEdition);
        EXPECT_EQ(IsUSEdition(c.qbEdition), c.us);
    }
}

// Each edition maps to its own fixed doctype constant, and nothing else affects the result.
TEST(QBEnvelope, DoctypeNamesTheEditionsVersion) {
    EXPECT_EQ(QBXMLDoctype(true), kUSDoctype);
    EXPECT_EQ(QBXMLDoctype(false), kCADoctype);
}

// AddQBXMLHeader inserts two lines ahead of what the list already holds, the XML declaration first
// and the doctype second, and keeps the existing lines in order after them.
TEST(QBEnvelope, HeaderGoesInFrontOfTheLines) {
    XmlLines lines{"<QBXML>", "</QBXML>"};
    AddQBXMLHeader(lines, false);
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"<?xml version=\"1.0\" ?>", std::string(kCADoctype), "<QBXML>",
                                               "</QBXML>"}));
}

// A configured version replaces the document type line, whatever the edition.
TEST(QBEnvelope, AConfiguredVersionIsNamedByTheInstructionInsteadOfTheDoctype) {
    // An empty version falls back to the edition's doctype; any other text is copied into the
    // instruction unchanged, with no edition prefix added or checked, as "2.0" under the Canadian
    // edition shows.
    const struct {
        bool usEdition;
        const char* version;
        std::string line;
    } cases[] = {
        {true, "", std::string(kUSDoctype)},
        {false, "", std::string(kCADoctype)},
        {true, "13.0", "<?qbxml version=\"13.0\"?>"},
        {false, "CA13.0", "<?qbxml version=\"CA13.0\"?>"},
        {false, "2.0", "<?qbxml version=\"2.0\"?>"},
    };
    // Both the line on its own and the header built with the same version are checked, so the
    // header's second line must be exactly QBXMLVersionLine's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(QBXMLVersionLine(c.usEdition, c.version), c.line);
        XmlLines lines{"<QBXML/>"};
        AddQBXMLHeader(lines, c.usEdition, c.version);
        EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"<?xml version=\"1.0\" ?>", c.line, "<QBXML/>"}));
    }
}

// Windows-1252 characters beyond ASCII become references to their Unicode
// code points, so that what QuickBooks is sent is ASCII.
TEST(QBEnvelope, CharactersBeyondAsciiAreSentAsNumericReferences) {
    // Only characters beyond ASCII are rewritten; existing entities such as &amp;, tags and
    // attribute quotes pass through untouched, and an empty text stays empty.
    const struct {
        std::string text;
        std::string sent;
    } cases[] = {
        {"<Name>Plain &amp; simple</Name>", "<Name>Plain &amp; simple</Name>"},
        {"Caf\xe9", "Caf&#233;"},
        {"M\xfcller \xc6r\xf8", "M&#252;ller &#198;r&#248;"},
        {"\x80 \x9f \xff", "&#8364; &#376; &#255;"},  // euro and Y with diaeresis lie above Latin-1
        {"<Notes a=\"\xe9\">\xe9</Notes>", "<Notes a=\"&#233;\">&#233;</Notes>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(WithCharacterReferences(c.text), c.sent);
    }
}

// XML() gives the query with no whitespace between elements: one message set that stops on error,
// one request numbered 1, and a cap of 9999 records.
TEST(QBEnvelope, ListQueryAsksForUpTo9999RecordsStoppingOnError) {
    EXPECT_EQ(BuildListQueryRequest("EmployeeQueryRq")->XML(),
              "<QBXML><QBXMLMsgsRq onError=\"stopOnError\"><EmployeeQueryRq requestID=\"1\">"
              "<MaxReturned>9999</MaxReturned></EmployeeQueryRq></QBXMLMsgsRq></QBXML>");
}

// SetValue creates every missing element along the path, and ValueByPath reaches the onError
// attribute like a child; wrapping puts the message set under a QBXML root.
TEST(QBEnvelope, MessageSetCarriesItsOnErrorAndComesUnderTheRoot) {
    auto messageSet = NewQBXMLMessageSet("continueOnError");
    messageSet->SetValue("TimeTrackingAddRq/TimeTrackingAdd/Duration", "PT8H", false);
    const auto root = WrapQBXMLRequest(std::move(messageSet));
    EXPECT_EQ(root->Name(), "QBXML");
    EXPECT_EQ(root->ValueByPath("QBXMLMsgsRq/onError"), "continueOnError");
    EXPECT_EQ(root->ValueByPath("QBXMLMsgsRq/TimeTrackingAddRq/TimeTrackingAdd/Duration"), "PT8H");
}

}  // namespace
}  // namespace kvr::test
