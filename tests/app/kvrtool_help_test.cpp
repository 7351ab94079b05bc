// kvrtool's own command line: the full usage on request, one command's
// usage, the version, and a program folder that is not there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Path of the kvrtool binary, fixed at build time.
const std::string kTool = KVRTOOL_PATH;

// Substring test used for every usage check.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A line of the usage for every form of every command and for each option.
const std::vector<std::string> kUsageLines = {
    "kvrtool table dump --from binary|csv FILE",
    "kvrtool table load --from binary|csv FILE",
    "kvrtool table convert --from binary|csv --to binary|csv IN OUT",
    "kvrtool xml format FILE",
    "kvrtool xml compact FILE",
    "kvrtool xml value FILE PATH",
    "kvrtool company create FILE [--edition US|CA] [--demo]",
    "    --edition US|CA",
    "    --demo",
    "kvrtool company request FILE",
    "kvrtool company list FILE employees|wage-items|time",
    "kvrtool company fault FILE clear|show",
    "kvrtool company fault FILE request N before|after HRESULT [TEXT]",
    "kvrtool company fault FILE entry N STATUS [MESSAGE]",
    "kvrtool app DIR [--yes|--no] [--status] COMMAND...",
    "    --yes",
    "    --no",
    "    --status",
    "    open-payroll FILE",
    "    set-time ROW TEXT",
    "    undo-last-post",
    "kvrtool demo DIR",
    "kvrtool journal DIR [--last]",
    "    --last",
    "kvrtool --version",
};

TEST(KvrtoolHelp, HelpPrintsTheFullUsageToStandardOutput) {
    // Both spellings must print the whole usage on standard output, exit with 0 and hold every
    // line of kUsageLines.
    for (const std::string asked : {"--help", "-h"}) {
        SCOPED_TRACE(asked);
        const ProcessResult result = RunProcess(kTool + " " + asked);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with("usage: kvrtool COMMAND ARGUMENT...\n")) << result.out;
        for (const std::string& line : kUsageLines) EXPECT_TRUE(Contains(result.out, line)) << line;
    }
}

// The short usage each command prints after wrong arguments names the forms
// it knows: the full usage must hold every one, so that the two cannot drift
// apart unseen.
TEST(KvrtoolHelp, FullUsageHoldsEveryFormTheCommandsKnow) {
    const std::string full = RunProcess(kTool + " --help").out;
    // With no arguments, each command prints its short usage on standard error and exits with 2.
    for (const std::string command : {"table", "xml", "company", "app", "demo", "journal"}) {
        const ProcessResult shortUsage = RunProcess(kTool + " " + command);
        EXPECT_EQ(shortUsage.exitCode, 2) << command;
        std::size_t start = 0;
        while (start < shortUsage.err.size()) {
            // When the last line has no newline, find returns npos, substr takes the rest, and
            // start jumps to the end of the text.
            const std::size_t end = shortUsage.err.find('\n', start);
            std::string line = shortUsage.err.substr(start, end - start);
            start = end == std::string::npos ? shortUsage.err.size() : end + 1;
            // Only the "usage: " line, without its prefix, and indented lines carry forms.
            if (line.starts_with("usage: ")) {
                line.erase(0, 7);
            } else if (!line.starts_with(" ")) {
                continue;  // a heading or the problem found, not a form
            }
            line.erase(0, line.find_first_not_of(' '));
            // Drops leading spaces and any note from two spaces and "(" on; for example "X
            // (note)" becomes "X".
            line = line.substr(0, line.find("  ("));
            // Splits alternatives joined by " | " and checks each one against the full usage; "a |
            // b" gives "a", then "b". With npos as the length, substr takes the remainder.
            for (std::size_t bar = 0; bar != std::string::npos;) {
                const std::size_t next = line.find(" | ", bar);
                const std::string form = line.substr(bar, next == std::string::npos ? next : next - bar);
                EXPECT_TRUE(Contains(full, form)) << command << ": " << form;
                bar = next == std::string::npos ? next : next + 3;
            }
        }
    }
}

// Each command's own --help or -h must print something of its usage and nothing of another
// command's usage.
TEST(KvrtoolHelp, CommandHelpPrintsThatCommandsUsage) {
    const struct {
        std::string command;
        std::string has;
        std::string hasNot;
    } cases[] = {
        {"table", "kvrtool table convert --from binary|csv --to binary|csv IN OUT", "kvrtool journal DIR"},
        {"xml", "kvrtool xml value FILE PATH", "kvrtool table dump"},
        {"company", "kvrtool company fault FILE entry N STATUS [MESSAGE]", "kvrtool xml format"},
        {"app", "    show-state\n", "kvrtool company create"},
        {"demo", "kvrtool demo DIR", "kvrtool app DIR"},
        {"journal", "    --last", "kvrtool demo DIR"},
    };
    for (const auto& c : cases) {
        for (const std::string asked : {"--help", "-h"}) {
            SCOPED_TRACE(c.command + " " + asked);
            const ProcessResult result = RunProcess(kTool + " " + c.command + " " + asked);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(Contains(result.out, c.has)) << result.out;
            EXPECT_FALSE(Contains(result.out, c.hasNot)) << result.out;
        }
    }
}

TEST(KvrtoolHelp, VersionPrintsTheVersion) {
    const ProcessResult result = RunProcess(kTool + " --version");
    EXPECT_EQ(result.exitCode, 0);
    // The expected version comes from the KVR_VERSION macro supplied at build time.
    EXPECT_EQ(result.out, std::string("kvrtool ") + KVR_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(KvrtoolHelp, WrongArgumentsStillGiveTheShortUsageOnStandardError) {
    // An empty command line, an unknown command, extra words after --help or --version, and --help
    // after an unknown command all fall back to the general short usage and exit with 2.
    for (const std::string& args : {std::string(), std::string("frobnicate"), std::string("--help extra"),
                                    std::string("frobnicate --help"), std::string("--version extra")}) {
        SCOPED_TRACE(args);
        const ProcessResult result = RunProcess(kTool + " " + args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("usage: kvrtool table|xml|company|app|demo|journal ...\n")) << result.err;
    }
}

TEST(KvrtoolHelp, AppOnAFolderThatIsNotThereSaysSo) {
    TempDir dir;
    const std::string missing = dir.File("missing");
    // A folder that does not exist exits with 1 and is named in the message, before any command
    // runs.
    const ProcessResult result = RunProcess(kTool + " app '" + missing + "' show-state");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "The folder \"" + missing + "\" does not exist.\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace kvr::test
