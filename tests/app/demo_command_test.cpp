// kvrtool demo: the program folder it makes, which the program starts from
// at once, and the folders and arguments it refuses.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/activity_log.h"
#include "support/datetime.h"
#include "tables/memtable.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Path of the kvrtool binary, fixed at build time.
const std::string kTool = KVRTOOL_PATH;

// Single-quotes text for /bin/sh; this holds only for text without a single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(DemoCommand, MakesAFolderTheProgramStartsFromAtOnce) {
    TempDir dir;
    const std::string folder = dir.File("demo");
    const ProcessResult made = RunProcess(kTool + " demo " + Quoted(folder));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // A successful demo prints nothing on either stream.
    EXPECT_EQ(made.out + made.err, "");
    const std::string company = folder + "/Korvex Demo.qbw";
    // The configuration is a [SPECIAL] section whose QBCompany key holds the company's full path,
    // with CRLF line ends.
    EXPECT_EQ(TempDir::Read(folder + "/KVRTime.cfg"), "[SPECIAL]\r\nQBCompany=" + company + "\r\n");

    // Reads kxEmp.bin back in CSV form through the same table class, then checks its field names,
    // its two indexes and 24 records.
    TMemTable korvex("kx");
    korvex.DefaultFormat = TableFormat::Csv;
    korvex.LoadFromFile(folder + "/kxEmp.bin");
    std::vector<std::string> fields;
    for (int i = 0; i < korvex.FieldCount(); ++i) fields.push_back(korvex.Fields(i).FieldName());
    EXPECT_EQ(fields, (std::vector<std::string>{"Id", "Last Name", "First Name", "Hire Date", "ListId", "Dept"}));
    ASSERT_EQ(korvex.IndexDefs.Count(), 2);
    EXPECT_EQ(korvex.IndexDefs[0].Name + "=" + korvex.IndexDefs[0].Fields, "EmpIDX=Last Name;First Name;Hire Date");
    EXPECT_EQ(korvex.IndexDefs[1].Name + "=" + korvex.IndexDefs[1].Fields, "EmpIDX2=Id");
    // Only the Id index is checked for uniqueness.
    EXPECT_EQ(korvex.IndexDefs[1].Options, ixUnique);
    EXPECT_EQ(korvex.RecordCount(), 24);

    // One week, Monday to Friday, ending before today.
    TMemTable payroll("pay");
    payroll.DefaultFormat = TableFormat::Csv;
    payroll.LoadFromFile(folder + "/qbData.bin");
    EXPECT_EQ(payroll.RecordCount(), 123);
    // Start values lie far outside any date the demo writes, so the first record sets both the
    // minimum and the maximum.
    TDateTime first = 1e9, last = -1e9;
    for (payroll.First(); !payroll.Eof(); payroll.Next()) {
        first = std::min(first, payroll.FieldByName("Date").AsDateTime());
        last = std::max(last, payroll.FieldByName("Date").AsDateTime());
    }
    const DateTimeParts now = LocalTimeNow();
    const TDateTime today = EncodeDate(now.year, now.month, now.day);
    // Four days between the first and last dates make one Monday-to-Friday week.
    EXPECT_EQ(last - first, 4);
    // The test takes day 2 as that Monday, so a first date that is 2 more than a multiple of 7 is
    // a Monday too. For example, day 9 gives 9 - 2 = 7.
    EXPECT_EQ(static_cast<long long>(first - 2) % 7, 0) << FormatDate(first);  // 1 January 1900 was a Monday
    // The week must end between 3 and 9 days before today, whichever weekday the test runs on.
    EXPECT_GT(today - last, 2);
    EXPECT_LT(today - last, 10);

    // Start-up imports the company's employees and reads both Korvex files.
    const ProcessResult started = RunProcess(kTool + " app " + Quoted(folder) + " show-state");
    EXPECT_EQ(started.exitCode, 0) << started.out << started.err;
    EXPECT_EQ(started.out,
              "caption: Payroll Transfer for QUICK BOOKS [Korvex Demo.qbw] ver 2.0  (Rev 5)\n"
              "tab: Payroll\n"
              "panel0: Operation:Load QB Employee List\n"
              "panel1: Complete\n"
              "panel2: \n"
              "enabled Synchronize: no\n"
              "enabled Validate Payroll: yes\n"
              "enabled Post Payroll to QB: yes\n"
              "enabled Link: no\n"
              "enabled Auto Link: no\n"
              "enabled Unlink: no\n"
              "enabled Validate: yes\n"
              "enabled Post: yes\n"
              "lbCount1: 23 Employees\n"
              "lbCount2: 24 Employees\n");
}

// A folder the shell names in UTF-8 and a configuration that names the
// company in its own code page: each path is converted once on its way to
// the file system and to QuickBooks.
TEST(DemoCommand, AccentedPathsReachTheFilesAndQuickBooks) {
    TempDir dir;
    // The same folder name in two encodings: the UTF-8 bytes the shell passes, and the single-byte
    // code-page bytes that the configuration must hold.
    const std::string folder = dir.File("Soci\xc3\xa9t\xc3\xa9");  // UTF-8, as the shell passes it
    const std::string folderInCodePage = dir.File("Soci\xe9t\xe9");
    ASSERT_EQ(RunProcess(kTool + " demo " + Quoted(folder)).exitCode, 0);
    // The configuration written by demo names the company in code-page bytes and not in UTF-8.
    EXPECT_EQ(TempDir::Read(folder + "/KVRTime.cfg"),
              "[SPECIAL]\r\nQBCompany=" + folderInCodePage + "/Korvex Demo.qbw\r\n");
    const ProcessResult started = RunProcess(kTool + " app " + Quoted(folder) + " show-state");
    EXPECT_EQ(started.exitCode, 0) << started.out << started.err;
    EXPECT_NE(started.out.find("\nlbCount1: 23 Employees\n"), std::string::npos) << started.out;

    // Renames the company to an accented name and rewrites the configuration to match. Removing
    // qbEmp.bin means the 23 employees counted after this must come from the renamed file.
    std::filesystem::rename(folder + "/Korvex Demo.qbw", folder + "/Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale.qbw");
    std::filesystem::remove(folder + "/qbEmp.bin");
    dir.Write("Soci\xc3\xa9t\xc3\xa9/KVRTime.cfg",
              "[SPECIAL]\r\nQBCompany=" + folderInCodePage + "/Soci\xe9t\xe9 G\xe9n\xe9rale.qbw\r\n");
    const ProcessResult renamed = RunProcess(kTool + " app " + Quoted(folder) + " show-state");
    EXPECT_EQ(renamed.exitCode, 0) << renamed.out << renamed.err;
    // The caption shows the file name in code-page bytes, as the configuration gave it.
    EXPECT_TRUE(renamed.out.starts_with(
        "caption: Payroll Transfer for QUICK BOOKS [Soci\xe9t\xe9 G\xe9n\xe9rale.qbw] ver 2.0  (Rev 5)\n"))
        << renamed.out;
    EXPECT_NE(renamed.out.find("\nlbCount1: 23 Employees\n"), std::string::npos) << renamed.out;
}

// A larger company: the made-up employees are known alike on both sides, so
// Auto Link leaves only the demo's own two, and the payroll has the rows asked.
TEST(DemoCommand, MakesALargerCompanyOfTheSizeAsked) {
    TempDir dir;
    const std::string folder = dir.File("large");
    const ProcessResult made = RunProcess(kTool + " demo " + Quoted(folder) + " --employees 60 --rows 500");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    TMemTable payroll("pay");
    payroll.DefaultFormat = TableFormat::Csv;
    payroll.LoadFromFile(folder + "/qbData.bin");
    // The payroll file holds exactly the 500 rows asked for.
    EXPECT_EQ(payroll.RecordCount(), 500);
    const ProcessResult linked =
        RunProcess(kTool + " app " + Quoted(folder) + " show-state auto-link show-unlinked on show-state");
    EXPECT_EQ(linked.exitCode, 0) << linked.out << linked.err;
    // Before linking, the counts read 59 and 60.
    EXPECT_NE(linked.out.find("\nlbCount1: 59 Employees\nlbCount2: 60 Employees\n"), std::string::npos) << linked.out;
    // After Auto Link with the filter on, only 2 remain on the first count while the second still
    // counts 60.
    EXPECT_NE(linked.out.find("\nlbCount1: 2 Employees\nlbCount2: 60 Employees\n"), std::string::npos) << linked.out;
}

TEST(DemoCommand, RefusesWrongArgumentsAndFoldersItCannotUse) {
    TempDir dir;
    const std::string used = dir.File("used");
    std::filesystem::create_directory(used);
    dir.Write("used/keep.txt", "mine");
    const std::string file = dir.Write("file", "");
    // Each case gives the arguments, the exit code and the start of standard error: 2 with the
    // usage for bad arguments, 1 with a sentence for a folder that cannot be used.
    const struct {
        std::string args;
        int exitCode;
        std::string errStart;
    } cases[] = {
        {"", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " " + Quoted(dir.File("b")), 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {"--force " + Quoted(dir.File("a")), 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --employees 23", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --employees 100001", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --rows 0", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --rows -5", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --rows", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(dir.File("a")) + " --size 5", 2, "usage: kvrtool demo DIR [--employees N] [--rows N]\n"},
        {Quoted(used), 1,
         "The folder \"" + used + "\" is not empty; the demo needs a new or empty folder.\n"},
        {Quoted(file), 1, "\"" + file + "\" is not a folder.\n"},
        {Quoted(file + "/sub"), 1, "Cannot create the folder \"" + file + "/sub\". "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult result = RunProcess(kTool + " demo " + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The refused folder is untouched: keep.txt keeps its text and is still the only entry.
    EXPECT_EQ(TempDir::Read(used + "/keep.txt"), "mine");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(used), std::filesystem::directory_iterator()), 1);

    // An empty folder is as good as a new one.
    const std::string empty = dir.File("empty");
    std::filesystem::create_directory(empty);
    // An existing empty folder is accepted and filled, just like a new one.
    const ProcessResult made = RunProcess(kTool + " demo " + Quoted(empty));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(empty + "/qbData.bin"));
}

}  // namespace
}  // namespace kvr::test
