// kvrtool app: whole runs of the program over a temporary program folder and
// a simulated company, as an operator's commands drive it; what is printed,
// the exit status, and what the run leaves in the folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/sim/company_file.h"
#include "support/datetime.h"
#include "tables/memtable.h"
#include "tables/schemas.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Each test drives the tool as a child process through RunProcess, running "kvrtool app DIR" over
// the fixture's TempDir, so every App call in one test sees the caches, KVRTime.cfg and
// KorvexQB.log that earlier calls left behind. Companies come from "kvrtool company create" or
// "kvrtool demo", and some caches are written directly with TMemTable before the app starts. The
// app prints each grid as one JSON line, and the free helpers pick rows and cells out of it by
// plain text search, not by parsing. A company must exist before "open-company" names it, and
// ListIDs come from "company list" runs against that same file.
const std::string kTool = KVRTOOL_PATH;

// The prompt reload-employees prints; the chosen answer follows it as " -> Yes" or " -> No", and
// the expected outputs below are built from it.
const std::string kReloadQuestion =
    "[confirm] Are you sure you want to reload ALL QB employees. ALL manual links will be lost. Continue?";

// Single quotes keep a value with spaces, such as a path ending in "Korvex Demo.qbw" or the
// set-time text " 7 : 30 ", as one argument on the tool's command line.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes after the end of each match, so overlapping matches are not counted:
    // "aaaa" with "aa" gives 2, not 3.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The lines of text that start with prefix, each without its line feed.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line without a line feed is still taken, while the empty text after a final "\n" is
    // not, so "a\nb\n" gives "a" and "b". An empty prefix yields every line, and a "\r" before the
    // line feed stays in the line.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.starts_with(prefix)) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string LineStartingWith(const std::string& text, const std::string& prefix) {
    const std::vector<std::string> lines = LinesStartingWith(text, prefix);
    // Returns an empty text when no line matches, so a comparison with an expected line fails with
    // a readable value rather than an index error.
    return lines.empty() ? std::string() : lines.front();
}

// Every row object of a shown table begins with its "status" key, so counting that key counts
// rows; a table with no rows gives 0.
int JsonRows(const std::string& json) { return Count(json, "{\"status\":"); }

// A shown table as table dump shows it: without the rows' (empty) yellow cells.
std::string WithoutYellow(std::string json) {
    const std::string none = ",\"yellow\":[]";
    // After an erase the search restarts at the same position, because the next occurrence may now
    // begin exactly there.
    for (std::size_t at = json.find(none); at != std::string::npos; at = json.find(none, at)) {
        json.erase(at, none.size());
    }
    return json;
}

// The row of a shown table whose first value is firstValue, from its "[" to its "]".
std::string JsonRow(const std::string& json, const std::string& firstValue) {
    // Matches only a first value written as a quoted string, so a row keyed by a number, such as a
    // payroll Id, is not found this way. The text returned runs from the "[" of the values to the
    // first "]" after it.
    const std::size_t start = json.find("\"values\":[\"" + firstValue + "\"");
    if (start == std::string::npos) return {};
    const std::size_t open = json.find('[', start);
    return json.substr(open, json.find(']', open) - open + 1);
}

// The first value of the first row, as a text.
std::string FirstRowKey(const std::string& json) {
    const std::string marker = "\"values\":[\"";
    const std::size_t start = json.find(marker);
    if (start == std::string::npos) return {};
    const std::size_t from = start + marker.size();
    // The value ends at the next double quote, so for "values":["E-1",... the result is E-1.
    return json.substr(from, json.find('"', from) - from);
}

// The rows of a shown table, each from its "{" to its "}".
std::vector<std::string> ShownRows(const std::string& json) {
    std::vector<std::string> rows;
    const std::string marker = "{\"status\":";
    // A row ends one character before the next marker, which drops the "," between rows. The last
    // row ends where the final "]}" closes the rows array. Either way each row ends with its own
    // "}", which is why kPlainRow and kYellowEmployeeRow include it.
    for (std::size_t at = json.find(marker); at != std::string::npos;) {
        const std::size_t next = json.find(marker, at + marker.size());
        const std::size_t end = next == std::string::npos ? json.rfind("]}") : next - 1;
        rows.push_back(json.substr(at, end - at));
        at = next;
    }
    return rows;
}

// The shown payroll rows of one employee, in the grid's order.
std::vector<std::string> PayrollRowsOf(const std::string& json, int id) {
    std::vector<std::string> rows;
    for (const std::string& row : ShownRows(json)) {
        // The comma after the id keeps id 100 from matching the rows of 1001; payroll Ids are
        // shown unquoted.
        if (row.find("\"values\":[" + std::to_string(id) + ",") != std::string::npos) rows.push_back(row);
    }
    return rows;
}

// What a row of the QuickBooks employee grid ends with when every cell of it
// is yellow, or none.
const std::string kYellowEmployeeRow =
    ",\"yellow\":[\"LastName\",\"FirstName\",\"HiredDate\",\"Addr1\",\"IsActive\",\"ID\",\"ListId\"]}";
// The ending of a row with no yellow cell, including the row's closing "}" that ShownRows keeps.
const std::string kPlainRow = ",\"yellow\":[]}";

// The first field of the line of a company listing (tab-separated, heading
// first) whose second field is name: the ListID of that employee or wage item.
std::string ListIdNamed(const std::string& listing, const std::string& name) {
    for (const std::string& line : LinesStartingWith(listing, "")) {
        const std::size_t tab = line.find('\t');
        // Comparing name together with the tab that follows it keeps "Karen Robinson" from
        // matching a longer name that starts the same way. An empty text is returned when no line
        // carries the name.
        if (tab != std::string::npos && line.compare(tab + 1, name.size() + 1, name + "\t") == 0) {
            return line.substr(0, tab);
        }
    }
    return {};
}

// Each test gets a fresh folder in dir_, and every run within that test works on it.
class AppCommand : public testing::Test {
protected:
    ProcessResult App(const std::string& arguments) {
        // arguments is pasted in as it stands, so callers quote each value that holds spaces
        // themselves.
        return RunProcess(kTool + " app " + Quoted(dir_.Path().string()) + " " + arguments);
    }
    // The simulator's demo company in the edition a configuration without
    // "QBEdition" asks for.
    std::string Company(const std::string& edition = "CA") {
        const std::string path = dir_.File("Korvex Demo.qbw");
        const ProcessResult created =
            RunProcess(kTool + " company create " + Quoted(path) + " --demo --edition " + edition);
        // EXPECT rather than ASSERT: a failed creation is reported, and the path is still
        // returned, so the test goes on and fails at its later checks.
        EXPECT_EQ(created.exitCode, 0) << created.err;
        return path;
    }
    std::string Imported() {
        const std::string company = Company();
        // A single run opens the company and fills the employee and wage type caches. Without
        // --status a run that succeeds prints nothing, which the next check relies on.
        const ProcessResult imported =
            App("open-company " + Quoted(company) + " load-employees load-wage-types");
        EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
        EXPECT_EQ(imported.out, "");
        return company;
    }
    void WriteEmployeeCache() const {
        // Writes the QuickBooks employee cache qbEmp.bin in binary with one employee. Its ID 41
        // equals the Id of the time-system employee that WriteKorvexEmployees writes, so the two
        // start out linked.
        TMemTable employees("mtQBEmp");
        employees.DefaultFormat = TableFormat::Binary;
        CreateQBEmployeeTable(employees);
        employees.Append();
        employees.FieldByName("ListID").SetAsString("E-1");
        employees.FieldByName("LastName").SetAsString("Keeper");
        employees.FieldByName("ID").SetAsInteger(41);
        employees.Post();
        employees.SaveToFile(dir_.File("qbEmp.bin"));
    }
    void WriteKorvexEmployees() const {
        TMemTable employees("mtKXEmp");
        // The time-system list goes into kxEmp.bin as CSV despite the ".bin" name, the format the
        // app reads that list in.
        employees.DefaultFormat = TableFormat::Csv;
        CreateTimeSystemEmployeeTable(employees);
        employees.Append();
        employees.FieldByName("Id").SetAsInteger(41);
        employees.FieldByName("Last Name").SetAsString("Keeper");
        employees.Post();
        employees.SaveToFile(dir_.File("kxEmp.bin"));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

    // The test's folder made by kvrtool demo; its company file.
    std::string Demo() {
        // The folder that kvrtool demo makes holds the company, the time-system list kxEmp.bin and
        // the payroll qbData.bin, which later tests open directly.
        const ProcessResult made = RunProcess(kTool + " demo " + Quoted(dir_.Path().string()));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return dir_.File("Korvex Demo.qbw");
    }
    std::string EmployeeListId(const std::string& company, const std::string& name) {
        // Each lookup starts its own "company list" process, and yields an empty text when the
        // name is not listed.
        return ListIdNamed(RunProcess(kTool + " company list " + Quoted(company) + " employees").out, name);
    }
    std::string WageListId(const std::string& company, const std::string& name) {
        return ListIdNamed(RunProcess(kTool + " company list " + Quoted(company) + " wage-items").out, name);
    }

    TempDir dir_;
};

TEST_F(AppCommand, FirstRunShowsTheStartingStateAndLogsTheEnd) {
    // The folder starts empty, with no configuration, so the caption names no company and every
    // action button is disabled.
    const ProcessResult result = App("show-state");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "caption: Payroll Transfer for QUICK BOOKS [] ver 2.0  (Rev 5)\n"
              "tab: Employees\n"
              "panel0: \n"
              "panel1: \n"
              "panel2: \n"
              "enabled Synchronize: no\n"
              "enabled Validate Payroll: no\n"
              "enabled Post Payroll to QB: no\n"
              "enabled Link: no\n"
              "enabled Auto Link: no\n"
              "enabled Unlink: no\n"
              "enabled Validate: no\n"
              "enabled Post: no\n"
              "lbCount1: 0 Employees\n"
              "lbCount2: \n");
    EXPECT_EQ(result.err, "");
    const std::string log = TempDir::Read(dir_.File("KorvexQB.log"));
    // A single CRLF means the log holds exactly one line, and the next check shows it is the
    // closing entry.
    EXPECT_EQ(Count(log, "\r\n"), 1) << log;
    EXPECT_TRUE(log.ends_with(" ******Program Closed*****\r\n")) << log;
}

TEST_F(AppCommand, ImportsFillTheTablesAndTheNextRunRestoresThem) {
    const std::string company = Company();
    const ProcessResult first = App("open-company " + Quoted(company) +
                                    " load-employees load-wage-types show-state show employees show-sandbox");
    // ASSERT because every later check reads this output.
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(LineStartingWith(first.out, "caption: "),
              "caption: Payroll Transfer for QUICK BOOKS [Korvex Demo.qbw] ver 2.0  (Rev 5)");
    EXPECT_EQ(LineStartingWith(first.out, "tab: "), "tab: Wage Types");
    EXPECT_EQ(LineStartingWith(first.out, "panel0: "), "panel0: Operation:Load Wage Types");
    EXPECT_EQ(LineStartingWith(first.out, "panel1: "), "panel1: Complete");
    // The first JSON line is the employee grid, since "show employees" comes before "show-sandbox"
    // in the command list.
    const std::string employees = LineStartingWith(first.out, "{\"fields\":");
    const int employeeRows = JsonRows(employees);
    EXPECT_GT(employeeRows, 20);
    EXPECT_EQ(LineStartingWith(first.out, "lbCount1: "), "lbCount1: " + std::to_string(employeeRows) + " Employees");
    // The sandbox holds the last request, "--", and the last response.
    EXPECT_EQ(LinesStartingWith(first.out, "--"), std::vector<std::string>{"--"});
    EXPECT_NE(first.out.find("<PayrollItemWageQueryRq requestID=\"1\">\n"), std::string::npos);
    EXPECT_NE(first.out.find("--\n<QBXML>\n  <QBXMLMsgsRs>\n    <PayrollItemWageQueryRs"), std::string::npos);
    // The configuration records the opened company, which lets the second run restore its state
    // without open-company.
    EXPECT_NE(TempDir::Read(dir_.File("KVRTime.cfg")).find("QBCompany=" + company), std::string::npos);

    const ProcessResult second = App("show-state show wage-types show employees");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(LineStartingWith(second.out, "tab: "), "tab: Employees");
    EXPECT_EQ(LineStartingWith(second.out, "lbCount1: "), "lbCount1: " + std::to_string(employeeRows) + " Employees");
    // Tables appear in command order: tables[0] is the wage types and tables[1] is the employees.
    const std::vector<std::string> tables = LinesStartingWith(second.out, "{\"fields\":");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(JsonRows(tables[1]), employeeRows);
    const ProcessResult dump = RunProcess(kTool + " table dump --from binary " + Quoted(dir_.File("qbEarnCodes.bin")));
    // The shown wage grid must equal the binary cache as table dump prints it, once the empty
    // yellow arrays are removed; the dump's output ends in a line feed that the picked line lacks.
    EXPECT_EQ(WithoutYellow(tables[0]) + "\n", dump.out);
    EXPECT_GT(JsonRows(tables[0]), 3);
}

TEST_F(AppCommand, EditedEarnCodeIsKeptInTheCache) {
    Imported();
    // The first column of the wage type grid is the ListID, so the first row's key can be used as
    // a valid ListID.
    const std::string listId = FirstRowKey(App("show wage-types").out);
    ASSERT_FALSE(listId.empty());

    // An unknown ListID is told and the run goes on with the next command.
    const ProcessResult edited = App("set-eid NO-SUCH-ID 9 set-eid " + listId + " K77 show wage-types");
    // The failed set-eid makes the run end with status 1, yet the set-eid after it still runs and
    // takes effect.
    EXPECT_EQ(edited.exitCode, 1);
    EXPECT_EQ(edited.err, "set-eid: no wage type has the ListID \"NO-SUCH-ID\"\n");
    EXPECT_TRUE(JsonRow(edited.out, listId).ends_with(",\"K77\"]")) << edited.out;
    // No cell holds "9", so the refused command changed nothing.
    EXPECT_EQ(Count(edited.out, "\"9\""), 0);

    const ProcessResult next = App("show wage-types");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    // A fresh run with no edit shows the same row, so set-eid wrote K77 to the cache.
    EXPECT_EQ(JsonRow(next.out, listId), JsonRow(edited.out, listId));
}

// Start-up leaves "Link" disabled although the time-system list loaded, until
// the current employee row moves; drawing the grid must not move it.
TEST_F(AppCommand, ShowingATableMovesNoCurrentRow) {
    // The QuickBooks employee 41 and the time-system employee 41 are written as a linked pair
    // before the app starts.
    WriteEmployeeCache();
    WriteKorvexEmployees();
    const ProcessResult result = App("show-state show employees show-state");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> link = LinesStartingWith(result.out, "enabled Link: ");
    // Both show-state calls, before and after the grid is drawn, report Link as disabled.
    EXPECT_EQ(link, (std::vector<std::string>{"enabled Link: no", "enabled Link: no"}));
    // Unlink is enabled because the current QuickBooks row is already linked.
    EXPECT_EQ(LinesStartingWith(result.out, "enabled Unlink: ").back(), "enabled Unlink: yes");
    // lbCount2 counts the time-system list, which holds the single employee written above.
    EXPECT_EQ(LineStartingWith(result.out, "lbCount2: "), "lbCount2: 1 Employees");
}

TEST_F(AppCommand, StatusPanelsAreShownOnlyWithStatus) {
    const std::string saved = dir_.File("saved.bin");
    // With --status each change of a status panel is printed as "[panel N] text" when it happens;
    // without it a successful save prints nothing.
    const struct {
        std::string options;
        std::string out;
    } cases[] = {
        {"--status", "[panel 1] \n[panel 2] \n[panel 0] Operation:Save Employee File\n[panel 1] Complete\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // The file is removed first so that the existence check proves this case's run saved it.
        std::filesystem::remove(saved);
        const ProcessResult result = App(c.options + " save-employee-file " + Quoted(saved));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(std::filesystem::exists(saved));
    }
}

TEST_F(AppCommand, ReloadQuestionIsAnsweredByYesOrNo) {
    // "--yes" goes on with the reload, which deletes qbEmp.bin and then fails because no company
    // is set up, giving status 1. Both "--no" and no option answer No and keep the cache.
    const struct {
        std::string option;
        std::string out;
        int exitCode;
        bool cacheKept;
    } cases[] = {
        {"--yes", kReloadQuestion + " -> Yes\n[error] Company File not Setup\n", 1, false},
        {"--no", kReloadQuestion + " -> No\n", 0, true},
        {"", kReloadQuestion + " -> No\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Rewritten before each case, since the "--yes" case deletes it.
        WriteEmployeeCache();
        const ProcessResult result = App(c.option + " reload-employees");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(Exists("qbEmp.bin"), c.cacheKept);
    }
}

TEST_F(AppCommand, ErrorsShownGiveStatus1AndTheRunGoesOn) {
    const struct {
        // In the first case no company is opened. In the second a US company is opened while the
        // configuration has no "QBEdition", so the request is made for the Canadian edition and
        // QuickBooks refuses it.
        std::string edition;  // of the company opened first; none when empty
        std::string shown;
    } cases[] = {
        {"", "[error] Company File not Setup"},
        // QuickBooks' text, then the advice for it, on one line.
        {"US",
         "[exception] The version of QBXML that was requested is not supported or is unknown. Set \"QBEdition\" in "
         "the \"SPECIAL\" section of KVRTime.cfg: 0 for the US edition of QuickBooks, anything else for the Canadian "
         "edition."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string open = c.edition.empty() ? "" : "open-company " + Quoted(Company(c.edition)) + " ";
        const ProcessResult result = App(open + "load-employees show-state");
        EXPECT_EQ(result.exitCode, 1);
        // The error line comes first, and show-state still runs after the failed load-employees.
        EXPECT_TRUE(result.out.starts_with(c.shown + "\ncaption: ")) << result.out;
        EXPECT_TRUE(result.out.ends_with("lbCount2: \n")) << result.out;
        // Removing the configuration keeps the company opened in one case from carrying over into
        // the next.
        std::filesystem::remove(dir_.File("KVRTime.cfg"));
    }
}

// The operator's week in a demo folder: Auto Link leaves two employees to
// be linked by hand, the first validation finds them, a new hire QuickBooks
// lacks and an earn code no wage type carries; once each is dealt with the
// payroll posts cleanly and is archived.
TEST_F(AppCommand, WholeTransferFromADemoFolder) {
    const std::string company = Demo();
    // After Auto Link, "show-unlinked on" filters the QuickBooks grid down to the two employees it
    // could not match, each row fully yellow.
    const ProcessResult linked = App("load-wage-types auto-link show-unlinked on show-state show employees");
    ASSERT_EQ(linked.exitCode, 0) << linked.out << linked.err;
    EXPECT_EQ(LineStartingWith(linked.out, "lbCount1: "), "lbCount1: 2 Employees");
    const std::vector<std::string> unlinked = ShownRows(LineStartingWith(linked.out, "{\"fields\":"));
    ASSERT_EQ(unlinked.size(), 2u);
    for (const std::string& row : unlinked) EXPECT_TRUE(row.ends_with(kYellowEmployeeRow)) << row;

    // Maps three earn codes to wage items by ListID. SICK is left unmapped, which the validation
    // below reports.
    const std::string codes = "set-eid " + WageListId(company, "Regular Pay") + " REG set-eid " +
                              WageListId(company, "Overtime Rate") + " OT set-eid " +
                              WageListId(company, "Vacation Hourly") + " VAC ";
    // Validation lists 1014 and 1023, which Auto Link could not match, 1024, the hire QuickBooks
    // lacks, and the unmapped code SICK.
    const ProcessResult first = App(codes + "validate show payroll");
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_TRUE(first.out.starts_with("[report]\n"
                                      "| \n"
                                      "| Employee IDs not found:\n"
                                      "| 1014,1023,1024\n"
                                      "| \n"
                                      "| Invalid pay Codes:\n"
                                      "| SICK\n{"))
        << first.out;
    // The grid marks the employee of each failing row and each failing code.
    const std::string payroll = LineStartingWith(first.out, "{\"fields\":");
    // The payroll grid carries a TimeText column: the Time minutes as h:mm text.
    EXPECT_NE(payroll.find(",{\"name\":\"TimeText\",\"type\":\"String\""), std::string::npos);
    const std::vector<std::string> robinson = PayrollRowsOf(payroll, 1014);
    ASSERT_EQ(robinson.size(), 5u);
    // Every row of an unlinked employee is yellow on Id. The TimeText "  8:00" comes from 480
    // minutes: 480 / 60 = 8 and 480 % 60 = 0.
    for (const std::string& row : robinson) EXPECT_TRUE(row.ends_with(",\"  8:00\"],\"yellow\":[\"Id\"]}")) << row;
    const std::vector<std::string> brown = PayrollRowsOf(payroll, 1002);
    ASSERT_EQ(brown.size(), 6u);
    // The fifth row of employee 1002 has 240 minutes, shown as "  4:00", and no yellow cell.
    EXPECT_TRUE(brown[4].ends_with(",240,4,0,\"\",0,\"\",\"  4:00\"]" + kPlainRow)) << brown[4];
    EXPECT_NE(brown[5].find("\"SICK\""), std::string::npos);
    EXPECT_TRUE(brown[5].ends_with(",\"yellow\":[\"Earn\"]}")) << brown[5];
    const std::vector<std::string> harris = PayrollRowsOf(payroll, 1005);
    ASSERT_EQ(harris.size(), 4u);
    // 450 minutes are 7 h 30 min, hence "  7:30".
    EXPECT_TRUE(harris[0].ends_with(",450,7.5,0,\"\",0,\"\",\"  7:30\"]" + kPlainRow)) << harris[0];

    // Hand links for the two Auto Link could not match; "Post" checks
    // first and sends nothing while the new hire is missing.
    const ProcessResult fixed =
        App("link 1014 " + EmployeeListId(company, "Karen Robinson") + " link 1023 " +
            EmployeeListId(company, "\xC5\x81ukasz Wi\xC5\x9Bniewski") + " set-eid " +
            WageListId(company, "Sick Hourly") + " SICK post-button");
    // Once the two links are made and SICK is mapped, only 1024 is left. post-button validates
    // first and stops at that failure.
    EXPECT_EQ(fixed.exitCode, 1) << fixed.err;
    EXPECT_EQ(fixed.out, "[report]\n| \n| Employee IDs not found:\n| 1024\n");
    // The time listing holds only its heading line, so nothing was posted.
    EXPECT_EQ(Count(RunProcess(kTool + " company list " + Quoted(company) + " time").out, "\n"), 1);

    // The bookkeeper enters the new hire in QuickBooks as Korvex has him.
    TMemTable korvex("kx");
    // The new hire's hire date is read from the time-system list so that the QuickBooks employee
    // can carry the same date.
    korvex.DefaultFormat = TableFormat::Csv;
    korvex.LoadFromFile(dir_.File("kxEmp.bin"));
    // Finds employee 1024 through the index EmpIDX2, keyed on the Id set between SetKey and
    // GotoKey.
    korvex.SetIndexName("EmpIDX2");
    korvex.SetKey();
    korvex.FieldByName("Id").SetAsInteger(1024);
    ASSERT_TRUE(korvex.GotoKey());
    const DateTimeParts hired = DecodeDateTime(korvex.FieldByName("Hire Date").AsDateTime());
    char hiredText[16];
    // The date is formatted as year-month-day, for example 2018-03-05; those 10 characters and the
    // terminator fit in the 16-byte buffer.
    std::snprintf(hiredText, sizeof hiredText, "%04d-%02d-%02d", hired.year, hired.month, hired.day);
    {
        // The block ends the CompanyFile's lifetime before the app opens the same company file in
        // the next run.
        qbsim::CompanyFile file(company);
        qbsim::Employee employee;
        employee.firstName = "Minh";
        employee.lastName = "Nguyen";
        employee.name = "Minh Nguyen";
        employee.hiredDate = hiredText;
        file.AddEmployee(employee);
    }

    // load-employees brings the new hire into the QuickBooks list, and synchronize,
    // validate-button and post then send the payroll.
    const ProcessResult posted = App("load-employees synchronize validate-button post show-state");
    EXPECT_EQ(posted.exitCode, 0) << posted.out << posted.err;
    EXPECT_EQ(LineStartingWith(posted.out, "panel2: "), "panel2: ");
    // After posting, qbData.bin is gone and one archive is left in its place: its name is
    // "qbData.bin" plus 8 more characters, 18 in all.
    EXPECT_FALSE(Exists("qbData.bin"));
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("qbData.bin") && name.size() == 18) ++archives;
    }
    EXPECT_EQ(archives, 1);
    const std::string entries = RunProcess(kTool + " company list " + Quoted(company) + " time").out;
    // 124 lines are the heading plus the 123 payroll rows, matching the 123 records the log
    // reports.
    EXPECT_EQ(Count(entries, "\n"), 124);
    // The durations use the ISO 8601 form, so PT8H0M0S is 8 hours, or 480 minutes.
    EXPECT_EQ(Count(entries, "\tMinh Nguyen\tPT8H0M0S\t"), 5);
    EXPECT_EQ(Count(entries, "\tJessica Harris\tPT7H30M0S\t"), 4);
    // A single overtime entry of 90 minutes, written PT1H30M0S.
    EXPECT_EQ(Count(entries, "\tPT1H30M0S\t" + WageListId(company, "Overtime Rate") + "\tOvertime Rate\t"), 1);
    EXPECT_EQ(Count(entries, "\tSick Hourly\t"), 2);
    const std::string log = TempDir::Read(dir_.File("KorvexQB.log"));
    EXPECT_NE(log.find(" Records to process : 123\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Records processed : 123\r\n"), std::string::npos) << log;
}

TEST_F(AppCommand, SetTimeStoresClockTextAndShowsWhatItRefuses) {
    Demo();
    // Each case's run starts again from row 2's original 480 minutes, as the failing last case
    // shows. Only the Time minutes change: the next column stays 8.
    const struct {
        std::string text;
        int exitCode;
        std::string shown;    // before the listing
        std::string rowEnds;  // the edited row's minutes, hours, ... and grid text
    } cases[] = {
        {"7:30", 0, "", ",450,8,0,\"\",0,\"\",\"  7:30\"]"},
        {" 7 : 30 ", 0, "", ",450,8,0,\"\",0,\"\",\"  7:30\"]"},
        {"7.5", 0, "", ",0,8,0,\"\",0,\"\",\"  0:00\"]"},
        {"7:3x", 1, "[exception] '3x' is not a valid integer value\n", ",480,8,0,\"\",0,\"\",\"  8:00\"]"},
    };
    // "7:30" gives 7 * 60 + 30 = 450, and the spaces in " 7 : 30 " change nothing. "7.5" is taken
    // without error but stores 0. In "7:3x" the minutes part fails to read as an integer, so the
    // run ends with status 1 and the row is unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Row 2 in the grid's order: employee 1001's regular time on Tuesday.
        const ProcessResult result = App("set-time 2 '" + c.text + "' show payroll");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        ASSERT_TRUE(result.out.starts_with(c.shown + "{")) << result.out;
        const std::vector<std::string> rows = ShownRows(result.out);
        ASSERT_EQ(rows.size(), 123u);
        EXPECT_TRUE(rows[1].ends_with(c.rowEnds + kPlainRow)) << rows[1];
        // Row 1 is untouched, so set-time numbers rows from 1 in the grid's order: "2" edits
        // rows[1].
        EXPECT_TRUE(rows[0].ends_with(",480,8,0,\"\",0,\"\",\"  8:00\"]" + kPlainRow)) << rows[0];
    }
    // The grid has 123 rows, so 124 is one past the last.
    const ProcessResult past = App("set-time 124 1:00");
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_EQ(past.err, "set-time: the payroll grid has no row 124\n");
}

TEST_F(AppCommand, CancellingOpenPayrollEmptiesTheGridUntilAPayrollIsOpened) {
    Demo();
    const std::string payroll = dir_.File("qbData.bin");
    const ProcessResult result =
        App("--status cancel-open-payroll show payroll show-state open-payroll " + Quoted(payroll) + " show payroll");
    // ASSERT because the checks below index both tables.
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> tables = LinesStartingWith(result.out, "{\"fields\":");
    ASSERT_EQ(tables.size(), 2u);
    // After the cancel the grid has no rows.
    EXPECT_EQ(JsonRows(tables[0]), 0);
    // With the grid defined afresh every column shows and "Time" is a plain number.
    EXPECT_EQ(Count(tables[0], "\"visible\":false"), 0);
    EXPECT_EQ(LineStartingWith(result.out, "panel0: "), "panel0: Operation:Open Payroll File");
    EXPECT_EQ(LineStartingWith(result.out, "panel1: "), "panel1: ");
    EXPECT_EQ(JsonRows(tables[1]), 123);
    // The payroll opened afterwards hides 8 of its columns.
    EXPECT_EQ(Count(tables[1], "\"visible\":false"), 8);
    // Status lines are printed as they happen, so the final "Complete" comes just before the last
    // table.
    EXPECT_TRUE(result.out.ends_with("[panel 1] Complete\n" + tables[1] + "\n")) << result.out;
}

// A payroll export of the time system in the CSV table format: one row per
// Id, earn code and date; with a row twice, its load fails on the unique
// index.
std::string PayrollExport(const std::vector<int>& ids, bool lastRowTwice = false) {
    TMemTable pay("mtPay");
    pay.DefaultFormat = TableFormat::Csv;
    // Every row has the same earn code REG and the same date, so the ids passed in must differ
    // unless a duplicate is wanted.
    CreatePayrollTable(pay, 1);
    for (const int id : ids) {
        pay.Append();
        pay.FieldByName("Id").SetAsInteger(id);
        pay.FieldByName("Earn").SetAsString("REG");
        pay.FieldByName("Date").SetAsDateTime(EncodeDate(2018, 3, 5));
        pay.FieldByName("Time").SetAsInteger(480);
        pay.Post();
    }
    std::string text = pay.SaveToBytes();
    // The search starts three characters before the end, which skips the final CRLF and finds the
    // line break before the last row. Appending from there repeats that row: "h\r\nr1\r\nr2\r\n"
    // becomes "h\r\nr1\r\nr2\r\nr2\r\n". This relies on the text ending in CRLF.
    if (lastRowTwice) text += text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    return text;
}

// The names in the folder that start with prefix.
std::vector<std::string> NamesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    // Sorted so that comparisons do not depend on the directory's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

// A payroll whose load fails (a row twice; an export cut short inside a
// value) is neither posted nor archived nor deleted, and the rows of the
// payroll opened before it are not posted under its name.
TEST_F(AppCommand, APayrollThatFailsToLoadIsNeitherPostedNorArchived) {
    const std::string company = Demo();
    const std::string a = dir_.Write("A.bin", PayrollExport({1001}));
    const std::string b = dir_.Write("B.bin", PayrollExport({1002, 1003}, true));
    const std::string whole = PayrollExport({1002});
    // The text stops two characters into "\"480\"", just after its opening quote and the 4, so the
    // file ends inside a quoted value.
    const std::string cut = whole.substr(0, whole.rfind("\"480\"") + 2);
    const std::string c = dir_.Write("C.bin", cut);
    // The error names the line the cut text ends on, which is its line feed count plus 1.
    const std::string cutLine = std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1);
    // A loads and posts; B fails on its duplicate row and C on its cut value, and the post after
    // each failed load is refused.
    const ProcessResult run = App("load-wage-types auto-link set-eid " + WageListId(company, "Regular Pay") +
                                  " REG open-payroll " + Quoted(a) + " post open-payroll " + Quoted(b) +
                                  " post open-payroll " + Quoted(c) + " post show payroll");
    // Status 1 from the errors, though the run goes on to the end.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Each failed load is followed by the refusal of the post that comes after it.
    EXPECT_EQ(LinesStartingWith(run.out, "["),
              (std::vector<std::string>{"[error] LoadMemoryTable:Duplicate index value. Operation aborted.",
                                        "[error] No Transactions to Send",
                                        "[error] LoadMemoryTable:Line " + cutLine +
                                            " ends inside a quoted value; the file is cut short or damaged.",
                                        "[error] No Transactions to Send"}))
        << run.out;
    // The grid stays empty after the failed load and does not show A's rows again.
    EXPECT_EQ(JsonRows(LineStartingWith(run.out, "{\"fields\":")), 0);
    EXPECT_EQ(NamesStartingWith(dir_.Path(), "B.bin"), (std::vector<std::string>{"B.bin"}));
    EXPECT_EQ(NamesStartingWith(dir_.Path(), "C.bin"), (std::vector<std::string>{"C.bin"}));
    // A.bin itself is gone and one name beginning with it is left: its archive.
    EXPECT_EQ(NamesStartingWith(dir_.Path(), "A.bin").size(), 1u) << "A.bin is kept only as its archive";
    EXPECT_FALSE(Exists("A.bin"));
    // The heading plus A's single row: nothing was posted under B's or C's name.
    EXPECT_EQ(Count(RunProcess(kTool + " company list " + Quoted(company) + " time").out, "\n"), 2);
    // A file that did not load is not the one the next start reloads.
    const std::string config = TempDir::Read(dir_.File("KVRTime.cfg"));
    EXPECT_EQ(config.find("B.bin"), std::string::npos);
    EXPECT_EQ(config.find("C.bin"), std::string::npos);
}

// The payroll undo puts back is the binary archive under the export's name,
// and it opens as the payroll it is, though the program reads its exports
// as CSV; QuickBooks' own employee file is no time-system list and is
// refused, and not reloaded at the next start.
TEST_F(AppCommand, TheArchivePutBackOpensAndAnotherTableIsRefused) {
    const std::string company = Demo();
    const std::string a = dir_.Write("A.bin", PayrollExport({1001}));
    // "--yes" answers the undo's question, so the post is reversed and the archive comes back as
    // A.bin, which is then opened again.
    const ProcessResult undone = App("--yes load-wage-types auto-link set-eid " + WageListId(company, "Regular Pay") +
                                     " REG open-payroll " + Quoted(a) + " post undo-last-post open-payroll " +
                                     Quoted(a) + " show payroll");
    EXPECT_EQ(undone.exitCode, 0) << undone.out << undone.err;
    // No error, although the archive is binary and not the CSV of the export.
    EXPECT_TRUE(LinesStartingWith(undone.out, "[error]").empty()) << undone.out;
    const std::vector<std::string> rows = ShownRows(LineStartingWith(undone.out, "{\"fields\":"));
    // The single row A was exported with: employee 1001, REG, 480 minutes.
    ASSERT_EQ(rows.size(), 1u) << undone.out;
    EXPECT_NE(rows[0].find("\"values\":[1001,"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find(",\"REG\","), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find(",\"  8:00\"]"), std::string::npos) << rows[0];

    ASSERT_TRUE(Exists("qbEmp.bin"));
    // The QuickBooks employee cache lacks the time-system list's fields, so opening it as the
    // time-system list is refused.
    const ProcessResult refused = App("open-employee-file " + Quoted(dir_.File("qbEmp.bin")) + " show-state");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(LinesStartingWith(refused.out, "["),
              (std::vector<std::string>{
                  "[error] LoadMemoryTable:The file has no field 'Last Name'; it does not hold this table."}));
    // The list the demo loaded stays in place, still 24 employees.
    EXPECT_EQ(LineStartingWith(refused.out, "lbCount2: "), "lbCount2: 24 Employees");
    // The refused file is not recorded in the configuration, so the next start does not reload it.
    EXPECT_EQ(TempDir::Read(dir_.File("KVRTime.cfg")).find("KX Employees"), std::string::npos);
}

TEST_F(AppCommand, TitleClicksSortTheEmployeeGrids) {
    Demo();
    // Each sort acts like a click on a column title of the named grid. The last names a column the
    // kx grid lacks.
    const ProcessResult result = App("open-employee-file " + Quoted(dir_.File("kxEmp.bin")) +
                                     " sort employees FirstName show employees sort kx 'First Name' show kx"
                                     " sort kx Salary show-state");
    // Status 1 from the failed sort, while every command before it still runs.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "sort: the kx grid has no column \"Salary\"\n");
    const std::vector<std::string> tables = LinesStartingWith(result.out, "{\"fields\":");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(FirstRowKey(tables[0]), "Wi?niewski");  // "?ukasz": the name Windows-1252 cannot hold
    const std::vector<std::string> korvex = ShownRows(tables[1]);
    ASSERT_EQ(korvex.size(), 24u);
    // Sorting by First Name ascending puts Barbara first.
    EXPECT_NE(korvex.front().find("\"Barbara\""), std::string::npos) << korvex.front();
    EXPECT_NE(korvex.back().find("\"Zo\xC3\xAB\""), std::string::npos) << korvex.back();
    // Opening the list brought the "Employees" tab to the front.
    EXPECT_EQ(LineStartingWith(result.out, "tab: "), "tab: Employees");
    EXPECT_EQ(LineStartingWith(result.out, "panel0: "), "panel0: Operation:Load Employee File");
    // show-state runs after the failed sort, so the output ends with its last line.
    EXPECT_TRUE(result.out.ends_with("lbCount2: 24 Employees\n")) << result.out;
}

// Link and Unlink act on the rows the commands click; the filter hides the
// linked employees from both.
TEST_F(AppCommand, LinkAndUnlinkByHandUnderTheFilter) {
    const std::string company = Demo();
    const std::string robinson = EmployeeListId(company, "Karen Robinson");
    const std::string obrien = EmployeeListId(company, "Mary O'Brien");
    const ProcessResult first =
        App("show-state tab employees show-state auto-link show-unlinked on link 1014 " + robinson +
            " show-state link 1013 " + obrien + " unlink " + robinson + " link 9999 " + robinson +
            " show-unlinked off show-state");
    // O'Brien is hidden by the filter once Auto Link has linked him. Robinson is hidden once the
    // hand link to 1014 is made, so unlink cannot find him. Id 9999 is not in the time-system
    // list.
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.err, "link: no QuickBooks employee shown has the ListID \"" + obrien +
                             "\"\nunlink: no QuickBooks employee shown has the ListID \"" + robinson +
                             "\"\nlink: no time-system employee has the Id \"9999\"\n");
    // Start-up ends on the payroll; the "Employees" tab enables the link buttons.
    EXPECT_EQ(LinesStartingWith(first.out, "tab: "),
              (std::vector<std::string>{"tab: Payroll", "tab: Employees", "tab: Employees", "tab: Employees"}));
    EXPECT_EQ(LinesStartingWith(first.out, "enabled Link: "),
              (std::vector<std::string>{"enabled Link: no", "enabled Link: yes", "enabled Link: yes",
                                        "enabled Link: yes"}));
    // The label counts when the box changes, not when a link hides a row.
    EXPECT_EQ(LinesStartingWith(first.out, "lbCount1: "),
              (std::vector<std::string>{"lbCount1: 23 Employees", "lbCount1: 23 Employees", "lbCount1: 2 Employees",
                                        "lbCount1: 23 Employees"}));

    // Robinson's link to 1014 persists from the run above. "--no" keeps it, and "--yes" clears the
    // ID to 0.
    const struct {
        std::string option;
        std::string answer;
        std::string idAfter;
    } cases[] = {
        {"--no", "No", "1014"},
        {"--yes", "Yes", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const ProcessResult unlinked = App(c.option + " unlink " + robinson + " show employees");
        EXPECT_EQ(unlinked.exitCode, 0) << unlinked.err;
        EXPECT_TRUE(unlinked.out.starts_with("[confirm] Are you sure you want to unjoin Karen Robinson -> " +
                                             c.answer + "\n"))
            << unlinked.out;
        // The QuickBooks employee grid's first value is the last name, so the row is found by
        // "Robinson".
        const std::string row = JsonRow(unlinked.out, "Robinson");
        // The row ends with the linked time-system ID and then the ListID.
        EXPECT_TRUE(row.ends_with("," + c.idAfter + ",\"" + robinson + "\"]")) << row;
    }
}

TEST_F(AppCommand, WrongArgumentsGiveUsageBeforeAnythingRuns) {
    const std::string folder = Quoted(dir_.Path().string());
    // Among other cases: options after a command or given twice, a set-time row of 0 or with a
    // leading zero, a value left out, and an unknown grid, tab or command. Each gives status 2 and
    // usage, prints nothing to standard output and writes no log, so the arguments are checked
    // before any command runs.
    for (const std::string& args : {
             std::string(),
             folder,
             folder + " --yes",
             folder + " frobnicate",
             folder + " show-state open-company",
             folder + " set-eid 8000001A",
             folder + " show",
             folder + " show wage-items",
             folder + " --yes --no show-state",
             folder + " --status --status show-state",
             folder + " --quiet show-state",
             folder + " show-state --status",
             folder + " set-time 0 1:00",
             folder + " set-time 01 1:00",
             folder + " set-time first 1:00",
             folder + " set-time 1",
             folder + " show-unlinked yes",
             folder + " sort payroll Id",
             folder + " sort kx",
             folder + " link 1001",
             folder + " unlink",
             folder + " tab sand-box",
             folder + " open-payroll",
         }) {
        SCOPED_TRACE(args);
        const ProcessResult result = RunProcess(kTool + " app " + args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.starts_with("usage: kvrtool app DIR [--yes|--no] [--status] COMMAND...\n"))
            << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(Exists("KorvexQB.log"));
    }
}

TEST_F(AppCommand, TablesNotOpenShowNoFieldsIndexesOrRows) {
    // The form a table takes when it is not open: no fields, no indexes and no rows.
    const std::string closed = "{\"fields\":[],\"indexes\":[],\"rows\":[]}\n";
    const ProcessResult fresh = App("show kx");
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(fresh.out, closed);

    // A configuration with NoTables=1 in its "Quick Books" section leaves all four tables closed
    // at start, even though the employees, wage types and payroll could otherwise be shown.
    dir_.Write("KVRTime.cfg", "[Quick Books]\r\nNoTables=1\r\n");
    const ProcessResult none = App("show employees show kx show wage-types show payroll");
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, closed + closed + closed + closed);
}

}  // namespace
}  // namespace kvr::test
