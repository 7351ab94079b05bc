// The request envelope: the edition's header lines and the list query tree.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/qb_test_company.h"

namespace kvr::test {
namespace {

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

TEST(QBEnvelope, DoctypeNamesTheEditionsVersion) {
    EXPECT_EQ(QBXMLDoctype(true), kUSDoctype);
    EXPECT_EQ(QBXMLDoctype(false), kCADoctype);
}

TEST(QBEnvelope, HeaderGoesInFrontOfTheLines) {
    std::vector<std::string> lines{"<QBXML>", "</QBXML>"};
    AddQBXMLHeader(lines, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"<?xml version=\"1.0\" ?>", std::string(kCADoctype), "<QBXML>",
                                               "</QBXML>"}));
}

TEST(QBEnvelope, ListQueryAsksForUpTo9999RecordsStoppingOnError) {
    EXPECT_EQ(BuildListQueryRequest("EmployeeQueryRq")->XML(),
              "<QBXML><QBXMLMsgsRq onError=\"stopOnError\"><EmployeeQueryRq requestID=\"1\">"
              "<MaxReturned>9999</MaxReturned></EmployeeQueryRq></QBXMLMsgsRq></QBXML>");
}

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
