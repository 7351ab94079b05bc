// The query exchange against the company simulator: the conversation, its
// closing calls after failures, the response shown and dispatched.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/session_manager_slot.h"
#include "xml/xml_errors.h"

namespace kvr::test {
namespace {

using qbsim::FaultCall;

// The progress lines of a complete exchange, in order. The failure tests build their expectations
// from a prefix of this list plus its last three lines. The leading space of the processing line
// is part of its text.
const std::vector<std::string> kAllProgress{"Open Connection",  "Begin Session",    "Get Company File Name",
                                            " Processing ...",  "End Session",      "Close Connection",
                                            "Complete ! !"};

// Asserts that call raises E with exactly that message.
template <typename E, typename Call>
void ExpectError(Call&& call, const std::string& text) {
    // An exception of any type other than E is not caught and fails the test, and a normal return
    // is reported as a failure.
    try {
        call();
        ADD_FAILURE() << "no error; expected " << text;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// The shown response's third line is the start tag of its response element.
void ExpectShownStatus(const XmlLines& memParse, const std::string& element, const std::string& code) {
    // The assert keeps memParse[2] from reading past the end; the shown response is indented two
    // spaces per level, so the response element sits at four spaces under QBXML and QBXMLMsgsRs.
    ASSERT_GE(memParse.size(), 3u);
    EXPECT_TRUE(memParse[2].starts_with("    <" + element + " requestID=\"1\" statusCode=\"" + code + "\""))
        << memParse[2];
}

class QBExchangeTest : public ExchangeFixture {
protected:
    // Sends the list query of kind, collecting the ListID of every record handed on.
    void Query(QBRequestKind kind = rkEmployees) {
        // SendListQuery builds the kind's list query itself and overwrites memResults_ with it;
        // each record handed on is kept by its ListID so it can be compared with the company file.
        SendListQuery(exchange_, kind,
                      [this](TxdataNode* record) { handed_.push_back(record->ValueByPath("ListID")); });
    }

    // Reads the company file directly, not through the exchange, so the expected IDs come in file
    // order and only active employees are kept.
    std::vector<std::string> ActiveEmployeeIDs(const std::string& company) {
        std::vector<std::string> ids;
        for (const qbsim::Employee& e : qbsim::CompanyFile(company).Employees())
            if (e.isActive) ids.push_back(e.listID);
        return ids;
    }

    std::vector<std::string> handed_;
};

TEST_F(QBExchangeTest, SendsTheRequestViewAndHandsEveryRecordInDocumentOrder) {
    Query();
    // The conversation always runs in this order: open with the application name, begin in mode 2
    // on the configured file, read the file name, send one request, then end and close.
    EXPECT_EQ(manager_.calls,
              (std::vector<std::string>{"OpenConnection(,Korvex Payroll Interface)", "BeginSession(" + company_ + ",2)",
                                        "GetCurrentCompanyFileName", "DoRequestsFromXMLString", "EndSession",
                                        "CloseConnection"}));
    std::string sent;
    // The request view, with CRLF after every line including the last, must equal the text sent,
    // so the view and what is sent differ only in line endings.
    for (const std::string_view line : memResults_) sent.append(line).append("\r\n");
    ASSERT_EQ(manager_.requests.size(), 1u);
    EXPECT_EQ(manager_.requests[0], sent);
    ASSERT_EQ(memResults_.size(), 11u);
    EXPECT_EQ(memResults_[0], "<?xml version=\"1.0\" ?>");
    EXPECT_EQ(memResults_[1], kUSDoctype);
    EXPECT_EQ(memResults_[2], "<QBXML>");
    // The request element is at index 4 and is indented four spaces, two per level below the
    // unindented QBXML root.
    EXPECT_EQ(memResults_[4], "    <EmployeeQueryRq requestID=\"1\">");

    // Comparing whole vectors checks order as well as membership, so the records must be handed on
    // in the order of the file.
    EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
    ExpectShownStatus(memParse_, "EmployeeQueryRs", "0");
    EXPECT_EQ(memParse_[0], "<QBXML>");
    EXPECT_EQ(memParse_[1], "  <QBXMLMsgsRs>");
    EXPECT_EQ(screen_.Progress(), kAllProgress);
}

TEST_F(QBExchangeTest, CanadianEditionSendsItsDoctype) {
    qbsim::CompanyFile::Create(dir_.File("ca.qbw"), "CA", qbsim::Edition::CA);
    ini_.WriteString("SPECIAL", "QBCompany", dir_.File("ca.qbw"));
    // usEdition is read when the exchange runs, so changing it after construction is enough to
    // select the Canadian doctype.
    exchange_.usEdition = false;
    Query(rkWageItems);
    ASSERT_GE(memResults_.size(), 2u);
    EXPECT_EQ(memResults_[1], kCADoctype);
    // The new Canadian file holds no wage items, and the shown response carries status 1, the same
    // code as the empty US company below.
    ExpectShownStatus(memParse_, "PayrollItemWageQueryRs", "1");
}

// "QBXMLVersion" set: the request names that version instead of carrying
// the document type line, and QuickBooks takes it.
TEST_F(QBExchangeTest, AConfiguredVersionIsNamedInsteadOfTheDoctype) {
    exchange_.qbxmlVersion = "13.0";
    Query();
    ASSERT_GE(memResults_.size(), 2u);
    EXPECT_EQ(memResults_[1], "<?qbxml version=\"13.0\"?>");
    ASSERT_EQ(manager_.requests.size(), 1u);
    // The version instruction also replaces the doctype in the text sent, and the lines sent are
    // joined with CRLF.
    EXPECT_TRUE(manager_.requests[0].starts_with("<?xml version=\"1.0\" ?>\r\n<?qbxml version=\"13.0\"?>\r\n<QBXML>"));
    EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
}

// The request view shows the text as the program holds it; QuickBooks is
// sent references, which it reads as the same characters.
TEST_F(QBExchangeTest, CharactersBeyondAsciiAreSentAsReferences) {
    // ProcessQBRequest sends the lines already in the request view instead of building a query, so
    // they are filled by hand; the FullName filter limits the answer to one employee.
    memResults_ = {"<?xml version=\"1.0\" ?>", std::string(kUSDoctype), "<QBXML>",
                   "<QBXMLMsgsRq onError=\"stopOnError\">",
                   "<EmployeeQueryRq requestID=\"1\"><FullName>Zo\xeb M\xfcller</FullName></EmployeeQueryRq>",
                   "</QBXMLMsgsRq>", "</QBXML>"};
    std::vector<std::string> lastNames;
    ProcessQBRequest(exchange_, rkEmployees,
                     [&](TxdataNode* record) { lastNames.push_back(record->ValueByPath("LastName")); });
    ASSERT_EQ(manager_.requests.size(), 1u);
    EXPECT_NE(manager_.requests[0].find("<FullName>Zo&#235; M&#252;ller</FullName>"), std::string::npos)
        << manager_.requests[0];
    // The view keeps the unreferenced characters; only the copy sent to QuickBooks carries the
    // references.
    EXPECT_EQ(memResults_[4], "<EmployeeQueryRq requestID=\"1\"><FullName>Zo\xeb M\xfcller</FullName></EmployeeQueryRq>");
    // The last name comes back in the same code-page bytes as the request view holds.
    EXPECT_EQ(lastNames, std::vector<std::string>{"M\xfcller"});
}

TEST_F(QBExchangeTest, NoCompanyFileShowsTheMessageAndAsksNothingOfQuickBooks) {
    // The seeded text lets the test tell whether the shown response was replaced.
    memParse_ = {"earlier response"};
    ini_.WriteString("SPECIAL", "QBCompany", "");
    screen_.ExpectBox("Company File not Setup", TMessageKind::Error);
    Query();
    // A missing configuration gives the same message as an empty company setting.
    exchange_.ini = nullptr;
    screen_.ExpectBox("Company File not Setup", TMessageKind::Error);
    Query();
    EXPECT_TRUE(screen_.AllBoxesShown());
    // managerAsked_ counts calls to the fixture's factory lambda, so zero shows the session
    // manager was never fetched.
    EXPECT_EQ(managerAsked_, 0);
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_TRUE(screen_.Progress().empty());
    EXPECT_TRUE(handed_.empty());
    EXPECT_EQ(memParse_, XmlLines{"earlier response"});
}

TEST_F(QBExchangeTest, FailureBeforeTheResponseStillEndsAndClosesAndThenReachesTheCaller) {
    // Each case fails one call before any response arrives; progressShown counts the lines taken
    // from the start of kAllProgress before the closing lines.
    const struct {
        FaultCall call;
        QBResult hresult;
        const char* text;
        std::size_t progressShown;  // of kAllProgress before the closing steps
    } cases[] = {
        {FaultCall::OpenConnection, kQBErrNoAccess, "Could not access QuickBooks.", 1},
        {FaultCall::BeginSession, kQBErrAppNotAuthorised,
         "This application has not accessed this QuickBooks company data file before.", 2},
        {FaultCall::Request, kQBErrParse, "QuickBooks found an error when parsing the provided XML text stream.", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        memParse_ = {"earlier response"};
        screen_.log.clear();
        FailCall(c.call, c.hresult);
        ExpectError<EQBSessionError>([&] { Query(); }, c.text);
        // Example: a failed BeginSession has progressShown 2, so the expected lines are Open
        // Connection and Begin Session, followed by the last three of kAllProgress: End Session,
        // Close Connection and "Complete ! !".
        std::vector<std::string> expected(kAllProgress.begin(), kAllProgress.begin() + c.progressShown);
        expected.insert(expected.end(), kAllProgress.end() - 3, kAllProgress.end());
        EXPECT_EQ(screen_.Progress(), expected);
        // Even when OpenConnection itself failed, CloseConnection is still the last call made.
        EXPECT_EQ(manager_.calls.back(), "CloseConnection");
        EXPECT_TRUE(handed_.empty());
        // The failure comes before any response exists, so the shown response keeps its earlier
        // text.
        EXPECT_EQ(memParse_, XmlLines{"earlier response"});
        // Nothing was left open: the next exchange goes through.
        NoFailures();
        Query();
        EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
        handed_.clear();
    }
}

// A refused EndSession still closes the connection; its error is the one
// the caller sees, and the next exchange finds nothing left open.
TEST_F(QBExchangeTest, RefusedEndSessionStillClosesAndItsErrorReplacesTheEarlierOne) {
    // There is no "Complete ! !" line because the EndSession error stops the exchange before it
    // completes.
    const std::vector<std::string> closing{"Open Connection", "Begin Session", "Get Company File Name",
                                           " Processing ...", "End Session", "Close Connection"};
    const struct {
        bool requestFails;
        bool closeFails;
    } cases[] = {{true, false}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.requestFails) + std::to_string(c.closeFails));
        // FailCall adds to the fixture's plan, so the plan and the logs are cleared each round;
        // otherwise a fault left from the previous case would apply to this one.
        NoFailures();
        screen_.log.clear();
        manager_.calls.clear();
        if (c.requestFails) FailCall(FaultCall::Request, kQBErrModalDialog, "A dialog is open.");
        FailCall(FaultCall::EndSession, kQBErrUnexpected, "Ending failed.");
        if (c.closeFails) FailCall(FaultCall::CloseConnection, 0x80004005, "Closing failed.");
        ExpectError<EQBSessionError>([&] { Query(); }, "Ending failed.");
        EXPECT_EQ(screen_.Progress(), closing);
        // CloseConnection is still called after EndSession has thrown.
        EXPECT_EQ(manager_.calls.back(), "CloseConnection");
        EXPECT_TRUE(handed_.empty());
        NoFailures();
        Query();
        EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
        handed_.clear();
    }
}

TEST_F(QBExchangeTest, ErrorOfAClosingStepAfterTheResponseHandsNoRecord) {
    memParse_ = {"earlier response"};
    FailCall(FaultCall::CloseConnection, 0x80004005, "Closing failed.");
    ExpectError<EQBSessionError>([&] { Query(); }, "Closing failed.");
    // Every progress line but "Complete ! !" is shown: the close error comes after the response,
    // yet no record is handed on and the earlier shown response stays.
    EXPECT_EQ(screen_.Progress(), std::vector<std::string>(kAllProgress.begin(), kAllProgress.end() - 1));
    EXPECT_TRUE(handed_.empty());
    EXPECT_EQ(memParse_, XmlLines{"earlier response"});
}

TEST_F(QBExchangeTest, SessionManagerThatCouldNotBeCreatedRaisesItsCreationError) {
    // The slot runs its factory at construction and keeps the error; Created reports false, and
    // each Get raises the same creation error again, as the two identical expectations show.
    const TSessionManagerSlot missing(
        []() -> std::unique_ptr<IQBSessionManager> { throw EQBSessionError(0x80040154, "Class not registered"); });
    EXPECT_FALSE(missing.Created());
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return missing.Get(); };
    ExpectError<EQBSessionError>([&] { Query(); }, "Class not registered");
    ExpectError<EQBSessionError>([&] { Query(); }, "Class not registered");
    // The error comes when the manager is fetched, before any progress line is shown.
    EXPECT_TRUE(screen_.Progress().empty());

    // This slot holds a fresh simulator instead of manager_, so its calls are not recorded, yet
    // the configured demo company is still read.
    const TSessionManagerSlot created([] { return std::make_unique<qbsim::SimSessionManager>(); });
    ASSERT_TRUE(created.Created());
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return created.Get(); };
    Query();
    EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
}

TEST_F(QBExchangeTest, ResponseWithoutTheKindsRecordsHandsNothingButIsShown) {
    // A company file with no employees answers with status 1 and hands nothing, but its response
    // still replaces the shown one.
    const std::string empty = dir_.File("empty.qbw");
    qbsim::CompanyFile::Create(empty, "Empty", qbsim::Edition::US);
    ini_.WriteString("SPECIAL", "QBCompany", empty);
    Query();
    EXPECT_TRUE(handed_.empty());
    ExpectShownStatus(memParse_, "EmployeeQueryRs", "1");

    // Wage items answered where employees are expected: no employee path.
    ini_.WriteString("SPECIAL", "QBCompany", company_);
    // The request view now holds a wage-item query under the US header, while ProcessQBRequest
    // expects employees; the answer is shown with status 0 but holds no employee records.
    BuildListQueryRequest("PayrollItemWageQueryRq")->FormatXml(&memResults_);
    AddQBXMLHeader(memResults_, true);
    ProcessQBRequest(exchange_, rkEmployees, [this](TxdataNode*) { handed_.push_back("record"); });
    EXPECT_TRUE(handed_.empty());
    ExpectShownStatus(memParse_, "PayrollItemWageQueryRs", "0");

    // A kind the program does not know hands nothing either.
    ProcessQBRequest(exchange_, 3, [this](TxdataNode*) { handed_.push_back("record"); });
    EXPECT_TRUE(handed_.empty());
}

TEST_F(QBExchangeTest, RecordElementsMatchWithoutRegardToLetterCase) {
    // Every EmployeeRet start and end tag in the response text is changed to mixed case. The
    // search resumes at the replaced position, and the new tag no longer matches, so the loop
    // ends.
    manager_.rewrite = [](std::string text) {
        for (const std::string_view from : {"<EmployeeRet>", "</EmployeeRet>"}) {
            const std::string to = from == "<EmployeeRet>" ? "<employeeRET>" : "</employeeRET>";
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
                text.replace(at, from.size(), to);
        }
        return text;
    };
    Query();
    EXPECT_EQ(handed_, ActiveEmployeeIDs(company_));
    // The shown response keeps the rewritten letter case, at six spaces, three levels below the
    // root.
    EXPECT_NE(std::find(memParse_.begin(), memParse_.end(), "      <employeeRET>"), memParse_.end());
}

TEST_F(QBExchangeTest, UnreadableResponseFailsAfterClosingAndKeepsTheShownResponse) {
    memParse_ = {"earlier response"};
    // Every response becomes text with an unclosed QBXMLMsgsRs; parsing runs only after the
    // session has ended and closed, which is why every progress line still appears.
    manager_.rewrite = [](std::string) { return std::string("<QBXML><QBXMLMsgsRs></QBXML>"); };
    try {
        Query();
        ADD_FAILURE() << "no parse error";
    } catch (const ExmlParseException& e) {
        EXPECT_EQ(e.ErrorCode, xeCloseTagExpected);
        EXPECT_EQ(std::string(e.what()), "Close tag expected");
    }
    EXPECT_EQ(screen_.Progress(), kAllProgress);
    // The shown response is replaced only when parsing succeeds.
    EXPECT_EQ(memParse_, XmlLines{"earlier response"});
}

TEST_F(QBExchangeTest, TextCrossesToQuickBooksAsUtf8AndComesBackInTheCodePage) {
    // The configuration holds the path in the code page; the file system and
    // QuickBooks see it in Unicode.
    const std::string company = MakeDemoCompany(dir_, qbsim::Edition::US, "Soci\xc3\xa9t\xc3\xa9.qbw");
    // The file was created under a UTF-8 name while the configuration holds the code-page name;
    // BeginSession records the UTF-8 path, so the exchange converts the path before passing it on.
    ini_.WriteString("SPECIAL", "QBCompany", dir_.File("Soci\xe9t\xe9.qbw"));
    std::vector<std::string> lastNames;
    SendListQuery(exchange_, rkEmployees,
                  [&](TxdataNode* record) { lastNames.push_back(record->ValueByPath("LastName")); });
    EXPECT_EQ(manager_.calls[1], "BeginSession(" + company + ",2)");
    // The literal is split in two so that the hex escape ends before the "a"; joined, the "a"
    // would be read as part of the escape.
    EXPECT_NE(std::find(lastNames.begin(), lastNames.end(), "Garc\xed" "a"), lastNames.end());
    EXPECT_NE(std::find(lastNames.begin(), lastNames.end(), "M\xfcller"), lastNames.end());
    // The code page has no "s" with an acute accent.
    EXPECT_NE(std::find(lastNames.begin(), lastNames.end(), "Wi?niewski"), lastNames.end());
}

}  // namespace
}  // namespace kvr::test
