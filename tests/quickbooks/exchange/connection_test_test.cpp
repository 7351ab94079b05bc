// The connection test and the advice that follows the session manager's
// failures: each failure the operator can mend has its line, shown after
// QuickBooks' own text wherever the failure reaches a box or a report.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "quickbooks/exchange/connection_test.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "quickbooks/exchange/session_manager_slot.h"

namespace kvr::test {
namespace {

using qbsim::FaultCall;

// Expected advice lines: kEditionHint is also checked for a version failure known by its text
// alone, and kInstallHint for a session manager whose factory throws.
constexpr std::string_view kAllowInPreferences =
    "In QuickBooks, allow this program under Edit > Preferences > Integrated Applications > Company Preferences, "
    "then try again.";
constexpr std::string_view kEditionHint =
    "Set \"QBEdition\" in the \"SPECIAL\" section of KVRTime.cfg: 0 for the US edition of QuickBooks, anything "
    "else for the Canadian edition.";
constexpr std::string_view kInstallHint =
    "Install QuickBooks Desktop on this computer (it brings the request processor this program uses), or the "
    "QBFC13 redistributable of the QuickBooks SDK; keep kvrbridge.exe beside this program for QuickBooks before "
    "2022.";

// The failures the operator can mend, each with the advice it gets.
const struct {
    // name only labels the case in SCOPED_TRACE; hresult is the session error's code and hint the
    // exact line QBErrorHint must return for it.
    const char* name;
    QBResult hresult;
    std::string_view hint;
} kAdvised[] = {
    {"could not start QuickBooks", kQBErrCannotStart,
     "Start QuickBooks and open this company file as the same Windows user, then try again; if the file was moved "
     "or renamed, choose it again with \"Open Quick Books file\"."},
    {"another company file open", kQBErrOtherFileOpen,
     "Close the other company file in QuickBooks (File > Close Company) or open the one this program names, then "
     "try again."},
    {"open in another mode", kQBErrModeInUse,
     "Ask the other user to close the company file, or switch QuickBooks to multi-user mode (this program still "
     "posts one pass at a time to a company file), then try again."},
    {"a dialog open in QuickBooks", kQBErrModalDialog, "Close the dialog box that is open in QuickBooks, then try again."},
    {"not yet allowed", kQBErrAppNotAuthorised,
     "As the QuickBooks administrator, open the company file in single-user mode, run this program once and allow "
     "it access (\"Yes, always\")."},
    {"access denied", kQBErrAccessDenied, kAllowInPreferences},
    {"version not supported", kQBErrVersion, kEditionHint},
    {"session manager not installed", kQBErrNotInstalled, kInstallHint},
};

class ConnectionTest : public ExchangeFixture {
protected:
    // Counts active employees, or active wage items when employees is false, in the configured
    // company file, opened anew on each call; inactive entries are not counted, matching the
    // counts the connection box shows.
    int ActiveCount(bool employees) {
        qbsim::CompanyFile company(company_);
        int count = 0;
        if (employees) {
            for (const qbsim::Employee& e : company.Employees()) count += e.isActive ? 1 : 0;
        } else {
            for (const qbsim::WageItem& w : company.WageItems()) count += w.isActive ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ConnectionTest, EachFailureTheOperatorCanMendGetsItsLineOfAdvice) {
    for (const auto& c : kAdvised) {
        SCOPED_TRACE(c.name);
        // Every advised failure carries the same own text, so any difference in the outputs comes
        // from the hint alone.
        const EQBSessionError failure(c.hresult, "QuickBooks' own text.");
        EXPECT_EQ(QBErrorHint(failure), c.hint);
        // The prefix is joined to QuickBooks' text with no separator; the hint follows on its own
        // line.
        EXPECT_EQ(ErrorBoxText("Prefix:", failure), "Prefix:QuickBooks' own text.\n" + std::string(c.hint));
        std::vector<std::string> lines{"earlier line"};
        // AddErrorLines appends after what the vector already holds: QuickBooks' text, then the
        // hint, as separate lines.
        AddErrorLines(lines, failure);
        EXPECT_EQ(lines, (std::vector<std::string>{"earlier line", "QuickBooks' own text.", std::string(c.hint)}));
    }
    // The version failure is known by its text too, whatever HRESULT comes with it.
    EXPECT_EQ(QBErrorHint(EQBSessionError(0x80040402, std::string(QBErrorText(kQBErrVersion)))), kEditionHint);
    // Failures without advice, and errors that are not the session manager's, stay as they are.
    for (const auto& [name, error] :
         std::vector<std::pair<const char*, std::exception_ptr>>{
             {"unexpected", std::make_exception_ptr(QBError(kQBErrUnexpected))},
             {"no HRESULT", std::make_exception_ptr(EQBSessionError(0, "Something."))},
             {"another error", std::make_exception_ptr(Exception("Cannot open file."))}}) {
        // Each error is rethrown and caught as std::exception, so the functions see it through the
        // base type as a caller's catch block would.
        SCOPED_TRACE(name);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // With no hint the box text is what() unchanged and AddErrorLines adds a single line.
            EXPECT_EQ(ErrorBoxText(e), e.what());
            std::vector<std::string> lines;
            AddErrorLines(lines, e);
            EXPECT_EQ(lines.size(), 1u);
        }
    }
}

// A session manager that tells which it is, as the COM ones do.
class DescribedManager final : public IQBSessionManager {
public:
    // Holds only a reference; target must outlive it, as manager_ does in the test that uses it.
    explicit DescribedManager(IQBSessionManager& target) : target_(target) {}
    void OpenConnection(const std::string& appID, const std::string& appName) override {
        target_.OpenConnection(appID, appName);
    }
    void BeginSession(const std::string& qbFile, int openMode) override { target_.BeginSession(qbFile, openMode); }
    std::string GetCurrentCompanyFileName() override { return target_.GetCurrentCompanyFileName(); }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override {
        return target_.DoRequestsFromXMLString(request);
    }
    void EndSession() override { target_.EndSession(); }
    void CloseConnection() override { target_.CloseConnection(); }
    // The one member not forwarded; the expected box's "Session manager:" line repeats this text.
    std::string Description() const override {
        return "the request processor (QBXMLRP2), through the 32-bit bridge (kvrbridge.exe)";
    }

private:
    IQBSessionManager& target_;
};

// Builds a HostQueryRs answer with one SupportedQBXMLVersion element per entry, in order; e.g.
// {"12.0", "13.0"} yields two elements and the box lists "12.0, 13.0". An empty list gives a
// HostRet without versions, which the box reports as unknown.
std::string HostAnswer(const std::vector<std::string>& versions) {
    std::string answer =
        "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRs><HostQueryRs requestID=\"1\" statusCode=\"0\" "
        "statusSeverity=\"Info\" statusMessage=\"Status OK\"><HostRet><ProductName>QuickBooks Pro 2019</ProductName>";
    for (const std::string& v : versions) answer += "<SupportedQBXMLVersion>" + v + "</SupportedQBXMLVersion>";
    return answer + "</HostRet></HostQueryRs></QBXMLMsgsRs></QBXML>\r\n";
}

// The session manager used and the versions QuickBooks takes are named; a
// version line this QuickBooks does not take is pointed out with what to set.
TEST_F(ConnectionTest, WorkingConnectionNamesTheSessionManagerAndTheVersionsQuickBooksTakes) {
    // Expected when nothing is configured and 9.0 is missing from QuickBooks' list, since the
    // unconfigured requests name 9.0; with 9.0 listed, or 13.0 configured, no warning follows.
    const std::string warning9 =
        "The requests of this program name version 9.0, which is not among them: set \"QBXMLVersion\" in the "
        "\"SPECIAL\" section of KVRTime.cfg to one of them (or \"QBEdition\" to this QuickBooks' edition).";
    // configured goes into exchange_.qbxmlVersion; lines is the part of the box between the
    // session manager line and the counts.
    const struct {
        const char* configured;
        std::vector<std::string> supported;
        std::string lines;
    } cases[] = {
        {"", {"1.0", "9.0", "13.0"}, "qbXML versions QuickBooks supports: 1.0, 9.0, 13.0"},
        {"", {"12.0", "13.0"}, "qbXML versions QuickBooks supports: 12.0, 13.0\n" + warning9},
        {"13.0", {"12.0", "13.0"}, "qbXML versions QuickBooks supports: 12.0, 13.0"},
        {"", {}, "QuickBooks did not say which qbXML versions it supports."},
    };
    // Lives across all cases and is what the exchange's factory hands out, so each run names the
    // bridge.
    DescribedManager described(manager_);
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return described; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        exchange_.qbxmlVersion = c.configured;
        const std::string answer = HostAnswer(c.supported);
        // Answers only the HostQueryRq with requestID 1, from this case's list; every other
        // request gets nullopt and is not answered here.
        manager_.intercept = [&](const std::string& request) -> std::optional<std::string> {
            if (request.find("<HostQueryRq requestID=\"1\"") == std::string::npos) return std::nullopt;
            return answer;
        };
        // The box names the company file, the session manager, the version lines and both counts,
        // one per line.
        const std::string expected =
            "The connection to QuickBooks works.\nCompany file: " + company_ +
            "\nSession manager: the request processor (QBXMLRP2), through the 32-bit bridge (kvrbridge.exe)\n" +
            c.lines + "\nEmployees: " + std::to_string(ActiveCount(true)) +
            "\nWage items: " + std::to_string(ActiveCount(false));
        screen_.ExpectBox(expected, TMessageKind::Information);
        TestQBConnection(exchange_);
        EXPECT_TRUE(screen_.AllBoxesShown());
    }
}

// The simulator answers HostQueryRq as QuickBooks does, with the versions a
// company of its edition takes: the Canadian edition's carry "CA".
TEST_F(ConnectionTest, WorkingConnectionReportsTheFileTheVersionsAndTheCounts) {
    // Unlike the test above, the fixture's own manager is used and the expected box has no Session
    // manager line.
    const std::string expected = "The connection to QuickBooks works.\nCompany file: " + company_ +
                                 "\nqbXML versions QuickBooks supports: 9.0, 13.0\nEmployees: " +
                                 std::to_string(ActiveCount(true)) +
                                 "\nWage items: " + std::to_string(ActiveCount(false));
    screen_.ExpectBox(expected, TMessageKind::Information);
    TestQBConnection(exchange_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    // One session carries three requests between GetCurrentCompanyFileName and EndSession, and
    // BeginSession gets the configured company file.
    EXPECT_EQ(manager_.calls, (std::vector<std::string>{"OpenConnection(,Korvex Payroll Interface)",
                                                        "BeginSession(" + company_ + ",2)", "GetCurrentCompanyFileName",
                                                        "DoRequestsFromXMLString", "DoRequestsFromXMLString",
                                                        "DoRequestsFromXMLString", "EndSession", "CloseConnection"}));
    EXPECT_EQ(screen_.log.front(), "operation:Test QuickBooks Connection");
    // The last two log entries: the box comes only after progress is complete.
    const std::vector<std::string> end(screen_.log.end() - 2, screen_.log.end());
    EXPECT_EQ(end, (std::vector<std::string>{"progress:Complete", "box:" + expected}));

    // A second company of the Canadian edition; both the configured file and the exchange's
    // edition flag switch to it, and its versions carry the "CA" prefix.
    const std::string canadian = MakeDemoCompany(dir_, qbsim::Edition::CA, "ca.qbw");
    ini_.WriteString("SPECIAL", "QBCompany", canadian);
    exchange_.usEdition = false;
    // No warning line is expected even with nothing configured, so the version the Canadian
    // requests name by default must be in the list.
    const struct {
        const char* configured;
        std::string lines;
    } cases[] = {
        {"", "qbXML versions QuickBooks supports: CA9.0, CA13.0"},
        {"CA13.0", "qbXML versions QuickBooks supports: CA9.0, CA13.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        exchange_.qbxmlVersion = c.configured;
        screen_.ExpectBox("The connection to QuickBooks works.\nCompany file: " + canadian + "\n" + c.lines +
                              "\nEmployees: " + std::to_string(ActiveCount(true)) +
                              "\nWage items: " + std::to_string(ActiveCount(false)),
                          TMessageKind::Information);
        TestQBConnection(exchange_);
        EXPECT_TRUE(screen_.AllBoxesShown());
    }
}

TEST_F(ConnectionTest, EachSessionFailureIsReportedWithItsAdvice) {
    for (const auto& c : kAdvised) {
        // These two do not come from BeginSession: the version failure arises from the Canadian
        // company and the missing manager from its factory, both below.
        if (c.hresult == kQBErrNotInstalled || c.hresult == kQBErrVersion) continue;  // below, as they happen
        SCOPED_TRACE(c.name);
        // Clears the previous pass's fault so that only this case's BeginSession failure applies.
        NoFailures();
        FailCall(FaultCall::BeginSession, c.hresult);
        // The failure box: kConnectionFailed, QuickBooks' text for the code and the hint, each on
        // its own line, as an Information box.
        screen_.ExpectBox(std::string(kConnectionFailed) + "\n" + std::string(QBErrorText(c.hresult)) + "\n" +
                              std::string(c.hint),
                          TMessageKind::Information);
        TestQBConnection(exchange_);
        EXPECT_TRUE(screen_.AllBoxesShown());
    }
    // Cleared so the version case below fails only because of the edition.
    NoFailures();

    // A company of the Canadian edition refuses the US version line.
    ini_.WriteString("SPECIAL", "QBCompany", MakeDemoCompany(dir_, qbsim::Edition::CA, "ca.qbw"));
    screen_.ExpectBox(std::string(kConnectionFailed) + "\n" + std::string(QBErrorText(kQBErrVersion)) + "\n" +
                          std::string(kEditionHint),
                      TMessageKind::Information);
    TestQBConnection(exchange_);
    EXPECT_TRUE(screen_.AllBoxesShown());

    // A slot whose factory throws; the box shows the thrown text itself, not QBErrorText, followed
    // by the install hint.
    const TSessionManagerSlot missing([]() -> std::unique_ptr<IQBSessionManager> {
        throw EQBSessionError(kQBErrNotInstalled, "The QuickBooks SDK session manager (QBFC13) is not installed.");
    });
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return missing.Get(); };
    screen_.ExpectBox(std::string(kConnectionFailed) +
                          "\nThe QuickBooks SDK session manager (QBFC13) is not installed.\n" + std::string(kInstallHint),
                      TMessageKind::Information);
    TestQBConnection(exchange_);
    EXPECT_TRUE(screen_.AllBoxesShown());
}

TEST_F(ConnectionTest, NoCompanyFileIsTheUsualBoxAndNoCall) {
    // An empty QBCompany means no company file is set up.
    ini_.WriteString("SPECIAL", "QBCompany", "");
    screen_.ExpectBox("Company File not Setup", TMessageKind::Error);
    TestQBConnection(exchange_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    // No call on a manager and no request for one: the company check comes before the session
    // manager is asked for.
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_EQ(managerAsked_, 0);
}

}  // namespace
}  // namespace kvr::test
