// The QBFC13 COM client over the test double, reached as the program reaches
// QuickBooks where the request processor is missing: by ProgID, through
// IDispatch, with Unicode text.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "com_double_fixture.h"
#include "quickbooks/qb_error.h"
#include "quickbooks/qb_session.h"
#include "quickbooks/session_thread.h"

namespace kvr::test {
namespace {

constexpr const char* kAppName = "Korvex Payroll Interface";
const std::string kRequest =
    "<?xml version=\"1.0\" ?>\r\n<?qbxml version=\"13.0\"?>\r\n<QBXML>\r\n<QBXMLMsgsRq onError=\"stopOnError\">\r\n"
    "<EmployeeQueryRq requestID=\"1\"/>\r\n</QBXMLMsgsRq>\r\n</QBXML>\r\n";
const std::string kAnswer =
    "<?xml version=\"1.0\" ?>\r\n<QBXML>\r\n<QBXMLMsgsRs>\r\n<EmployeeQueryRs requestID=\"1\" statusCode=\"0\" "
    "statusSeverity=\"Info\" statusMessage=\"Status OK\"/>\r\n</QBXMLMsgsRs>\r\n</QBXML>\r\n";

// QBFC13 where QuickBooks' request processor is missing.
class ComSessionTest : public ComDoubleTest {
protected:
    ComSessionTest() { always_ = {{"absent", comdouble::kRequestProcessorProgID}}; }
};

// A client initialises COM on its thread for its lifetime only.
void ExpectComUninitialised() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(init, S_OK) << "the client left COM initialised on this thread";
    if (SUCCEEDED(init)) CoUninitialize();
}

// The program's order: the response's text is asked for after the session
// has ended and the connection closed.
TEST_F(ComSessionTest, TheSixCallsReachTheServerInOrderWithTheirArguments) {
    Script({{"company", "C:\\QuickBooks\\Korvex Demo.qbw"}, {"answer", kAnswer}});
    {
        const auto manager = CoQBSessionManager();
        EXPECT_EQ(LiveObjects(), 1);
        manager->OpenConnection("", kAppName);
        manager->BeginSession("", omDontCare);
        EXPECT_EQ(manager->GetCurrentCompanyFileName(), "C:\\QuickBooks\\Korvex Demo.qbw");
        const auto response = manager->DoRequestsFromXMLString(kRequest);
        EXPECT_EQ(LiveObjects(), 2);
        manager->EndSession();
        manager->CloseConnection();
        EXPECT_EQ(response->ToXMLString(), kAnswer);
    }
    const Lines expected = {
        {"OpenConnection", "", kAppName},
        {"BeginSession", "", "2"},
        {"GetCurrentCompanyFileName"},
        {"DoRequestsFromXMLString", kRequest},
        {"EndSession"},
        {"CloseConnection"},
        {"ToXMLString"},
        {"Released"},
    };
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(Created(), (Lines{{"Created", "QBFC13.QBSessionManager", "64"}}));
    EXPECT_EQ(LiveObjects(), 0);
}

// The window serves the session manager from a thread of its own: COM is
// initialised there, and the text of the answer is read there before the
// session ends.
TEST_F(ComSessionTest, OnAThreadOfItsOwnTheCallsReachTheServerAndThisThreadKeepsNoCom) {
    Script({{"company", "C:\\QuickBooks\\Korvex Demo.qbw"}, {"answer", kAnswer}});
    {
        TSessionManagerThread manager([] { return CoQBSessionManager(); }, TSessionManagerThread::Wait());
        manager.OpenConnection("", kAppName);
        manager.BeginSession("", omDontCare);
        EXPECT_EQ(manager.GetCurrentCompanyFileName(), "C:\\QuickBooks\\Korvex Demo.qbw");
        EXPECT_EQ(manager.DoRequestsFromXMLString(kRequest)->ToXMLString(), kAnswer);
        manager.EndSession();
        manager.CloseConnection();
        ExpectComUninitialised();
    }
    const Lines expected = {
        {"OpenConnection", "", kAppName},
        {"BeginSession", "", "2"},
        {"GetCurrentCompanyFileName"},
        {"DoRequestsFromXMLString", kRequest},
        {"ToXMLString"},
        {"EndSession"},
        {"CloseConnection"},
        {"Released"},
    };
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(LiveObjects(), 0);
}

// A server may hand the response set as IUnknown; the client asks it for
// IDispatch.
TEST_F(ComSessionTest, AResponseSetHandedAsIUnknownIsReadThroughIDispatch) {
    Script({{"unknown"}, {"answer", kAnswer}});
    {
        const auto manager = CoQBSessionManager();
        EXPECT_EQ(manager->Description(), "the QBFC13 session manager, in this 64-bit program");
        manager->OpenConnection("", kAppName);
        manager->BeginSession("", omDontCare);
        EXPECT_EQ(manager->DoRequestsFromXMLString(kRequest)->ToXMLString(), kAnswer);
        manager->EndSession();
        manager->CloseConnection();
    }
    EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(ComSessionTest, OpenModesAndCompanyFilesArriveAsGiven) {
    const struct {
        const char* file;
        int mode;
        const char* received;
    } cases[] = {
        {"C:\\QB\\single.qbw", omSingleUser, "0"},
        {"\\\\server\\share\\multi user.qbw", omMultiUser, "1"},
        {"", omDontCare, "2"},
    };
    Lines expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        const auto manager = CoQBSessionManager();
        manager->OpenConnection("", kAppName);
        manager->BeginSession(c.file, c.mode);
        EXPECT_EQ(manager->GetCurrentCompanyFileName(), c.file);
        manager->EndSession();
        manager->CloseConnection();
        expected.push_back({"BeginSession", c.file, c.received});
    }
    Lines received;
    for (const auto& line : Journal())
        if (line.front() == "BeginSession") received.push_back(line);
    EXPECT_EQ(received, expected);
}

// Text the 8-bit code page cannot hold, characters outside the Basic
// Multilingual Plane (surrogate pairs in a BSTR) and line ends, both ways.
TEST_F(ComSessionTest, UnicodeTextTravelsUnchangedBothWays) {
    const std::string appID = "{Zo\u00eb-\u03a9}";
    const std::string appName = "\u0141\u00f3d\u017a Payroll \U0001F600";
    const std::string file = "C:\\Firmen\\Gr\u00f6\u00dfe \U0001D11E \u20ac.qbw";
    const std::string request = "<Notes>\u65e5\u672c\u8a9e \U0001F3B5\r\nzweite Zeile</Notes>";
    const std::string answer = "<Name>\u00c6r\u00f8sk\u00f8bing \U0001F4B0 \u03a9</Name>\r\n";
    const std::string current = "D:\\\u041a\u043e\u043c\u043f\u0430\u043d\u0438\u044f \U0001F3E2.qbw";
    Script({{"company", current}, {"answer", answer}});
    const auto manager = CoQBSessionManager();
    manager->OpenConnection(appID, appName);
    manager->BeginSession(file, omMultiUser);
    EXPECT_EQ(manager->GetCurrentCompanyFileName(), current);
    EXPECT_EQ(manager->DoRequestsFromXMLString(request)->ToXMLString(), answer);
    manager->EndSession();
    manager->CloseConnection();
    const Lines journal = Journal();
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_EQ(journal[0], (std::vector<std::string>{"OpenConnection", appID, appName}));
    EXPECT_EQ(journal[1], (std::vector<std::string>{"BeginSession", file, "1"}));
    EXPECT_EQ(journal[3], (std::vector<std::string>{"DoRequestsFromXMLString", request}));
}

// A conversation in the program's order, one step at a time, so that a
// failure can be expected at any of them.
struct Conversation {
    IQBSessionManager& manager;
    std::unique_ptr<IQBResponseSet> response;
};
using Step = std::function<void(Conversation&)>;

const struct {
    const char* method;
    Step step;
} kSteps[] = {
    {"OpenConnection", [](Conversation& c) { c.manager.OpenConnection("", kAppName); }},
    {"BeginSession", [](Conversation& c) { c.manager.BeginSession("C:\\QB\\demo.qbw", omDontCare); }},
    {"GetCurrentCompanyFileName", [](Conversation& c) { c.manager.GetCurrentCompanyFileName(); }},
    {"DoRequestsFromXMLString", [](Conversation& c) { c.response = c.manager.DoRequestsFromXMLString(kRequest); }},
    {"EndSession", [](Conversation& c) { c.manager.EndSession(); }},
    {"CloseConnection", [](Conversation& c) { c.manager.CloseConnection(); }},
    {"ToXMLString", [](Conversation& c) { c.response->ToXMLString(); }},
};
const Step& kOpen = kSteps[0].step;
const Step& kBegin = kSteps[1].step;
const Step& kCompanyFileName = kSteps[2].step;
const Step& kRequestStep = kSteps[3].step;
const Step& kClose = kSteps[5].step;

// The closing steps run after a failure as the program runs them.
TEST_F(ComSessionTest, EachFailureReachesTheCallerWithItsCodeAndText) {
    const struct {
        const char* code;
        const char* text;
        bool throughErrorInfo;
        QBResult expectedCode;
        std::string expectedText;  // empty: the text that names the call
    } refusals[] = {
        {"0x80040408", "Could not start QuickBooks.", false, kQBErrCannotStart, "Could not start QuickBooks."},
        {"0x80040420", "The QuickBooks user has denied access.", true, kQBErrAccessDenied,
         "The QuickBooks user has denied access."},
        // Shown in the program's code page: what it cannot hold becomes "?".
        {"0x80040400", "Fehler in Zeile 3: Gr\u00f6\u00dfe \U0001F600 \u03a9", false, kQBErrParse,
         "Fehler in Zeile 3: Gr\xF6\xDF" "e ? ?"},
        // Without a text: QuickBooks' own for a code the program knows.
        {"0x80040410", "", false, kQBErrModeInUse, std::string(QBErrorText(kQBErrModeInUse))},
        {"0x80040414", "", true, kQBErrModalDialog, std::string(QBErrorText(kQBErrModalDialog))},
        {"0x80004005", "", false, 0x80004005, ""},
    };
    for (const auto& failing : kSteps) {
        for (const auto& r : refusals) {
            SCOPED_TRACE(std::string(failing.method) + " " + r.code + (r.throughErrorInfo ? " IErrorInfo" : ""));
            std::vector<std::string> refuse{"refuse", failing.method, "1", r.code, r.text};
            if (r.throughErrorInfo) refuse.push_back("errorinfo");
            Script({refuse});
            const std::string expectedText =
                !r.expectedText.empty() ? r.expectedText
                                        : std::string("The QuickBooks session manager call ") + failing.method +
                                              " failed (HRESULT " + r.code + ").";
            {
                const auto manager = CoQBSessionManager();
                Conversation conversation{*manager, nullptr};
                for (const auto& step : kSteps) {
                    if (&step == &failing) {
                        ExpectSessionError([&] { step.step(conversation); }, r.expectedCode, expectedText);
                        break;
                    }
                    step.step(conversation);
                }
                manager->EndSession();
                manager->CloseConnection();
            }
            EXPECT_EQ(LiveObjects(), 0);
        }
    }
}

// The double is as strict as the simulator; the client passes its refusals on.
TEST_F(ComSessionTest, CallsOutOfOrderAreRefusedWithTheServersText) {
    const struct {
        const char* text;
        std::vector<Step> steps;
    } cases[] = {
        {"BeginSession was called before OpenConnection.", {kBegin}},
        {"OpenConnection was called while a connection is open.", {kOpen, kOpen}},
        {"GetCurrentCompanyFileName was called outside a session.", {kOpen, kCompanyFileName}},
        {"DoRequestsFromXMLString was called outside a session.", {kOpen, kRequestStep}},
        {"BeginSession was called while a session is active.", {kOpen, kBegin, kBegin}},
        {"CloseConnection was called before EndSession.", {kOpen, kBegin, kClose}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        {
            const auto manager = CoQBSessionManager();
            Conversation conversation{*manager, nullptr};
            const std::size_t last = c.steps.size() - 1;
            for (std::size_t i = 0; i < last; ++i) c.steps[i](conversation);
            ExpectSessionError([&] { c.steps[last](conversation); }, kQBErrOrder, c.text);
            manager->EndSession();
            manager->CloseConnection();
        }
        EXPECT_EQ(LiveObjects(), 0);
    }
}

// Responses the caller never reads, and one kept after its session, are
// released with the rest.
TEST_F(ComSessionTest, EveryObjectIsReleased) {
    {
        const auto manager = CoQBSessionManager();
        manager->OpenConnection("", kAppName);
        manager->BeginSession("", omDontCare);
        manager->DoRequestsFromXMLString(kRequest);
        auto kept = manager->DoRequestsFromXMLString(kRequest);
        EXPECT_EQ(LiveObjects(), 2);
        manager->EndSession();
        manager->CloseConnection();
        kept.reset();
        EXPECT_EQ(LiveObjects(), 1);
    }
    EXPECT_EQ(LiveObjects(), 0);
}

// Let go in the middle of a session, the client releases the server, which
// ends what was open; COM is left as the client found it, and the next
// client holds a whole conversation.
TEST_F(ComSessionTest, AClientDestroyedInASessionEndsItCleanly) {
    {
        const auto manager = CoQBSessionManager();
        manager->OpenConnection("", kAppName);
        manager->BeginSession("C:\\QB\\demo.qbw", omSingleUser);
        manager->DoRequestsFromXMLString(kRequest)->ToXMLString();
    }
    EXPECT_EQ(LiveObjects(), 0);
    const Lines journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().front(), "Released");

    ExpectComUninitialised();

    const auto next = CoQBSessionManager();
    next->OpenConnection("", kAppName);
    next->BeginSession("C:\\QB\\demo.qbw", omSingleUser);
    EXPECT_EQ(next->DoRequestsFromXMLString(kRequest)->ToXMLString(), kRequest);
    next->EndSession();
    next->CloseConnection();
}

// The server refuses to be created (here: a script it cannot read); its
// text reaches the caller and COM is left as the client found it.
TEST_F(ComSessionTest, AServerThatCannotBeCreatedFailsTheClientsCreation) {
    Script({{"refuse", "BeginSession", "first"}});
    ExpectSessionError([] { CoQBSessionManager(); }, static_cast<QBResult>(E_INVALIDARG),
                       "The QBFC13 test double cannot use its script: \"refuse\tBeginSession\tfirst\"");
    EXPECT_EQ(LiveObjects(), 0);
    ExpectComUninitialised();
}

}  // namespace
}  // namespace kvr::test
