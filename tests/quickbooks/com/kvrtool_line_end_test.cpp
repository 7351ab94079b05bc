// kvrtool on Windows passes the bytes of requests, answers and XML texts
// through standard input and output unchanged: no carriage return lost on
// the way in, none added on the way out.
#include <string>

#include <gtest/gtest.h>

#include "com_double_fixture.h"
#include "windows_process.h"

namespace kvr::test {
namespace {

using KvrtoolLineEnds = ComDoubleTest;

std::filesystem::path Kvrtool() { return ProgramFolder() / "kvrtool.exe"; }

// The request mixes line ends as hand-made files do; the answer has
// QuickBooks' CR LF. QBFC13 takes the request as it is.
TEST_F(KvrtoolLineEnds, CompanyRequestPassesRequestAndAnswerUnchanged) {
    const std::string request =
        "<?xml version=\"1.0\" ?>\r\n<?qbxml version=\"13.0\"?>\n<QBXML>\r\n<QBXMLMsgsRq onError=\"stopOnError\">\r"
        "<EmployeeQueryRq requestID=\"1\"/>\r\n</QBXMLMsgsRq>\n</QBXML>\r\n";
    const std::string answer =
        "<?xml version=\"1.0\" ?>\r\n<QBXML>\r\n<QBXMLMsgsRs>\r\n<EmployeeQueryRs requestID=\"1\" statusCode=\"1\" "
        "statusSeverity=\"Info\" statusMessage=\"A query request did not find a matching object in QuickBooks\"/>\r\n"
        "</QBXMLMsgsRs>\r\n</QBXML>\r\n";
    Script({{"answer", answer}, {"absent", comdouble::kRequestProcessorProgID}});
    const ProgramResult result = RunProgram(Kvrtool(), {L"company", L"request", L"C:\\QB\\demo.qbw"}, request);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.out, answer);
    Lines requests;
    for (const auto& line : Journal())
        if (line.front() == "DoRequestsFromXMLString") requests.push_back(line);
    EXPECT_EQ(requests, (Lines{{"DoRequestsFromXMLString", request}}));
}

TEST_F(KvrtoolLineEnds, XmlCommandsPrintValuesWithTheirCarriageReturns) {
    const std::string file = dir_.Write("notes.xml", "<Notes><Line>first\r\nsecond</Line></Notes>");
    const struct {
        const wchar_t* action;
        std::wstring path;
        const char* printed;
    } cases[] = {
        {L"compact", L"", "<Notes><Line>first\r\nsecond</Line></Notes>\n"},
        {L"value", L"Line", "first\r\nsecond\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        std::vector<std::wstring> arguments{L"xml", c.action, std::filesystem::path(file).wstring()};
        if (!c.path.empty()) arguments.push_back(c.path);
        const ProgramResult result = RunProgram(Kvrtool(), arguments, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.out, c.printed);
    }
}

}  // namespace
}  // namespace kvr::test
