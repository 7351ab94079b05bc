// The session manager contract, written once and run over every
// implementation this platform can run.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "quickbooks/qb_session.h"
#include "quickbooks/session_thread.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "qb_test_company.h"

namespace kvr::test {
namespace {

// name becomes the instance suffix in test names, and create builds a fresh manager each time it
// is called, so each test and each case works on a manager of its own.
struct Implementation {
    const char* name;
    std::function<std::unique_ptr<IQBSessionManager>()> create;
};

// Every test of the suite runs once over each entry. The last entry wraps the simulator in
// TSessionManagerThread with its default Wait, so the contract also holds when each call crosses
// to another thread.
const Implementation kImplementations[] = {
    {"CoQBSessionManager", [] { return CoQBSessionManager(); }},
    {"Simulator", [] { return std::make_unique<qbsim::SimSessionManager>(); }},
    // As the window uses it: served from a thread of its own.
    {"SimulatorOnItsOwnThread",
     [] {
         return std::make_unique<TSessionManagerThread>([] { return std::make_unique<qbsim::SimSessionManager>(); },
                                                        TSessionManagerThread::Wait());
     }},
};

constexpr const char* kAppName = "Korvex Payroll Interface";

class SessionContract : public testing::TestWithParam<Implementation> {
protected:
    // Each test gets a new demo company in its own temporary directory and a newly created
    // manager, so no state carries over between tests.
    void SetUp() override {
        company_ = MakeDemoCompany(dir_);
        manager_ = GetParam().create();
    }

    // Builds one employee query with request ID 1, wrapped by Envelope in the full QBXML document.
    std::string Query() {
        return Envelope("<EmployeeQueryRq requestID=\"1\"><MaxReturned>9999</MaxReturned></EmployeeQueryRq>");
    }

    TempDir dir_;
    std::string company_;
    std::unique_ptr<IQBSessionManager> manager_;
};

TEST_P(SessionContract, ConversationInTheProgramsOrderAnswersTheRequest) {
    manager_->OpenConnection("", kAppName);
    manager_->BeginSession(company_, omDontCare);
    EXPECT_NE(manager_->GetCurrentCompanyFileName().find("demo.qbw"), std::string::npos);
    const auto response = manager_->DoRequestsFromXMLString(Query());
    manager_->EndSession();
    manager_->CloseConnection();
    // The response is read only after the session and connection are closed, so a response object
    // must stay usable beyond the conversation that produced it.
    const std::string text = response->ToXMLString();
    // rfind with a start position of 0 can only match at the very beginning, so this checks that
    // the text starts with the XML declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>", 0), 0u);
    EXPECT_NE(text.find("<EmployeeQueryRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" "
                        "statusMessage=\"Status OK\">"),
              std::string::npos);
}

// Three full conversations on one manager show that closing returns it to a state where it can
// open again.
TEST_P(SessionContract, OneManagerServesOneConversationAfterAnother) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        manager_->OpenConnection("", kAppName);
        manager_->BeginSession(company_, omDontCare);
        EXPECT_NE(manager_->DoRequestsFromXMLString(Query())->ToXMLString().find("EmployeeRet"), std::string::npos);
        manager_->EndSession();
        manager_->CloseConnection();
    }
}

TEST_P(SessionContract, ClosingStepsAfterAFailedBeginLeaveTheBeginError) {
    manager_->OpenConnection("", kAppName);
    // Beginning a session on a file that does not exist must fail with kQBErrCannotStart. The
    // EndSession and CloseConnection that follow must not throw an error of their own.
    ExpectQBError([&] { manager_->BeginSession(dir_.File("missing.qbw"), omDontCare); }, kQBErrCannotStart,
                  "Could not start QuickBooks.");
    manager_->EndSession();
    manager_->CloseConnection();
    // A second OpenConnection on an open connection is refused, so this open succeeding shows that
    // the close took effect.
    manager_->OpenConnection("", kAppName);  // the connection really closed
    manager_->CloseConnection();
}

// EndSession and CloseConnection are no-ops when there is nothing to end or close, even a second
// close in a row. Cleanup code can therefore call them unconditionally.
TEST_P(SessionContract, EndAndCloseWithNothingOpenDoNothing) {
    EXPECT_NO_THROW(manager_->EndSession());
    EXPECT_NO_THROW(manager_->CloseConnection());
    EXPECT_NO_THROW(manager_->OpenConnection("", kAppName));
    EXPECT_NO_THROW(manager_->EndSession());
    EXPECT_NO_THROW(manager_->CloseConnection());
    EXPECT_NO_THROW(manager_->CloseConnection());

    // Nothing was left half open or closed: a whole conversation still runs.
    manager_->OpenConnection("", kAppName);
    manager_->BeginSession(company_, omDontCare);
    EXPECT_NE(manager_->DoRequestsFromXMLString(Query())->ToXMLString().find("<EmployeeRet>"), std::string::npos);
    EXPECT_NO_THROW(manager_->EndSession());
    EXPECT_NO_THROW(manager_->CloseConnection());
}

// Each refused call throws kQBErrOrder with a text naming the call and the state it needed. Every
// case runs on a freshly created manager, so an earlier case cannot leave a connection or session
// open.
TEST_P(SessionContract, CallsOutOfOrderAreRefused) {
    struct Case {
        const char* name;
        std::function<void(IQBSessionManager&, const std::string&)> steps;
        const char* text;
    };
    const std::string request = Query();
    const Case cases[] = {
        {"begin before open", [](IQBSessionManager& m, const std::string& f) { m.BeginSession(f, omDontCare); },
         "BeginSession was called before OpenConnection."},
        {"second open",
         [](IQBSessionManager& m, const std::string&) {
             m.OpenConnection("", kAppName);
             m.OpenConnection("", kAppName);
         },
         "OpenConnection was called while a connection is open."},
        {"request without session",
         [&](IQBSessionManager& m, const std::string&) {
             m.OpenConnection("", kAppName);
             m.DoRequestsFromXMLString(request);
         },
         "DoRequestsFromXMLString was called outside a session."},
        {"second begin",
         [](IQBSessionManager& m, const std::string& f) {
             m.OpenConnection("", kAppName);
             m.BeginSession(f, omDontCare);
             m.BeginSession(f, omDontCare);
         },
         "BeginSession was called while a session is active."},
        {"file name outside session",
         [](IQBSessionManager& m, const std::string&) {
             m.OpenConnection("", kAppName);
             m.GetCurrentCompanyFileName();
         },
         "GetCurrentCompanyFileName was called outside a session."},
        {"close before end",
         [](IQBSessionManager& m, const std::string& f) {
             m.OpenConnection("", kAppName);
             m.BeginSession(f, omDontCare);
             m.CloseConnection();
         },
         "CloseConnection was called before EndSession."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = GetParam().create();
        ExpectQBError([&] { c.steps(*manager, company_); }, kQBErrOrder, c.text);
        // The cleanup after a refused step works whatever state the step left, because ending and
        // closing with nothing open do nothing.
        manager->EndSession();
        manager->CloseConnection();
    }
}

TEST_P(SessionContract, MalformedRequestFailsTheCallWithQuickBooksParseText) {
    manager_->OpenConnection("", kAppName);
    manager_->BeginSession(company_, omDontCare);
    // The document is cut off inside an element. The failure must not end the session, as the good
    // query that follows shows.
    ExpectQBError([&] { manager_->DoRequestsFromXMLString("<QBXML><QBXMLMsgsRq"); }, kQBErrParse,
                  "QuickBooks found an error when parsing the provided XML text stream.");
    // The session survives a refused request.
    EXPECT_NE(manager_->DoRequestsFromXMLString(Query())->ToXMLString().find("EmployeeRet"), std::string::npos);
    manager_->EndSession();
    manager_->CloseConnection();
}

TEST_P(SessionContract, TextCrossesAsUtf8) {
    manager_->OpenConnection("", kAppName);
    manager_->BeginSession(company_, omDontCare);
    const std::string text = manager_->DoRequestsFromXMLString(Query())->ToXMLString();
    manager_->EndSession();
    manager_->CloseConnection();
    // The non-ASCII last name must arrive as multi-byte UTF-8, and the apostrophe in the other
    // name escaped as &apos;.
    EXPECT_NE(text.find("<LastName>Wi\xc5\x9bniewski</LastName>"), std::string::npos);
    EXPECT_NE(text.find("<LastName>O&apos;Brien</LastName>"), std::string::npos);
}

// The test names use each Implementation's name as their suffix, so every name must be made only
// of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(AllSessionManagers, SessionContract, testing::ValuesIn(kImplementations),
                         [](const testing::TestParamInfo<Implementation>& p) { return p.param.name; });

}  // namespace
}  // namespace kvr::test
