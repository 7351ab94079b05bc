// Safe posting through the tools, over a folder made by kvrtool demo: a run
// of the program killed at several points of a pass and run again posts
// every row once in all; kvrtool journal prints what the passes recorded;
// the commands of kvrtool app check, undo and test the connection.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/posting_history.h"
#include "payroll/posting_journal.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

const std::string kTool = KVRTOOL_PATH;
const std::string kKillHelper = KILL_HELPER_PATH;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

class SafePostingCommand : public testing::Test {
protected:
    // The demo folder with the employees imported and linked where Auto Link
    // can, and the earn codes of the payroll given to their wage types; the
    // rows of the employees it leaves unlinked cannot be sent.
    void SetUp() override {
        const ProcessResult made = RunProcess(kTool + " demo " + Quoted(folder_));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string wageItems = RunProcess(kTool + " company list " + Quoted(company_) + " wage-items").out;
        std::string setCodes;
        for (const auto& [name, code] : std::map<std::string, std::string>{
                 {"Regular Pay", "REG"}, {"Overtime Rate", "OT"}, {"Vacation Hourly", "VAC"}, {"Sick Hourly", "SICK"}}) {
            for (const std::string& line : Lines(wageItems)) {
                const std::vector<std::string> f = Fields(line);
                if (f.size() > 1 && f[1] == name) setCodes += " set-eid " + f[0] + " " + code;
            }
        }
        const ProcessResult ready = App("load-wage-types auto-link" + setCodes);
        ASSERT_EQ(ready.exitCode, 0) << ready.out << ready.err;
    }

    ProcessResult App(const std::string& arguments) {
        return RunProcess(kTool + " app " + Quoted(folder_) + " " + arguments);
    }

    // The time entries QuickBooks holds: TxnID -> "date|employee|duration|wage item".
    std::map<std::string, std::string> Entries() {
        std::map<std::string, std::string> entries;
        const std::vector<std::string> lines = Lines(RunProcess(kTool + " company list " + Quoted(company_) + " time").out);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> f = Fields(lines[i]);
            entries[f[0]] = f[2] + "|" + f[3] + "|" + f[5] + "|" + f[6];
        }
        return entries;
    }

    // The entries as a set of their values; a value twice means a row went twice.
    static std::set<std::string> Distinct(const std::map<std::string, std::string>& entries) {
        std::set<std::string> values;
        for (const auto& [txnID, value] : entries) values.insert(value);
        return values;
    }

    int WouldBeSent() {
        const std::string out = App("check").out;
        const std::size_t at = out.find("| Would be sent : ");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + 18));
    }

    TempDir dir_;
    std::string folder_ = dir_.File("program");
    std::string company_ = folder_ + "/Korvex Demo.qbw";
    std::string journal_ = folder_ + "/KVRTime.journal";
};

TEST_F(SafePostingCommand, RunKilledAnywhereInAPassAndRunAgainPostsEveryRowOnce) {
    const int rows = WouldBeSent();
    ASSERT_GT(rows, 10);
    // Requests are counted in the pass's session: 1 is the query for what
    // QuickBooks holds, 2 on post the rows.
    const std::vector<std::string> killPoints{"request 1 before", "request 2 before", "request 2 after",
                                              "request 7 after", "end-session"};
    const std::filesystem::path pristine = dir_.Path() / "pristine";
    std::filesystem::copy(folder_, pristine, std::filesystem::copy_options::recursive);
    for (const std::string& when : killPoints) {
        SCOPED_TRACE(when);
        std::filesystem::remove_all(folder_);
        std::filesystem::copy(pristine, folder_, std::filesystem::copy_options::recursive);

        const ProcessResult killed = RunProcess(kKillHelper + " " + Quoted(folder_) + " " + when);
        EXPECT_NE(killed.exitCode, 0) << "the helper was not killed";
        const std::size_t storedBeforeRerun = Entries().size();
        if (when == "request 7 after") {
            // The power went while the journal took its next line.
            std::ofstream(journal_, std::ios::app | std::ios::binary) << "row\t1\taccep";
        }

        const ProcessResult again = App("post");
        const std::map<std::string, std::string> entries = Entries();
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(rows)) << storedBeforeRerun << " before\n" << again.out;
        EXPECT_EQ(Distinct(entries).size(), entries.size());
        EXPECT_TRUE(std::filesystem::exists(folder_ + "/KorvexQB.log"));
        // The journal knows every entry as this program's, those of lost answers included.
        const CreatedEntries created = CreatedEntriesOf(ReadPostingJournal(journal_));
        for (const auto& [txnID, value] : entries) EXPECT_TRUE(created.contains(txnID)) << txnID << " " << value;
        EXPECT_EQ(WouldBeSent(), 0);
    }
}

TEST_F(SafePostingCommand, JournalPrintsEveryRowRecordAndTheLastPassThatPosted) {
    ASSERT_NE(App("post").exitCode, 2);
    ASSERT_NE(App("post").exitCode, 2);  // finds everything there: posts nothing

    const ProcessResult all = RunProcess(kTool + " journal " + Quoted(folder_));
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::vector<std::string> lines = Lines(all.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Pass\tKind\tStarted\tCompany\tPayroll\tRow\tState\tId\tEarn\tDate\tTime\tEmployee ListID\t"
              "Wage Item ListID\tTxnID\tStatus\tMessage");
    std::map<std::string, int> perPass;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 16u) << lines[i];
        EXPECT_EQ(f[1], "post");
        EXPECT_EQ(f[3], company_);
        EXPECT_EQ(f[4], folder_ + "/qbData.bin");
        ++perPass[f[0]];
    }
    ASSERT_EQ(perPass.size(), 2u);

    const ProcessResult last = RunProcess(kTool + " journal " + Quoted(folder_) + " --last");
    ASSERT_EQ(last.exitCode, 0) << last.err;
    const std::vector<std::string> lastLines = Lines(last.out);
    EXPECT_EQ(lastLines.size(), 1u + perPass["1"]);
    int accepted = 0;
    for (std::size_t i = 1; i < lastLines.size(); ++i) {
        const std::vector<std::string> f = Fields(lastLines[i]);
        EXPECT_EQ(f[0], "1");
        if (f[6] == "accepted") {
            ++accepted;
            EXPECT_TRUE(Entries().contains(f[13])) << f[13];
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(accepted), Entries().size());

    // A last line cut short is left out; the rest prints as before.
    std::ofstream(journal_, std::ios::app | std::ios::binary) << "row\t2\tsending\t1\t1001";
    EXPECT_EQ(RunProcess(kTool + " journal " + Quoted(folder_)).out, all.out);

    const struct {
        std::string arguments;
        int exitCode;
        std::string err;
    } refused[] = {
        {"", 2, "usage: kvrtool journal DIR [--last]\n"},
        {Quoted(folder_) + " --first", 2, "usage: kvrtool journal DIR [--last]\n"},
        {Quoted(folder_ + "/qbData.bin"), 2,
         "\"" + folder_ + "/qbData.bin\" is not a folder\nusage: kvrtool journal DIR [--last]\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        const ProcessResult result = RunProcess(kTool + " journal " + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    std::filesystem::remove(journal_);
    std::ofstream(journal_, std::ios::binary) << "Id,Earn\n1,REG\n";
    const ProcessResult other = RunProcess(kTool + " journal " + Quoted(folder_));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "The file \"" + journal_ + "\" is not a posting journal.\n");
}

TEST_F(SafePostingCommand, AppChecksUndoesAndTestsTheConnection) {
    const ProcessResult connection = App("test-connection");
    EXPECT_EQ(connection.exitCode, 0) << connection.err;
    EXPECT_EQ(Lines(connection.out).front().substr(0, 60),
              "[info] The connection to QuickBooks works. Company file: " + company_.substr(0, 3));
    EXPECT_NE(connection.out.find(" Employees: "), std::string::npos) << connection.out;

    const int rows = WouldBeSent();
    App("post");
    ASSERT_EQ(Entries().size(), static_cast<std::size_t>(rows));

    // The check of a posted payroll: every row that can be sent is there already.
    const ProcessResult check = App("check");
    EXPECT_NE(check.out.find("| Already in QuickBooks : " + std::to_string(rows) + "\n"), std::string::npos)
        << check.out;
    EXPECT_EQ(Entries().size(), static_cast<std::size_t>(rows));

    const ProcessResult kept = App("--no undo-last-post");
    EXPECT_EQ(Lines(kept.out).front().substr(0, 30), "[confirm] Delete the " + std::to_string(rows) + " time ");
    EXPECT_EQ(Entries().size(), static_cast<std::size_t>(rows));
    const ProcessResult undone = App("--yes undo-last-post undo-last-post");
    EXPECT_EQ(undone.exitCode, 0) << undone.out;
    const std::vector<std::string> out = Lines(undone.out);
    ASSERT_EQ(out.size(), 3u) << undone.out;
    EXPECT_TRUE(out[0].ends_with("from QuickBooks? -> Yes")) << out[0];
    EXPECT_EQ(out[1], "[info] Deleted " + std::to_string(rows) + " time entries from QuickBooks.");
    EXPECT_EQ(out[2], "[info] Nothing to undo");
    EXPECT_TRUE(Entries().empty());

    // A box of two lines prints as one: QuickBooks' text, then the advice.
    RunProcess(kTool + " company fault " + Quoted(company_) + " begin-session 0x80040414");
    const ProcessResult blocked = App("test-connection check");
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.out,
              "[info] The connection to QuickBooks failed. A modal dialog box is showing in the QuickBooks user "
              "interface. Your application cannot access QuickBooks until the user dismisses the dialog box. Close "
              "the dialog box that is open in QuickBooks, then try again.\n"
              "[error] A modal dialog box is showing in the QuickBooks user interface. Your application cannot "
              "access QuickBooks until the user dismisses the dialog box. Close the dialog box that is open in "
              "QuickBooks, then try again.\n");
}

}  // namespace
}  // namespace kvr::test
