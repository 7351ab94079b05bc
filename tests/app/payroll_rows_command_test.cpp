// kvrtool app over a kvrtool demo folder: payroll rows that must not reach
// QuickBooks as they stand (an employee Id of 0, a row without a date), and
// validation and posting while the employee grid shows only the employees
// still to be joined, sorted by a title.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

const std::string kTool = KVRTOOL_PATH;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class PayrollRowsCommandTest : public testing::Test {
protected:
    // The demo folder with its employees linked by Auto Link and the earn
    // codes of the payroll given to their wage types.
    void SetUp() override {
        const ProcessResult made = RunProcess(kTool + " demo " + Quoted(folder_));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const ProcessResult linked =
            App("load-wage-types auto-link set-eid " + WageItem("Regular Pay") + " REG set-eid " +
                WageItem("Overtime Rate") + " OT set-eid " + WageItem("Vacation Hourly") + " VAC set-eid " +
                WageItem("Sick Hourly") + " SICK");
        ASSERT_EQ(linked.exitCode, 0) << linked.out << linked.err;
    }

    ProcessResult App(const std::string& commands) {
        return RunProcess(kTool + " app " + Quoted(folder_) + " " + commands);
    }

    std::string WageItem(const std::string& name) {
        for (const std::string& line : Lines(RunProcess(kTool + " company list " + Quoted(company_) + " wage-items").out)) {
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos && line.compare(tab + 1, name.size() + 1, name + "\t") == 0) {
                return line.substr(0, tab);
            }
        }
        ADD_FAILURE() << "no wage item " << name;
        return {};
    }

    // The time entries QuickBooks holds, one line each, without the heading.
    std::vector<std::string> TimeEntries() {
        std::vector<std::string> lines = Lines(RunProcess(kTool + " company list " + Quoted(company_) + " time").out);
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }

    // Appends rows to the payroll export, in its own CSV form.
    void AppendPayrollRows(const std::string& rows) {
        dir_.Write("demo/qbData.bin", TempDir::Read(folder_ + "/qbData.bin") + rows);
    }

    TempDir dir_;
    std::string folder_ = dir_.File("demo");
    std::string company_ = folder_ + "/Korvex Demo.qbw";
};

TEST_F(PayrollRowsCommandTest, AnIdOfZeroAndARowWithoutADateAreReportedAndNeverPosted) {
    // Two QuickBooks employees are still unlinked ("ID" 0): neither may take
    // the hours of a row without an employee Id.
    AppendPayrollRows("\"0\",\"Plant\",,\"REG\",,\"30/11/2026\",\"60\",\"1\",,,,,\r\n"
                      "\"1001\",\"Plant\",,\"REG\",,,\"60\",\"1\",,,,,\r\n");
    const ProcessResult validated = App("validate");
    EXPECT_EQ(validated.exitCode, 1);
    EXPECT_EQ(validated.out, "[report]\n| \n| Employee IDs not found:\n| 0,1014,1023,1024\n| \n"
                             "| Employee IDs with rows without a date:\n| 1001\n");

    const ProcessResult posted = App("post");
    const std::vector<std::string> lines = Lines(posted.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "| Emp Not Joined to QB     Employee ID = 0 Earn REG Date 2026-11-30"),
              lines.end())
        << posted.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "| No Date in Payroll      Anderson             Jennifer        Earn REG Date "),
              lines.end())
        << posted.out;
    // The demo's 123 rows less the 15 of employees 1014, 1023 and 1024:
    // neither added row was sent.
    const std::vector<std::string> entries = TimeEntries();
    EXPECT_EQ(entries.size(), 123u - 15u);
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(entry.find("1899-12-30"), std::string::npos);
        EXPECT_EQ(entry.find("Karen Robinson"), std::string::npos);
    }
}

TEST_F(PayrollRowsCommandTest, ValidationAndPostingSeeEveryLinkWhileTheGridShowsOnlyTheUnlinked) {
    const ProcessResult plain = App("validate");
    const ProcessResult filtered = App("show-unlinked on sort employees FirstName validate show-state");
    EXPECT_EQ(filtered.out.substr(0, plain.out.size()), plain.out);
    EXPECT_NE(filtered.out.find("\nlbCount1: 2 Employees\n"), std::string::npos) << filtered.out;

    const ProcessResult posted = App("show-unlinked on sort employees LastName post show-state");
    for (const std::string& line : Lines(posted.out)) {
        if (!line.starts_with("| ")) continue;
        SCOPED_TRACE(line);
        // Only the employees validation named are left out.
        EXPECT_TRUE(line.find("Robinson") != std::string::npos || line.find("Wisniewski") != std::string::npos ||
                    line.find("Nguyen") != std::string::npos);
    }
    EXPECT_NE(posted.out.find("\nlbCount1: 2 Employees\n"), std::string::npos) << posted.out;
    EXPECT_EQ(TimeEntries().size(), 123u - 15u);
}

}  // namespace
}  // namespace kvr::test
