// The 64-bit kvrtool posts a time entry with the same result whichever
// bitness QuickBooks' entry points are registered for: built into the client
// tests, where the double is registered for 64-bit programs and kvrtool
// reaches it in its own process, and into the bridge tests, where it is
// registered for 32-bit programs and kvrtool reaches it through the bridge.
#include <string>

#include <gtest/gtest.h>

#include "com_double_fixture.h"
#include "windows_process.h"

namespace kvr::test {
namespace {

// Each build names its own suite, so that the two are told apart.
#ifdef KVR_DOUBLE_FOR_32_BIT_PROGRAMS
constexpr const char* kServingBitness = "32";
using KvrtoolPostingThroughTheBridge = ComDoubleTest;
#define KVRTOOL_POSTING KvrtoolPostingThroughTheBridge
#else
constexpr const char* kServingBitness = "64";
using KvrtoolPostingInProcess = ComDoubleTest;
#define KVRTOOL_POSTING KvrtoolPostingInProcess
#endif

TEST_F(KVRTOOL_POSTING, ATimeEntryIsPostedThroughEitherEntryPoint) {
    const std::string request =
        "<?xml version=\"1.0\" ?>\r\n<?qbxml version=\"13.0\"?>\r\n<QBXML>\r\n"
        "<QBXMLMsgsRq onError=\"continueOnError\">\r\n<TimeTrackingAddRq requestID=\"1\">\r\n<TimeTrackingAdd>\r\n"
        "<TxnDate>2026-12-07</TxnDate>\r\n<EntityRef><ListID>80000001-1193694932</ListID></EntityRef>\r\n"
        "<Duration>PT8H30M</Duration>\r\n</TimeTrackingAdd>\r\n</TimeTrackingAddRq>\r\n</QBXMLMsgsRq>\r\n"
        "</QBXML>\r\n";
    const std::string answer =
        "<?xml version=\"1.0\" ?>\r\n<QBXML>\r\n<QBXMLMsgsRs>\r\n<TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" "
        "statusSeverity=\"Info\" statusMessage=\"Status OK\">\r\n<TimeTrackingRet><TxnID>1F-1765432100</TxnID>"
        "</TimeTrackingRet>\r\n</TimeTrackingAddRs>\r\n</QBXMLMsgsRs>\r\n</QBXML>\r\n";
    const std::string file = "C:\\QB\\Korvex.qbw";
    const std::string app = "Korvex Payroll Interface";
    const struct {
        bool withProcessor;
        const char* created;
        Lines journal;
    } cases[] = {
        {true,
         comdouble::kRequestProcessorProgID,
         {{"OpenConnection2", "", app, "1"},
          {"BeginSession", file, "2"},
          {"GetCurrentCompanyFileName", "{ticket-1}"},
          {"ProcessRequest", "{ticket-1}", request},
          {"EndSession", "{ticket-1}"},
          {"CloseConnection"},
          {"Released"}}},
        {false,
         comdouble::kQBFC13ProgID,
         {{"OpenConnection", "", app},
          {"BeginSession", file, "2"},
          {"GetCurrentCompanyFileName"},
          {"DoRequestsFromXMLString", request},
          {"ToXMLString"},
          {"EndSession"},
          {"CloseConnection"},
          {"Released"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        Lines script{{"answer", answer}};
        if (!c.withProcessor) script.push_back({"absent", comdouble::kRequestProcessorProgID});
        Script(script);
        dir_.Write("journal.txt", "");
        const ProgramResult result =
            RunProgram(ProgramFolder() / "kvrtool.exe", {L"company", L"request", L"C:\\QB\\Korvex.qbw"}, request);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.out, answer);
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(Created(), (Lines{{"Created", c.created, kServingBitness}}));
    }
}

}  // namespace
}  // namespace kvr::test
