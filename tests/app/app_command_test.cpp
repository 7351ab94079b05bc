// kvrtool app: whole runs of the program over a temporary program folder and
// a simulated company, as an operator's commands drive it; what is printed,
// the exit status, and what the run leaves in the folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/memtable.h"
#include "tables/schemas.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

const std::string kTool = KVRTOOL_PATH;

const std::string kReloadQuestion =
    "[confirm] Are you sure you want to reload ALL QB employees. ALL manual links will be lost. Continue?";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The lines of text that start with prefix, each without its line feed.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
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
    return lines.empty() ? std::string() : lines.front();
}

int JsonRows(const std::string& json) { return Count(json, "{\"status\":"); }

// The row of a shown table whose first value is firstValue, from its "[" to its "]".
std::string JsonRow(const std::string& json, const std::string& firstValue) {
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
    return json.substr(from, json.find('"', from) - from);
}

class AppCommand : public testing::Test {
protected:
    ProcessResult App(const std::string& arguments) {
        return RunProcess(kTool + " app " + Quoted(dir_.Path().string()) + " " + arguments);
    }
    // The simulator's demo company in the edition a configuration without
    // "QBEdition" asks for.
    std::string Company(const std::string& edition = "CA") {
        const std::string path = dir_.File("Korvex Demo.qbw");
        const ProcessResult created =
            RunProcess(kTool + " company create " + Quoted(path) + " --demo --edition " + edition);
        EXPECT_EQ(created.exitCode, 0) << created.err;
        return path;
    }
    std::string Imported() {
        const std::string company = Company();
        const ProcessResult imported =
            App("open-company " + Quoted(company) + " load-employees load-wage-types");
        EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
        EXPECT_EQ(imported.out, "");
        return company;
    }
    void WriteEmployeeCache() const {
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
        employees.DefaultFormat = TableFormat::Csv;
        employees.FieldDefs.Add("Id", FieldType::Integer);
        employees.FieldDefs.Add("Name", FieldType::String, 30);
        employees.Open();
        employees.Append();
        employees.FieldByName("Id").SetAsInteger(41);
        employees.FieldByName("Name").SetAsString("Keeper");
        employees.Post();
        employees.SaveToFile(dir_.File("kxEmp.bin"));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

    TempDir dir_;
};

TEST_F(AppCommand, FirstRunShowsTheStartingStateAndLogsTheEnd) {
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
    EXPECT_EQ(Count(log, "\r\n"), 1) << log;
    EXPECT_TRUE(log.ends_with(" ******Program Closed*****\r\n")) << log;
}

TEST_F(AppCommand, ImportsFillTheTablesAndTheNextRunRestoresThem) {
    const std::string company = Company();
    const ProcessResult first = App("open-company " + Quoted(company) +
                                    " load-employees load-wage-types show-state show employees show-sandbox");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(LineStartingWith(first.out, "caption: "),
              "caption: Payroll Transfer for QUICK BOOKS [Korvex Demo.qbw] ver 2.0  (Rev 5)");
    EXPECT_EQ(LineStartingWith(first.out, "tab: "), "tab: Wage Types");
    EXPECT_EQ(LineStartingWith(first.out, "panel0: "), "panel0: Operation:Load Wage Types");
    EXPECT_EQ(LineStartingWith(first.out, "panel1: "), "panel1: Complete");
    const std::string employees = LineStartingWith(first.out, "{\"fields\":");
    const int employeeRows = JsonRows(employees);
    EXPECT_GT(employeeRows, 20);
    EXPECT_EQ(LineStartingWith(first.out, "lbCount1: "), "lbCount1: " + std::to_string(employeeRows) + " Employees");
    // The sandbox holds the last request, "--", and the last response.
    EXPECT_EQ(LinesStartingWith(first.out, "--"), std::vector<std::string>{"--"});
    EXPECT_NE(first.out.find("<PayrollItemWageQueryRq requestID=\"1\">\n"), std::string::npos);
    EXPECT_NE(first.out.find("--\n<QBXML>\n  <QBXMLMsgsRs>\n    <PayrollItemWageQueryRs"), std::string::npos);
    EXPECT_NE(TempDir::Read(dir_.File("KVRTime.cfg")).find("QBCompany=" + company), std::string::npos);

    const ProcessResult second = App("show-state show wage-types show employees");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(LineStartingWith(second.out, "tab: "), "tab: Employees");
    EXPECT_EQ(LineStartingWith(second.out, "lbCount1: "), "lbCount1: " + std::to_string(employeeRows) + " Employees");
    const std::vector<std::string> tables = LinesStartingWith(second.out, "{\"fields\":");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(JsonRows(tables[1]), employeeRows);
    const ProcessResult dump = RunProcess(kTool + " table dump --from binary " + Quoted(dir_.File("qbEarnCodes.bin")));
    EXPECT_EQ(tables[0] + "\n", dump.out);
    EXPECT_GT(JsonRows(tables[0]), 3);
}

TEST_F(AppCommand, EditedEarnCodeIsKeptInTheCache) {
    Imported();
    const std::string listId = FirstRowKey(App("show wage-types").out);
    ASSERT_FALSE(listId.empty());

    // An unknown ListID is told and the run goes on with the next command.
    const ProcessResult edited = App("set-eid NO-SUCH-ID 9 set-eid " + listId + " K77 show wage-types");
    EXPECT_EQ(edited.exitCode, 1);
    EXPECT_EQ(edited.err, "set-eid: no wage type has the ListID \"NO-SUCH-ID\"\n");
    EXPECT_TRUE(JsonRow(edited.out, listId).ends_with(",\"K77\"]")) << edited.out;
    EXPECT_EQ(Count(edited.out, "\"9\""), 0);

    const ProcessResult next = App("show wage-types");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(JsonRow(next.out, listId), JsonRow(edited.out, listId));
}

// Start-up leaves "Link" disabled although the time-system list loaded, until
// the current employee row moves; drawing the grid must not move it.
TEST_F(AppCommand, ShowingATableMovesNoCurrentRow) {
    WriteEmployeeCache();
    WriteKorvexEmployees();
    const ProcessResult result = App("show-state show employees show-state");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> link = LinesStartingWith(result.out, "enabled Link: ");
    EXPECT_EQ(link, (std::vector<std::string>{"enabled Link: no", "enabled Link: no"}));
    EXPECT_EQ(LinesStartingWith(result.out, "enabled Unlink: ").back(), "enabled Unlink: yes");
    EXPECT_EQ(LineStartingWith(result.out, "lbCount2: "), "lbCount2: 1 Employees");
}

TEST_F(AppCommand, StatusPanelsAreShownOnlyWithStatus) {
    const std::string saved = dir_.File("saved.bin");
    const struct {
        std::string options;
        std::string out;
    } cases[] = {
        {"--status", "[panel 1] \n[panel 2] \n[panel 0] Operation:Save Employee File\n[panel 1] Complete\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::filesystem::remove(saved);
        const ProcessResult result = App(c.options + " save-employee-file " + Quoted(saved));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(std::filesystem::exists(saved));
    }
}

TEST_F(AppCommand, ReloadQuestionIsAnsweredByYesOrNo) {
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
        WriteEmployeeCache();
        const ProcessResult result = App(c.option + " reload-employees");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(Exists("qbEmp.bin"), c.cacheKept);
    }
}

TEST_F(AppCommand, ErrorsShownGiveStatus1AndTheRunGoesOn) {
    const struct {
        std::string edition;  // of the company opened first; none when empty
        std::string shown;
    } cases[] = {
        {"", "[error] Company File not Setup"},
        {"US", "[exception] The version of QBXML that was requested is not supported or is unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string open = c.edition.empty() ? "" : "open-company " + Quoted(Company(c.edition)) + " ";
        const ProcessResult result = App(open + "load-employees show-state");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.starts_with(c.shown + "\ncaption: ")) << result.out;
        EXPECT_TRUE(result.out.ends_with("lbCount2: \n")) << result.out;
        std::filesystem::remove(dir_.File("KVRTime.cfg"));
    }
}

TEST_F(AppCommand, WrongArgumentsGiveUsageBeforeAnythingRuns) {
    const std::string folder = Quoted(dir_.Path().string());
    for (const std::string& args : {
             std::string(),
             Quoted(dir_.File("missing")) + " show-state",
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
    const std::string closed = "{\"fields\":[],\"indexes\":[],\"rows\":[]}\n";
    const ProcessResult fresh = App("show kx");
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(fresh.out, closed);

    dir_.Write("KVRTime.cfg", "[Quick Books]\r\nNoTables=1\r\n");
    const ProcessResult none = App("show employees show kx show wage-types show payroll");
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, closed + closed + closed + closed);
}

}  // namespace
}  // namespace kvr::test
