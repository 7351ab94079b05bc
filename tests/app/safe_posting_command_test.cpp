// Safe posting through the tools, over a folder made by kvrtool demo: a run
// of the program killed at several points of a pass and run again posts
// every row once in all; two runs started at once post every row once in
// all, over one folder, over two folders on one company file and while
// another QuickBooks user holds the company file in multi-user mode; a
// posting's lock goes with a killed holder; kvrtool journal prints what the
// passes recorded and counts damaged lines; the commands of kvrtool app
// check (doubles included), undo (of a damaged journal too) and test the
// connection.
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "payroll/posting_journal_format.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/posting_journal_reader.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

const std::string kTool = KVRTOOL_PATH;
const std::string kKillHelper = KILL_HELPER_PATH;
const std::string kLockHolder = LOCK_HOLDER_PATH;
const std::string kBusy = "[error] " + std::string(kAnotherPostingRunning);

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A helper process holding what postings contend for (posting_lock_holder),
// until it is released or killed.
class THolder {
public:
    THolder(const TempDir& dir, const std::string& what, const std::string& path) : ready_(dir.File("holder-ready")) {
        std::filesystem::remove(ready_);
        input_ = popen((kLockHolder + " " + Quoted(ready_) + " " + what + " " + Quoted(path)).c_str(), "w");
        // Waits for the helper to say it holds; it does so at once.
        while (input_ != nullptr && !std::filesystem::exists(ready_)) usleep(1000);
        pid_ = std::stoi(TempDir::Read(ready_));
    }
    ~THolder() { Release(); }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

    // As a machine that loses power: no cleanup at all.
    void Kill() {
        kill(pid_, SIGKILL);
        Release();
    }
    void Release() {
        if (input_ != nullptr) pclose(input_);
        input_ = nullptr;
    }

private:
    std::string ready_;
    FILE* input_ = nullptr;
    int pid_ = 0;
};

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

    // Two runs of the program, started at the same moment: their outputs.
    std::pair<std::string, std::string> PostTwiceAtOnce(const std::string& first, const std::string& second) {
        const std::string out1 = dir_.File("post1"), out2 = dir_.File("post2");
        const auto post = [&](const std::string& folder, const std::string& out) {
            return kTool + " app " + Quoted(folder) + " --yes post >" + Quoted(out) + " 2>&1";
        };
        RunProcess(post(first, out1) + " & " + post(second, out2) + " & wait");
        return {TempDir::Read(out1), TempDir::Read(out2)};
    }

    // Every row once, and what each run said.
    void ExpectEveryRowOnce(int rows, const std::pair<std::string, std::string>& outputs) {
        const std::map<std::string, std::string> entries = Entries();
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(rows)) << outputs.first << "\n" << outputs.second;
        EXPECT_EQ(Distinct(entries).size(), entries.size());
    }

    // One round of the race: two posts started together from the two folders,
    // every odd round beside another user who holds the company file in
    // multi-user mode, so that both runs' sessions can run together. Returns
    // how many of the two runs were kept out by the other.
    int PostTwiceAtOnceAndExpectEveryRowOnce(int round, int rows, const std::string& first,
                                             const std::string& second) {
        std::optional<THolder> otherUser;
        if (round % 2 == 1) otherUser.emplace(dir_, "multi-user", company_);
        const auto outputs = PostTwiceAtOnce(first, second);
        otherUser.reset();
        ExpectEveryRowOnce(rows, outputs);
        return Contains(outputs.first, kBusy) + Contains(outputs.second, kBusy);
    }

    void ResetFolder(const std::filesystem::path& pristine) {
        std::filesystem::remove_all(folder_);
        std::filesystem::copy(pristine, folder_, std::filesystem::copy_options::recursive);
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
        const CreatedEntries created = ReadPostingHistory(journal_).created;
        for (const auto& [txnID, value] : entries) EXPECT_TRUE(created.contains(txnID)) << txnID << " " << value;
        EXPECT_EQ(WouldBeSent(), 0);
    }
}

TEST_F(SafePostingCommand, TwoPostsAtOnceOverOneFolderPostEveryRowOnceAlsoBesideAMultiUserSession) {
    const int rows = WouldBeSent();
    ASSERT_GT(rows, 10);
    const std::filesystem::path pristine = dir_.Path() / "pristine";
    std::filesystem::copy(folder_, pristine, std::filesystem::copy_options::recursive);
    int kept = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        ResetFolder(pristine);
        kept += PostTwiceAtOnceAndExpectEveryRowOnce(round, rows, folder_, folder_);
        // Each pass has a number of its own.
        std::set<std::int64_t> numbers;
        const PostingJournal journal = ReadPostingJournal(journal_);
        for (const JournalPass& pass : journal.passes) numbers.insert(pass.pass);
        EXPECT_EQ(numbers.size(), journal.passes.size());
    }
    // The runs met in some rounds; the one kept out said so.
    EXPECT_GT(kept, 0);
}

TEST_F(SafePostingCommand, TwoFoldersOverOneCompanyFilePostingAtOncePostEveryRowOnce) {
    const int rows = WouldBeSent();
    const std::filesystem::path pristine = dir_.Path() / "pristine";
    std::filesystem::copy(folder_, pristine, std::filesystem::copy_options::recursive);
    // A second program folder whose configuration names the first's company file.
    const std::string second = dir_.File("second");
    int kept = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ResetFolder(pristine);
        std::filesystem::remove_all(second);
        std::filesystem::copy(pristine, second, std::filesystem::copy_options::recursive);
        std::filesystem::remove(second + "/Korvex Demo.qbw");
        kept += PostTwiceAtOnceAndExpectEveryRowOnce(round, rows, folder_, second);
    }
    EXPECT_GT(kept, 0);
}

TEST_F(SafePostingCommand, AHeldLockKeepsPostAndUndoOutUntilItsHolderIsKilled) {
    const int rows = WouldBeSent();
    for (const std::string& lockFile : {journal_, company_ + std::string(kCompanyLockSuffix)}) {
        SCOPED_TRACE(lockFile);
        THolder holder(dir_, "lock", lockFile);
        const ProcessResult post = App("--yes post undo-last-post");
        EXPECT_EQ(post.exitCode, 1);
        EXPECT_EQ(post.out, kBusy + "\n" + kBusy + "\n");
        EXPECT_TRUE(Entries().empty());

        holder.Kill();
        const ProcessResult again = App("--yes post undo-last-post");
        EXPECT_FALSE(Contains(again.out, kBusy)) << again.out;
        EXPECT_TRUE(Contains(again.out, "[info] Deleted " + std::to_string(rows) + " time entries")) << again.out;
        EXPECT_TRUE(Entries().empty());
    }
}

TEST_F(SafePostingCommand, CheckReportsRowsThatQuickBooksHoldsMoreThanOnce) {
    const int rows = WouldBeSent();
    App("post");
    // The first row's entry made once more, by hand or by an earlier program
    // (the demo company is of the Canadian edition).
    const std::string journal = RunProcess(kTool + " journal " + Quoted(folder_)).out;
    std::vector<std::string> first;
    for (const std::string& line : Lines(journal)) {
        if (Fields(line).size() > 6 && Fields(line)[6] == "accepted") {
            first = Fields(line);
            break;
        }
    }
    ASSERT_EQ(first.size(), 16u) << journal;
    const int minutes = std::stoi(first[10]);
    const std::string duration = "PT" + (minutes >= 60 ? std::to_string(minutes / 60) + "H" : "") +
                                 (minutes % 60 > 0 ? std::to_string(minutes % 60) + "M" : "");
    const std::string request =
        "<?xml version=\"1.0\" ?>\n<?qbxml version=\"CA13.0\"?>\n<QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
        "<TimeTrackingAddRq><TimeTrackingAdd><TxnDate>" + first[9] + "</TxnDate><EntityRef><ListID>" + first[11] +
        "</ListID></EntityRef><Duration>" + duration + "</Duration><PayrollItemWageRef><ListID>" + first[12] +
        "</ListID></PayrollItemWageRef></TimeTrackingAdd></TimeTrackingAddRq></QBXMLMsgsRq></QBXML>\n";
    ASSERT_EQ(RunProcess(kTool + " company request " + Quoted(company_), request).exitCode, 0);
    ASSERT_EQ(Entries().size(), static_cast<std::size_t>(rows) + 1);

    const std::vector<std::string> out = Lines(App("check").out);
    EXPECT_NE(std::find(out.begin(), out.end(), "| Entries in QuickBooks more than once : 1"), out.end());
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.back().starts_with("| More than once in QB    ")) << out.back();
    EXPECT_TRUE(out.back().ends_with(" Earn " + first[8] + " Date " + first[9] + ": 1 more")) << out.back();
}

TEST_F(SafePostingCommand, ADamagedJournalIsToldAndUndoAsksFirstAndNamesTheRowsItKnowsNoEntryFor) {
    const int rows = WouldBeSent();
    App("--yes post");
    ASSERT_EQ(Entries().size(), static_cast<std::size_t>(rows));
    // One byte of the third accepted line flipped.
    std::string text = TempDir::Read(journal_);
    std::size_t at = 0;
    for (int n = 0; n < 3; ++n) at = text.find("\taccepted\t", at + 1);
    ASSERT_NE(at, std::string::npos);
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    const std::vector<std::string> damaged = *DecodeJournalLine(text.substr(lineStart, text.find('\n', at) - lineStart));
    text[at + 3] ^= 0x20;
    std::filesystem::remove(journal_);
    dir_.Write("program/KVRTime.journal", text);
    const std::string damage = "The posting journal has 1 damaged lines.";

    const ProcessResult listed = RunProcess(kTool + " journal " + Quoted(folder_));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.err, damage + "\n");

    const std::string question = "[confirm] The posting journal has 1 damaged lines, so some entries of the last "
                                 "posting may stay in QuickBooks. Undo what the journal still knows?";
    const ProcessResult declined = App("--no undo-last-post");
    EXPECT_EQ(declined.out, question + " -> No\n");
    EXPECT_EQ(Entries().size(), static_cast<std::size_t>(rows));

    const ProcessResult undone = App("--yes undo-last-post");
    const std::vector<std::string> out = Lines(undone.out);
    ASSERT_GE(out.size(), 4u) << undone.out;
    EXPECT_EQ(out[0], question + " -> Yes");
    EXPECT_TRUE(out[1].starts_with("[confirm] Delete the " + std::to_string(rows - 1) + " time entries")) << out[1];
    EXPECT_EQ(out[2], "[report]");
    EXPECT_TRUE(out[3].starts_with("| No Entry in Journal     ")) << out[3];
    EXPECT_TRUE(out[3].ends_with(" Earn " + damaged[5] + " Date " + damaged[6])) << out[3];
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& line) {
                  return line.starts_with("| No Entry in Journal");
              }), 1);
    // The entry the journal lost is the one left.
    const std::map<std::string, std::string> left = Entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, damaged[10]);

    // A posting tells of the damage in its report, and still posts.
    const ProcessResult posted = App("--yes post");
    EXPECT_TRUE(Contains(posted.out, "[report]\n| " + damage + "\n")) << posted.out;
    EXPECT_EQ(Entries().size(), static_cast<std::size_t>(rows));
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
