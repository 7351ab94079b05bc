// kvrtool company: creating, listing, requests through the session manager
// and the stored fault plan, as the acceptance checks use them.
#include <string>

#include <gtest/gtest.h>

#include "memory_limit.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Path of the kvrtool binary, fixed at build time through the KVRTOOL_PATH macro; every test runs
// the tool as a child process through the shell.
const std::string kTool = KVRTOOL_PATH;

// Fixture for the company subcommand; gtest makes a new fixture object for each test, so each test
// gets its own TempDir and its own company files.
class CompanyCommand : public testing::Test {
protected:
    // Appends the arguments verbatim to a shell command line and feeds input on standard input, so
    // callers must quote paths themselves.
    ProcessResult Run(const std::string& arguments, const std::string& input = {}) {
        return RunProcess(kTool + " company " + arguments, input);
    }
    // Single-quotes a path for /bin/sh; the quoting holds only for paths that contain no single
    // quote of their own.
    std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    // Creates demo.qbw with --demo and returns its unquoted path. Extra flags must begin with a
    // space, as in " --edition CA". A failed create is only an EXPECT, so the test goes on and its
    // later checks fail too. A second call in the same test would meet an existing file.
    std::string Demo(const std::string& extra = {}) {
        const std::string path = dir_.File("demo.qbw");
        const ProcessResult created = Run("create " + Quoted(path) + " --demo" + extra);
        EXPECT_EQ(created.exitCode, 0) << created.err;
        return path;
    }

    // Wraps message bodies in a whole request document with CRLF line ends and stopOnError. The
    // version text goes into the DOCTYPE, and the Canadian case below changes only that part.
    static std::string Request(std::string_view body, std::string_view version = "QBD 9.0") {
        return "<?xml version=\"1.0\" ?>\r\n<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML " + std::string(version) +
               "//EN' 'http://developer.intuit.com'>\r\n<QBXML>\r\n<QBXMLMsgsRq onError=\"stopOnError\">\r\n" +
               std::string(body) + "\r\n</QBXMLMsgsRq>\r\n</QBXML>\r\n";
    }

    // Holds every file a test makes, such as demo.qbw and the not-a-company file.
    TempDir dir_;
};

// Line count as the Lines helper splits the text; listings have one heading line, so 1 means no
// data rows.
int LineCount(const std::string& text) { return static_cast<int>(Lines(text).size()); }

// Every argument list is malformed: a word missing or extra, an unknown verb, edition or phase, a
// repeated --demo, or a code written without 0x. Each must exit with 2 and print the company usage
// first on standard error.
TEST_F(CompanyCommand, WrongArgumentsExitWithUsage) {
    const std::string file = Quoted(dir_.File("c.qbw"));
    for (const std::string& args :
         {std::string(), std::string("create"), "frobnicate " + file, "create " + file + " --edition UK",
          "create " + file + " --edition", "create " + file + " --demo --demo", "list " + file,
          "list " + file + " customers", std::string("request"), "request " + file + " extra", "fault " + file,
          "fault " + file + " request 1 sideways 0x80040402", "fault " + file + " begin-session 80040402",
          "fault " + file + " entry x 3180", "fault " + file + " clear now"}) {
        SCOPED_TRACE(args);
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        // rfind starting at position 0 can only match at offset 0, which makes this a prefix test
        // on the first line of standard error.
        EXPECT_EQ(FirstLine(result.err).rfind("usage: kvrtool company", 0), 0u) << result.err;
    }
}

TEST_F(CompanyCommand, DemoCompanyListsItsEmployeesAndWageItems) {
    const std::string file = Quoted(Demo());
    const ProcessResult employees = Run("list " + file + " employees");
    ASSERT_EQ(employees.exitCode, 0) << employees.err;
    EXPECT_EQ(FirstLine(employees.out),
              "ListID\tName\tIsActive\tFirstName\tMiddleName\tLastName\tAddr1\tHiredDate\tTimeCreated\tTimeModified\t"
              "EditSequence");
    // 26 lines: the heading plus 25 employee rows.
    EXPECT_EQ(LineCount(employees.out), 26);
    // The empty MiddleName gives two adjacent tabs, and the apostrophe must come through unescaped
    // in both Name and LastName.
    EXPECT_NE(employees.out.find("\tMary O'Brien\ttrue\tMary\t\tO'Brien\t"), std::string::npos);
    // A name that starts with a non-ASCII letter, written as UTF-8 bytes and framed by tabs so
    // that only a whole field matches.
    EXPECT_NE(employees.out.find("\t\xc5\x81ukasz\t"), std::string::npos);

    const ProcessResult wages = Run("list " + file + " wage-items");
    ASSERT_EQ(wages.exitCode, 0) << wages.err;
    EXPECT_EQ(FirstLine(wages.out), "ListID\tName\tIsActive\tWageType\tTimeCreated\tTimeModified\tEditSequence");
    // The heading plus six wage items.
    EXPECT_EQ(LineCount(wages.out), 7);

    const ProcessResult time = Run("list " + file + " time");
    EXPECT_EQ(time.exitCode, 0);
    // Only the heading, because a new demo company holds no time entries.
    EXPECT_EQ(LineCount(time.out), 1);
}

TEST_F(CompanyCommand, RequestPrintsTheResponseAndStoresTheEntry) {
    const std::string path = Demo();
    const ProcessResult employees = Run("list " + Quoted(path) + " employees");
    // The ListID is the first column, so the text from the previous newline up to the tab before
    // the name is the ID. If rfind found no newline, npos + 1 would wrap to 0, which is the start
    // of the text.
    const std::size_t row = employees.out.find("\tJohn Smith\t");
    const std::size_t start = employees.out.rfind('\n', row) + 1;
    const std::string listID = employees.out.substr(start, row - start);
    const ProcessResult wages = Run("list " + Quoted(path) + " wage-items");
    const std::size_t wageRow = wages.out.find("\tRegular Pay\t");
    const std::size_t wageStart = wages.out.rfind('\n', wageRow) + 1;
    const std::string wageID = wages.out.substr(wageStart, wageRow - wageStart);

    // An 8h30m Regular Pay entry for John Smith. The ListIDs are spliced in from the listings
    // above instead of being written out.
    const std::string add = "<TimeTrackingAddRq requestID=\"1\">\r\n<TimeTrackingAdd>\r\n<TxnDate>2018-03-05</TxnDate>\r\n"
                            "<EntityRef>\r\n<ListID>" + listID + "</ListID>\r\n</EntityRef>\r\n<Duration>PT8H30M</Duration>\r\n"
                            "<PayrollItemWageRef>\r\n<ListID>" + wageID + "</ListID>\r\n</PayrollItemWageRef>\r\n"
                            "<BillableStatus>NotBillable</BillableStatus>\r\n</TimeTrackingAdd>\r\n</TimeTrackingAddRq>";
    // The request document goes to standard input, and the response is printed on standard output.
    const ProcessResult response = Run("request " + Quoted(path), Request(add));
    ASSERT_EQ(response.exitCode, 0) << response.err;
    EXPECT_NE(response.out.find("<TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" "
                                "statusMessage=\"Status OK\">"),
              std::string::npos)
        << response.out;
    const ProcessResult time = Run("list " + Quoted(path) + " time");
    // The new entry adds one line to the heading.
    EXPECT_EQ(LineCount(time.out), 2);
    // The duration comes back as PT8H30M0S, not as sent, and each reference is listed as its
    // ListID followed by its name.
    EXPECT_NE(time.out.find("\t2018-03-05\t" + listID + "\tJohn Smith\tPT8H30M0S\t" + wageID + "\tRegular Pay\tNotBillable\t"),
              std::string::npos)
        << time.out;
}

TEST_F(CompanyCommand, FailuresPrintQuickBooksTextAndExitWithOne) {
    // A Canadian company, so that a request claiming the plain QBD 9.0 version is refused.
    const std::string path = Demo(" --edition CA");
    const std::string query = "<EmployeeQueryRq requestID=\"1\"/>";
    // Each case gives the file, the standard input and the exact standard error text. Every case
    // must exit with 1 and print nothing on standard output.
    const struct {
        const char* name;
        std::string file, input, error;
    } cases[] = {
        {"not a company file", dir_.Write("x.qbw", "text"), Request(query), "Could not start QuickBooks.\n"},
        {"malformed request", path, "<QBXML>", "QuickBooks found an error when parsing the provided XML text stream.\n"},
        {"US version on a Canadian company", path, Request(query),
         "The version of QBXML that was requested is not supported or is unknown.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = Run("request " + Quoted(c.file), c.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // The same query under the CA version succeeds, which shows that the third case failed on the
    // version and not on the query or the file.
    EXPECT_EQ(Run("request " + Quoted(path), Request(query, "QBD CA9.0")).exitCode, 0);
}

// A request larger than the memory limit cannot be read whole.
TEST_F(CompanyCommand, RunningOutOfMemoryExitsWithOneAndSaysSo) {
    // Under AddressSanitizer a limited child could not start at all, so the test is skipped there.
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
    const std::string path = Demo();
    // 1 << 30 bytes is 1 GiB, four times the 256 MiB limit, yet the sparse file takes almost no
    // disk space.
    const std::string huge = WriteSparseFile(dir_, "huge.xml", std::uintmax_t{1} << 30);
    // The redirection sits inside the limited subshell, so only kvrtool, and not the test, runs
    // under ulimit -v.
    const ProcessResult result =
        RunProcess(WithMemoryLimit(kModestMemoryMiB, kTool + " company request " + Quoted(path) + " <" + Quoted(huge)));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Out of memory\n");
}

TEST_F(CompanyCommand, RequestThatCannotBeReadExitsWithOne) {
    const std::string path = Demo();
    // The shell can open a directory for standard input, but reading from it fails. The tool
    // appends the system's reason to its own sentence.
    const ProcessResult result =
        RunProcess("( " + kTool + " company request " + Quoted(path) + " <" + Quoted(dir_.Path().string()) + " )");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot read standard input. Is a directory\n");
}

TEST_F(CompanyCommand, OutputThatCannotBeWrittenExitsWithOne) {
    const std::string file = Quoted(Demo());
    for (const std::string& args : {"list " + file + " employees", "fault " + file + " show"}) {
        SCOPED_TRACE(args);
        // Every write to /dev/full fails with "No space left on device", so the failed write must
        // be caught and reported for both a listing and fault show.
        const ProcessResult result = RunProcess("( " + kTool + " company " + args + " >/dev/full )");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Cannot write to standard output. No space left on device\n");
    }
}

TEST_F(CompanyCommand, CreateRefusesAnExistingFile) {
    const std::string path = Demo();
    const ProcessResult again = Run("create " + Quoted(path));
    EXPECT_EQ(again.exitCode, 1);
    // The message carries the raw path in double quotes and does not use the shell quoting.
    EXPECT_EQ(again.err, "Cannot create company file \"" + path + "\". It already exists.\n");
}

TEST_F(CompanyCommand, StoredFaultPlanFailsTheProgramsCalls) {
    const std::string file = Quoted(Demo());
    const std::string query = Request("<EmployeeQueryRq requestID=\"1\"/>");
    // Three stored faults: a begin-session call failure, a failure after request 1 with its own
    // text, and a refusal of entry 2 with status 3180.
    ASSERT_EQ(Run("fault " + file + " begin-session 0x80040418").exitCode, 0);
    ASSERT_EQ(Run("fault " + file + " request 1 after 0x80040402 'The answer was lost.'").exitCode, 0);
    ASSERT_EQ(Run("fault " + file + " entry 2 3180").exitCode, 0);
    const ProcessResult shown = Run("fault " + file + " show");
    // show prints the faults in the order they were added. begin-session defaults to ordinal 0 and
    // phase before, and a refusal has no phase.
    EXPECT_EQ(shown.out,
              "Kind\tCall\tOrdinal\tPhase\tCode\tText\n"
              "call\tbegin-session\t0\tbefore\t0x80040418\t\n"
              "call\trequest\t1\tafter\t0x80040402\tThe answer was lost.\n"
              "refusal\tentry\t2\t\t3180\t\n");

    // The plan lives in the company file, so it applies to this later, separate run. The
    // begin-session fault strikes first, and its code's message is what gets printed.
    ProcessResult result = Run("request " + file, query);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "This application has not accessed this QuickBooks company data file before.\n");

    ASSERT_EQ(Run("fault " + file + " clear").exitCode, 0);
    // With only the request fault stored, the given text replaces the code's own message on
    // standard error.
    ASSERT_EQ(Run("fault " + file + " request 1 after 0x80040402 'The answer was lost.'").exitCode, 0);
    result = Run("request " + file, query);
    EXPECT_EQ(result.err, "The answer was lost.\n");

    ASSERT_EQ(Run("fault " + file + " clear").exitCode, 0);
    // After clear, only the heading remains, and the same query succeeds again.
    EXPECT_EQ(Run("fault " + file + " show").out, "Kind\tCall\tOrdinal\tPhase\tCode\tText\n");
    EXPECT_EQ(Run("request " + file, query).exitCode, 0);
}

}  // namespace
}  // namespace kvr::test
