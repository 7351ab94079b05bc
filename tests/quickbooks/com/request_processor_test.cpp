// QuickBooks' request processor (QBXMLRP2) over the test double, in this
// 64-bit program: the entry point the client takes first, its session
// ticket, and the operator-facing behaviour it shares with QBFC13.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com_double_fixture.h"
#include "quickbooks/com_session_manager.h"
#include "quickbooks/qb_error.h"
#include "quickbooks/qb_session.h"
#include "session_closing.h"

namespace kvr::test {
namespace {

// The application name given to OpenConnection; the journal's OpenConnection2 line must carry it
// unchanged.
constexpr const char* kAppName = "Korvex Payroll Interface";
// A qbXML 13.0 request holding one HostQueryRq, with CRLF line ends; the journal records it byte
// for byte as ProcessRequest's second field, so any edit here changes what the journal must show.
const std::string kRequest =
    "<?xml version=\"1.0\" ?>\r\n<?qbxml version=\"13.0\"?>\r\n<QBXML>\r\n<QBXMLMsgsRq onError=\"stopOnError\">\r\n"
    "<HostQueryRq requestID=\"1\"/>\r\n</QBXMLMsgsRq>\r\n</QBXML>\r\n";
// The answer scripted for the double; tests compare the response set's ToXMLString with it, so it
// must come back unchanged.
const std::string kAnswer = "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRs/></QBXML>\r\n";

// Tests script the double with Script and read what it saw through Journal, Created and
// LiveObjects.
class RequestProcessorTest : public ComDoubleTest {
protected:
    // A whole conversation through the session manager the client creates,
    // which must be QBFC13 in this process.
    void ExpectQBFC13AnswersInThisProcess() {
        // Made here so that the single "Created" line checked at the end belongs to this manager.
        const auto manager = CoQBSessionManager();
        EXPECT_EQ(manager->Description(), "the QBFC13 session manager, in this 64-bit program");
        // Runs the conversation in its whole order: open, begin, one request, end, close.
        manager->OpenConnection("", kAppName);
        manager->BeginSession("", omDontCare);
        EXPECT_EQ(manager->DoRequestsFromXMLString(kRequest)->ToXMLString(), kAnswer);
        manager->EndSession();
        manager->CloseConnection();
        // Exactly one object may have been created, QBFC13's, in 64 bits; a request processor
        // created first would add a line and fail this.
        EXPECT_EQ(Created(), (Lines{{"Created", "QBFC13.QBSessionManager", "64"}}));
    }
};

TEST_F(RequestProcessorTest, TheConversationCarriesTheSessionTicket) {
    // The double names a company file other than the one passed to BeginSession, so the check
    // below proves the name comes from QuickBooks and not from the caller's argument.
    Script({{"company", "C:\\QuickBooks\\Korvex.qbw"}, {"answer", kAnswer}});
    {
        // Scoped so the manager is released before the journal is read; the "Released" line and
        // LiveObjects() == 0 depend on it.
        const auto manager = CoQBSessionManager();
        EXPECT_EQ(manager->Description(), "the request processor (QBXMLRP2), in this 64-bit program");
        manager->OpenConnection("", kAppName);
        manager->BeginSession("C:\\QB\\file.qbw", omMultiUser);
        EXPECT_EQ(manager->GetCurrentCompanyFileName(), "C:\\QuickBooks\\Korvex.qbw");
        EXPECT_EQ(manager->DoRequestsFromXMLString(kRequest)->ToXMLString(), kAnswer);
        manager->EndSession();
        manager->CloseConnection();
    }
    // OpenConnection goes through as OpenConnection2, and every call after BeginSession carries
    // the same ticket, "{ticket-1}"; CloseConnection and the release come last.
    const Lines expected = {
        {"OpenConnection2", "", kAppName, "1"},
        {"BeginSession", "C:\\QB\\file.qbw", "1"},
        {"GetCurrentCompanyFileName", "{ticket-1}"},
        {"ProcessRequest", "{ticket-1}", kRequest},
        {"EndSession", "{ticket-1}"},
        {"CloseConnection"},
        {"Released"},
    };
    EXPECT_EQ(Journal(), expected);
    // Only the request processor is created, so QBFC13 is not tried while the processor is there.
    EXPECT_EQ(Created(), (Lines{{"Created", "QBXMLRP2.RequestProcessor", "64"}}));
    EXPECT_EQ(LiveObjects(), 0);
}

// The same codes and texts reach the caller as from QBFC13.
TEST_F(RequestProcessorTest, EachFailureReachesTheCallerWithItsCodeAndText) {
    // Each row refuses one call with an HRESULT written as text; throughErrorInfo adds "errorinfo"
    // to the refusal so that path is covered too. An HRESULT with no known text, as in the
    // EndSession row, yields a text naming the call and the value.
    const struct {
        const char* method;
        const char* code;
        bool throughErrorInfo;
        QBResult expectedCode;
        std::string expectedText;
    } cases[] = {
        {"OpenConnection2", "0x80040401", false, kQBErrNoAccess, "Could not access QuickBooks."},
        {"BeginSession", "0x80040408", true, kQBErrCannotStart, "Could not start QuickBooks."},
        {"GetCurrentCompanyFileName", "0x80040402", false, kQBErrUnexpected, "Unexpected error."},
        {"ProcessRequest", "0x80040400", false, kQBErrParse,
         "QuickBooks found an error when parsing the provided XML text stream."},
        {"EndSession", "0x80004005", true, 0x80004005,
         "The QuickBooks session manager call EndSession failed (HRESULT 0x80004005)."},
        {"CloseConnection", "0x80040420", false, kQBErrAccessDenied, "The QuickBooks user has denied access."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The refusal carries an empty text, so the expected messages come from the code alone.
        std::vector<std::string> refuse{"refuse", c.method, "1", c.code, ""};
        if (c.throughErrorInfo) refuse.push_back("errorinfo");
        Script({refuse});
        {
            const auto manager = CoQBSessionManager();
            const std::string method = c.method;
            // step makes each call until it reaches the refused one, checks that call throws the
            // expected code and text, and returns false so the && chain below stops there; no call
            // after the refused one is made.
            const auto step = [&](const std::string& name, auto&& call) {
                if (name == method) {
                    ExpectSessionError(call, c.expectedCode, c.expectedText);
                    return false;
                }
                call();
                return true;
            };
            // Short-circuit && keeps the calls in conversation order and stops at the first false.
            step("OpenConnection2", [&] { manager->OpenConnection("", kAppName); }) &&
                step("BeginSession", [&] { manager->BeginSession("", omDontCare); }) &&
                step("GetCurrentCompanyFileName", [&] { manager->GetCurrentCompanyFileName(); }) &&
                step("ProcessRequest", [&] { manager->DoRequestsFromXMLString(kRequest); }) &&
                step("EndSession", [&] { manager->EndSession(); }) &&
                step("CloseConnection", [&] { manager->CloseConnection(); });
            // Called whichever step was refused, so every case takes the manager to its end before
            // it goes out of scope.
            manager->EndSession();
            manager->CloseConnection();
        }
        // Checked per case: a refused call must not leave an object alive.
        EXPECT_EQ(LiveObjects(), 0);
    }
}

TEST_F(RequestProcessorTest, WithoutTheRequestProcessorQBFC13IsTaken) {
    // The processor's ProgID is scripted absent, so the manager must turn to QBFC13.
    Script({{"absent", comdouble::kRequestProcessorProgID}, {"answer", kAnswer}});
    ExpectQBFC13AnswersInThisProcess();
}

// The request processor's registration itself removed, as on a computer
// that has only the SDK's redistributable: QBFC13 is found by its ProgID.
TEST_F(RequestProcessorTest, WithTheRequestProcessorUnregisteredQBFC13IsTaken) {
    // Deletes the real registry key, not a scripted absence; ASSERT ends the test when the key
    // cannot be removed.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QBXMLRP2.RequestProcessor"), ERROR_SUCCESS);
    // Registered again however the test ends, for the tests after it.
    struct Reregister {
        std::function<void()> run;
        // The destructor runs however the test leaves, also after a failed ASSERT, so
        // DllRegisterServer restores the key for later tests.
        ~Reregister() { run(); }
    } reregister{[this] { EXPECT_EQ(RunRegistration("DllRegisterServer"), S_OK); }};
    // No "absent" entry: the processor is missing only through the registry.
    Script({{"answer", kAnswer}});
    ExpectQBFC13AnswersInThisProcess();
}

// Here the double is registered for 64-bit programs only, so the bridge
// finds neither among 32-bit programs: the text names both, and both
// bitnesses.
TEST_F(RequestProcessorTest, NeitherEntryPointInEitherBitnessSaysWhatWasLookedFor) {
    Script({{"absent", comdouble::kRequestProcessorProgID}, {"absent", comdouble::kQBFC13ProgID}});
    // ComSessionManager built directly looks only among 64-bit programs, so its text names that
    // bitness alone; CoQBSessionManager also tries the 32-bit bridge, and its text names both.
    ExpectSessionError([] { ComSessionManager manager; }, kQBErrClassNotRegistered,
                       "Neither QuickBooks' request processor (QBXMLRP2.RequestProcessor) nor the QBFC13 session "
                       "manager (QBFC13.QBSessionManager) is registered for 64-bit programs on this computer.");
    ExpectSessionError([] { CoQBSessionManager(); }, kQBErrClassNotRegistered,
                       "Neither QuickBooks' request processor (QBXMLRP2.RequestProcessor) nor the QBFC13 session "
                       "manager (QBFC13.QBSessionManager) is registered on this computer, for 64-bit programs nor, "
                       "through the bridge, for 32-bit programs.");
    // Nothing is created when neither entry point is found.
    EXPECT_TRUE(Created().empty());
}

// Through the conversation every command holds, with either entry point.
TEST_F(RequestProcessorTest, ARefusedEndSessionStillClosesTheConnection) {
    // One pass with the request processor, one with it scripted absent so QBFC13 serves.
    for (const bool withProcessor : {true, false}) {
        SCOPED_TRACE(withProcessor);
        Lines script{{"refuse", "EndSession", "1", "0x80040402", "The session cannot end now."}};
        if (!withProcessor) script.push_back({"absent", comdouble::kRequestProcessorProgID});
        Script(script);
        // Starts the journal empty for this pass, so the last lines checked come from it.
        dir_.Write("journal.txt", "");
        {
            const auto manager = CoQBSessionManager();
            // The refusal text of EndSession reaches the caller as the conversation's error.
            EXPECT_EQ(ConversationError(*manager), "The session cannot end now.");
        }
        // Checked after the manager's scope so that its release is in the journal.
        ExpectClosedAfterRefusedEndSession(Journal());
    }
}

}  // namespace
}  // namespace kvr::test
