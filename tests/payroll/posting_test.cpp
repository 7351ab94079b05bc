// The posting pass against the company simulator: what reaches QuickBooks,
// the log, the report, the archive, and what every failure leaves behind.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/posting.h"
#include "payroll/posting_report.h"
#include "posting_fixture.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "quickbooks/exchange/session_manager_slot.h"
#include "support/file_io.h"

namespace kvr::test {
namespace {

// All state and helpers come from PostingFixture; each test starts with its fresh fixture.
class PostingTest : public PostingFixture {};

// A fault of the simulator as a table of cases gives it. Its text is a plain
// pointer: GCC 12 at -O3 takes the std::string of a CallFault in an array of
// aggregates for one that may be destroyed uninitialised.
struct FaultCase {
    // The simulator call to fail. For requests, ordinal counts them from 1, where request 1 is the
    // query for what QuickBooks holds.
    FaultCall call;
    int ordinal;
    // Before fails the call without carrying it out; After carries it out and then loses the
    // answer.
    FaultPhase phase;
    QBResult hresult;
    const char* text;

    // Turns the plain text into the CallFault only when the fault is planned.
    CallFault Fault() const { return CallFault{call, ordinal, phase, hresult, text}; }
};

TEST_F(PostingTest, CleanPassPostsEveryRowLogsArchivesAndShowsNoReport) {
    // The clean payroll has three rows that all resolve: two of Robert Williams and one of Michael
    // Davis.
    AddCleanPayroll();
    mtPay_.SaveToFile(fnPayroll_);
    PostPayrolltoQB(Posting());

    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Records to process : 3", "Records processed : 3"}));
    EXPECT_TRUE(reports_.empty());
    // A fully posted payroll file is removed once its copy is archived under a name with a date
    // suffix.
    EXPECT_FALSE(FileExists(fnPayroll_));
    TMemTable archived("archived");
    archived.DefaultFormat = TableFormat::Binary;
    archived.LoadFromFile(dir_.File("qbData.bin20261212"));
    // The archive still holds the three rows in their original order.
    EXPECT_EQ(Rows(archived, {"Id", "Earn", "Time"}), (std::vector<std::string>{"101|REG|510", "102|OT|480",
                                                                                "101|SICK|45"}));

    const std::vector<qbsim::TimeEntry> stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    const std::string robert = EmployeeListID(company_, "Robert Williams");
    const struct {
        const char* date;
        std::string employee, wageItem;
        // Duration is the row's minutes times 60, so 510 minutes is 30600 seconds.
        std::int64_t seconds;
    } expected[] = {
        {"2018-03-05", robert, WageItemListID(company_, "Regular Pay"), 510 * 60},
        {"2018-03-06", EmployeeListID(company_, "Michael Davis"), WageItemListID(company_, "Overtime Rate"), 480 * 60},
        {"2018-03-07", robert, WageItemListID(company_, "Sick Hourly"), 45 * 60},
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].txnDate, expected[i].date);
        EXPECT_EQ(stored[i].entityListID, expected[i].employee);
        EXPECT_EQ(stored[i].payrollItemListID, expected[i].wageItem);
        EXPECT_EQ(stored[i].durationSeconds, expected[i].seconds);
        EXPECT_EQ(stored[i].billableStatus, "NotBillable");
    }

    // This is the screen's exact sequence. It shows one detail per row, in row order, and that the
    // post controls are disabled once the connection opens.
    EXPECT_EQ(screen_.log, (std::vector<std::string>{
                               "operation:Post Payroll", "progress: Connecting ...",
                               "post controls disabled", "progress: Sending Payroll ...", "detail:Robert Williams",
                               "detail:Michael Davis", "detail:Robert Williams", "progress:End Session",
                               "progress:Close Connection", "detail:", "progress:Completed ! ! !",
                               "progress:Complete"}));
    // The query for what QuickBooks holds, then one request per row.
    EXPECT_EQ(manager_.calls,
              Calls({"open", "begin", "name", "request", "request", "request", "request", "end", "close"}));
    // Posting must put back the table indexes it changed for its lookups.
    ExpectIndexesSetBack();
}

TEST_F(PostingTest, RequestIsTheTimeTrackingAddInItsEnvelopeAndTheResponseIsShown) {
    AddPayRows({{101, "REG", kMarch5, 510}});
    PostPayrolltoQB(Posting());
    // 510 minutes is written as the duration PT8H30M. The request asks QuickBooks to go on after
    // an error.
    const std::vector<std::string> request{
        "<?xml version=\"1.0\" ?>",
        std::string(kUSDoctype),
        "<QBXML>",
        "  <QBXMLMsgsRq onError=\"continueOnError\">",
        "    <TimeTrackingAddRq requestID=\"1\">",
        "      <TimeTrackingAdd>",
        "        <TxnDate>",
        "          2018-03-05",
        "        </TxnDate>",
        "        <EntityRef>",
        "          <ListID>",
        "            " + EmployeeListID(company_, "Robert Williams"),
        "          </ListID>",
        "        </EntityRef>",
        "        <Duration>",
        "          PT8H30M",
        "        </Duration>",
        "        <PayrollItemWageRef>",
        "          <ListID>",
        "            " + WageItemListID(company_, "Regular Pay"),
        "          </ListID>",
        "        </PayrollItemWageRef>",
        "        <BillableStatus>",
        "          NotBillable",
        "        </BillableStatus>",
        "      </TimeTrackingAdd>",
        "    </TimeTrackingAddRq>",
        "  </QBXMLMsgsRq>",
        "</QBXML>",
    };
    EXPECT_EQ(memResults_.ToVector(), request);
    std::string sent;
    // The request is sent as the shown lines, each ending in CR LF, including the last one.
    for (const std::string& line : request) sent += line + "\r\n";
    // Request 0 is the query and request 1 is the single add.
    ASSERT_EQ(manager_.requests.size(), 2u);
    EXPECT_EQ(manager_.requests[1], sent);
    ASSERT_GE(memParse_.size(), 3u);
    // The third line of the shown response holds the add's status code, 0 for success.
    EXPECT_TRUE(memParse_[2].starts_with("    <TimeTrackingAddRs requestID=\"1\" statusCode=\"0\"")) << memParse_[2];
}

TEST_F(PostingTest, RefusedEntryGivesOneReportLineAndKeepsTheFile) {
    AddCleanPayroll();
    mtPay_.SaveToFile(fnPayroll_);
    // The second row, Michael Davis's overtime, is answered with status code 3180 while the other
    // two are stored.
    sim_.SetFaultPlan({{}, {{2, 3180, ""}}});
    PostPayrolltoQB(Posting());

    const std::string line =
        NamedLine("QB Rejected Transaction ", "Davis", "Michael", " Earn OT Date 2018-03-06");
    EXPECT_EQ(reports_, std::vector<std::vector<std::string>>{{line}});
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Records to process : 3", "Records processed : 2", line}));
    // With any row not posted, the payroll file is kept and no archive is made.
    EXPECT_TRUE(FileExists(fnPayroll_));
    EXPECT_FALSE(FileExists(dir_.File("qbData.bin20261212")));
    EXPECT_EQ(Stored().size(), 2u);
    // The pass itself went well: it ends as a clean one does, then reports.
    const std::vector<std::string> tail(screen_.log.end() - 5, screen_.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"detail:", "progress:Completed ! ! !", "detail:Errors found", "report",
                                              "progress:Complete"}));
}

TEST_F(PostingTest, EveryRowThatIsNotPostedHasOneLineInRowOrder) {
    // Only Michael Davis's OT row resolves and is accepted. Every other row fails a check, or, for
    // Thomas Martin, is refused by QuickBooks.
    AddPayRows({{101, "XX", kMarch5, 60},
                {104, "REG", kMarch5, 60},
                {104, "XX", kMarch6, 60},
                {101, "SICKX", kMarch5, 60},
                {105, "REG", kMarch5, 60},
                {103, "REG", kMarch5, 60},
                {102, "OT", kMarch6, 60}});
    PostPayrolltoQB(Posting());
    const std::vector<std::string> lines{
        NamedLine("Earning Code Error      ", "Williams", "Robert", " Earn XX Date 2018-03-05"),
        NamedLine("Emp Not Joined to QB    ", "Brown", "Linda", " Earn REG Date 2018-03-05"),
        // Failing both checks counts as not joined.
        NamedLine("Emp Not Joined to QB    ", "Brown", "Linda", " Earn XX Date 2018-03-06"),
        // Validation lets the longer code pass; posting wants it exactly.
        NamedLine("Earning Code Error      ", "Williams", "Robert", " Earn SICKX Date 2018-03-05"),
        "Emp Not Joined to QB     Employee ID = 105 Earn REG Date 2018-03-05",
        // Thomas Martin has left: QuickBooks refuses his time.
        NamedLine("QB Rejected Transaction ", "Martin", "Thomas", " Earn REG Date 2018-03-05"),
    };
    EXPECT_EQ(reports_, std::vector<std::vector<std::string>>{lines});
    std::vector<std::string> logged{"Records to process : 7", "Records processed : 1"};
    logged.insert(logged.end(), lines.begin(), lines.end());
    EXPECT_EQ(LogMessages(), logged);
    // Only the rows that resolved were sent, after the query.
    EXPECT_EQ(manager_.requests.size(), 3u);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(PostingTest, ReportLinesNameTheEmployeeWheneverTheTimeSystemListIsOpen) {
    const std::string notJoined = "Emp Not Joined to QB    ";
    const std::string codeError = "Earning Code Error      ";
    const struct {
        const char* name;
        bool tMarlo;
        std::function<void()> prepare;
        // Each case gives the lines the report should hold. Only when the time system's employee
        // list is closed do they fall back to Ids.
        std::vector<std::string> lines;
    } cases[] = {
        {"list with EmpIDX2", false, [] {},
         {NamedLine(notJoined, "Brown", "Linda", " Earn REG Date 2018-03-05"),
          NamedLine(codeError, "Williams", "Robert", " Earn XX Date 2018-03-05")}},
        {"list without EmpIDX2", false, [this] { DefineTimeSystemEmployees(false); },
         {NamedLine(notJoined, "Brown", "Linda", " Earn REG Date 2018-03-05"),
          NamedLine(codeError, "Williams", "Robert", " Earn XX Date 2018-03-05")}},
        {"TMarlo", true, [] {},
         {NamedLine(notJoined, "Brown", "Linda", " Earn REG Date 2018-03-05"),
          NamedLine(codeError, "Williams", "Robert", " Earn XX Date 2018-03-05")}},
        {"list not open", false, [this] { mtKXEmp_.Close(); },
         {"Emp Not Joined to QB     Employee ID = 104 Earn REG Date 2018-03-05",
          "Earning Code Error       Employee ID = 101 Earn XX Date 2018-03-05"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The employee list is defined afresh and the payroll rebuilt for each case, so what one
        // case changes does not carry into the next.
        tMarlo_ = c.tMarlo;
        DefineTimeSystemEmployees(true);
        c.prepare();
        CreatePayrollTable(mtPay_, 0);
        AddPayRows({{104, "REG", kMarch5, 60}, {101, "XX", kMarch5, 60}, {102, "OT", kMarch5, 60}});
        reports_.clear();
        manager_.requests.clear();
        // The journal from the previous case is dropped, so its history does not affect this pass.
        ForgetEveryPass();
        PostPayrolltoQB(Posting());
        EXPECT_EQ(reports_, std::vector<std::vector<std::string>>{c.lines});
        // The pass went on to the row after them.
        EXPECT_EQ(manager_.requests.size(), 2u);
    }
}

TEST_F(PostingTest, NameWalkLeavesTheCurrentTimeSystemEmployeeWhereItWas) {
    DefineTimeSystemEmployees(false);
    // The current record is moved to the last employee so that its staying put can be checked.
    mtKXEmp_.Last();
    const std::string current = mtKXEmp_.FieldByName("Last Name").AsString();
    AddPayRows({{104, "REG", kMarch5, 60}});
    PostPayrolltoQB(Posting());
    ASSERT_EQ(reports_.size(), 1u);
    // The name lookup must restore both the index and the current record.
    EXPECT_EQ(mtKXEmp_.IndexName(), "EmpIDX");
    EXPECT_EQ(mtKXEmp_.FieldByName("Last Name").AsString(), current);
}

TEST_F(PostingTest, RowsThatResolveToNoOneOrToTwoOrHaveNoDateAreReportedAndNotSent) {
    // Linda Brown is linked to nobody ("ID" 0) and "Vacation Hourly" has lost
    // its code: neither may answer for a row without an Id or a code.
    // Barbara Miller is linked to employee 103 too, and "Salary" carries
    // "SICK" as well.
    AddWageItem("Vacation Hourly", "");
    // With "Salary" also carrying SICK, two wage items answer to that code.
    AddWageItem("Salary", "SICK");
    AddQBEmployee("Miller", "Barbara", "Barbara Miller", 103);
    // This row has no date. It is appended before AddPayRows, so it is reported first.
    mtPay_.Append();
    mtPay_.FieldByName("Id").SetAsInteger(102);
    mtPay_.FieldByName("Earn").SetAsString("REG");
    mtPay_.FieldByName("Time").SetAsInteger(60);
    mtPay_.Post();
    AddPayRows({{0, "REG", kMarch5, 60},
                {101, "", kMarch5, 60},
                {103, "REG", kMarch5, 60},
                {101, "SICK", kMarch5, 60},
                {101, "OT", 0, 60},
                {102, "OT", kMarch6, 60}});
    PostPayrolltoQB(Posting());
    const std::vector<std::string> lines{
        NamedLine("No Date in Payroll      ", "Davis", "Michael", " Earn REG Date "),
        "Emp Not Joined to QB     Employee ID = 0 Earn REG Date 2018-03-05",
        NamedLine("Earning Code Error      ", "Williams", "Robert", " Earn  Date 2018-03-05"),
        NamedLine("Emp Joined Twice in QB  ", "Martin", "Thomas", " Earn REG Date 2018-03-05"),
        NamedLine("Earn Code on Two Items  ", "Williams", "Robert", " Earn SICK Date 2018-03-05"),
        // Day zero is what an empty date of the export becomes on loading.
        NamedLine("No Date in Payroll      ", "Williams", "Robert", " Earn OT Date "),
    };
    EXPECT_EQ(reports_, std::vector<std::vector<std::string>>{lines});
    // The query, then the one row that resolves.
    EXPECT_EQ(manager_.requests.size(), 2u);
    const std::vector<qbsim::TimeEntry> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].entityListID, EmployeeListID(company_, "Michael Davis"));
}

TEST_F(PostingTest, RowsFindTheirLinksWhateverTheGridsShowAndTheGridsStaySo) {
    AddCleanPayroll();
    // The run is done in the normal mode and in TMarlo mode, each from an empty journal history.
    for (const bool tMarlo : {false, true}) {
        SCOPED_TRACE(tMarlo ? "TMarlo" : "normal");
        tMarlo_ = tMarlo;
        ForgetEveryPass();
        ShowGridsAsAnOperatorMight();
        const std::vector<std::string> before = GridStates();
        PostPayrolltoQB(Posting());
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Stored().size(), 3u);
        // Posting may move through the grids to find links, but it must leave them showing exactly
        // what the operator left.
        EXPECT_EQ(GridStates(), before);
    }
}

TEST_F(PostingTest, EachFailurePointEndsTheRowsClosesAndReportsItsError) {
    // Request 1 is the query for what QuickBooks holds; 2 to 4 post the rows.
    const struct {
        const char* name;
        FaultCase fault;
        std::vector<const char*> calls;
        int accepted;
        std::size_t stored;
        bool controlsDisabled;
        bool closeShown;
        bool completed;
    } cases[] = {
        {"open connection", {FaultCall::OpenConnection, 0, FaultPhase::Before, kQBErrNoAccess, "No QuickBooks."},
         {"open", "close"}, 0, 0, false, false, false},
        {"begin session", {FaultCall::BeginSession, 0, FaultPhase::Before, kQBErrAppNotAuthorised, "Not allowed."},
         {"open", "begin", "end", "close"}, 0, 0, true, true, false},
        {"query", {FaultCall::Request, 1, FaultPhase::Before, kQBErrUnexpected, "QuickBooks stopped."},
         {"open", "begin", "name", "request", "end", "close"}, 0, 0, true, true, false},
        {"request before it is carried out",
         {FaultCall::Request, 3, FaultPhase::Before, kQBErrUnexpected, "QuickBooks stopped."},
         {"open", "begin", "name", "request", "request", "request", "request", "end", "close"}, 1, 1, true, true,
         false},
        // A look at the row's date finds the entry whose answer was lost.
        {"request after it is carried out",
         {FaultCall::Request, 3, FaultPhase::After, kQBErrUnexpected, "The answer was lost."},
         {"open", "begin", "name", "request", "request", "request", "request", "end", "close"}, 2, 2, true, true,
         false},
        {"end session", {FaultCall::EndSession, 0, FaultPhase::Before, kQBErrUnexpected, "Ending failed."},
         {"open", "begin", "name", "request", "request", "request", "request", "end", "close"}, 3, 3, true, false,
         false},
        {"close connection", {FaultCall::CloseConnection, 0, FaultPhase::Before, 0x80004005, "Closing failed."},
         {"open", "begin", "name", "request", "request", "request", "request", "end", "close"}, 3, 3, true, true,
         true},
    };
    AddCleanPayroll();
    mtPay_.SaveToFile(fnPayroll_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEveryPass();
        // The log file is removed for each case, so LogMessages reads only this case's pass.
        std::filesystem::remove(log_.LogFileName());
        screen_.log.clear();
        manager_.calls.clear();
        reports_.clear();
        sim_.SetFaultPlan({{c.fault.Fault()}, {}});
        PostPayrolltoQB(Posting());

        EXPECT_EQ(manager_.calls, Calls(c.calls));
        std::vector<std::string> lines{c.fault.text};
        // Only some errors have a hint; an empty hint adds no line.
        const std::string_view hint = QBErrorHint(c.fault.hresult, c.fault.text);
        if (!hint.empty()) lines.emplace_back(hint);
        // Every row of the clean payroll is accepted or never sent.
        if (c.accepted < 3) {
            lines.push_back("Rows not sent: " + std::to_string(3 - c.accepted));
            lines.emplace_back(kPostAgainAdvice);
        }
        EXPECT_EQ(reports_, std::vector<std::vector<std::string>>{lines});
        std::vector<std::string> logged{"Records to process : 3", "Records processed : " + std::to_string(c.accepted)};
        logged.insert(logged.end(), lines.begin(), lines.end());
        EXPECT_EQ(LogMessages(), logged);
        EXPECT_EQ(Stored().size(), c.stored);
        const auto shown = [&](const std::string& entry) {
            return std::find(screen_.log.begin(), screen_.log.end(), entry) != screen_.log.end();
        };
        EXPECT_EQ(shown("post controls disabled"), c.controlsDisabled);
        EXPECT_EQ(shown("progress:Close Connection"), c.closeShown);
        EXPECT_EQ(shown("progress:Completed ! ! !"), c.completed);
        EXPECT_EQ(screen_.log.back(), "progress:Complete");
        // The payroll file is kept after every failure, even the close failure where all three
        // rows were accepted.
        EXPECT_TRUE(FileExists(fnPayroll_));
        ExpectIndexesSetBack();
    }
}

TEST_F(PostingTest, SessionManagerThatCouldNotBeCreatedIsReportedLikeAFailedConnection) {
    // The slot's factory throws, so creating the session manager itself fails.
    const TSessionManagerSlot missing(
        []() -> std::unique_ptr<IQBSessionManager> { throw EQBSessionError(0x80040154, "Class not registered"); });
    // The exchange takes its session manager from the failing slot.
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return missing.Get(); };
    AddCleanPayroll();
    PostPayrolltoQB(Posting());
    const std::string hint =
        "Install QuickBooks Desktop on this computer (it brings the request processor this program uses), or the "
        "QBFC13 redistributable of the QuickBooks SDK; keep kvrbridge.exe beside this program for QuickBooks before "
        "2022.";
    const std::vector<std::string> lines{"Class not registered", hint, "Rows not sent: 3",
                                         std::string(kPostAgainAdvice)};
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{lines}));
    std::vector<std::string> logged{"Records to process : 3", "Records processed : 0"};
    logged.insert(logged.end(), lines.begin(), lines.end());
    EXPECT_EQ(LogMessages(), logged);
    // The report is that of a failed connection, with the install hint and all three rows not
    // sent, yet no call reaches the manager.
    EXPECT_TRUE(manager_.calls.empty());
}

TEST_F(PostingTest, ResponseWhoseThirdLineLacksStatusZeroIsRejectedThoughStored) {
    AddPayRows({{101, "REG", kMarch5, 60}, {102, "OT", kMarch6, 60}});
    // Each add's answer is replaced by a document with no status line, while the simulator still
    // stores the entry.
    RewriteAddAnswers([](std::string) { return std::string("<QBXML><QBXMLMsgsRs/></QBXML>"); });
    PostPayrolltoQB(Posting());
    // A missing status zero makes each row rejected, even though QuickBooks holds both.
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {NamedLine("QB Rejected Transaction ", "Williams", "Robert", " Earn REG Date 2018-03-05"),
                             NamedLine("QB Rejected Transaction ", "Davis", "Michael", " Earn OT Date 2018-03-06")}}));
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(PostingTest, ResponseThatCannotBeReadEndsTheRowsWithTheReadersError) {
    AddCleanPayroll();
    // A line already shown is kept, so the test can see that nothing new is shown.
    memParse_ = {"earlier response"};
    // The replaced answer has mismatched tags, so the XML reader fails on the first row.
    RewriteAddAnswers([](std::string) { return std::string("<QBXML></Other>"); });
    PostPayrolltoQB(Posting());
    // The query's answer is not shown, and the first row's does not read.
    EXPECT_EQ(memParse_, XmlLines{"earlier response"});
    // QuickBooks stored the row: the look after the error finds it.
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {"Close tag expected", "Rows not sent: 2", std::string(kPostAgainAdvice)}}));
    // The three requests are the query, the first row's add and the look that finds it.
    EXPECT_EQ(manager_.requests.size(), 3u);
    EXPECT_EQ(manager_.calls.back(), "CloseConnection");
}

TEST_F(PostingTest, MissingCompanyFileOrRowsShowTheirBoxAndDoNothingElse) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* box;
    } cases[] = {
        {"no company file", [this] { ini_.WriteString("SPECIAL", "QBCompany", ""); },
         "Company File not Setup"},
        {"no payroll rows", [] {}, "No Transactions to Send"},
        {"payroll table not open", [this] { mtPay_.Close(); }, "No Transactions to Send"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.log.clear();
        // The company file is put back for each case, because the first case clears it.
        ini_.WriteString("SPECIAL", "QBCompany", company_);
        c.prepare();
        // The box is expected before the pass, so the screen can check that exactly it was shown.
        screen_.ExpectBox(c.box, TMessageKind::Error);
        PostPayrolltoQB(Posting());
        EXPECT_TRUE(screen_.AllBoxesShown());
        // Only the operation and its box are shown: nothing is logged and nothing is connected.
        EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Post Payroll", std::string("box:") + c.box}));
        EXPECT_TRUE(LogMessages().empty());
        EXPECT_TRUE(manager_.calls.empty());
    }
}

TEST_F(PostingTest, PostButtonPostsNothingWhenValidationFails) {
    // Employee 104 fails validation, so the payroll is not posted at all, not even the good row.
    AddPayRows({{104, "REG", kMarch5, 60}, {101, "REG", kMarch5, 60}});
    PostValidatedPayroll(Check(), Posting());
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{{"", "Employee IDs not found:", "104"}}));
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_TRUE(LogMessages().empty());

    // The payroll table is emptied before the clean payroll is added, so the earlier rows are
    // gone.
    CreatePayrollTable(mtPay_, 0);
    AddCleanPayroll();
    reports_.clear();
    PostValidatedPayroll(Check(), Posting());
    EXPECT_TRUE(reports_.empty());
    // Once validation passes, all three rows of the clean payroll reach QuickBooks.
    EXPECT_EQ(Stored().size(), 3u);
}

}  // namespace
}  // namespace kvr::test
