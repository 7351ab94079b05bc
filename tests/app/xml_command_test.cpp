// kvrtool xml: format, compact and value over a file, and its errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_limit.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr {
namespace {

using test::RunProcess;

// Each test runs the built kvrtool binary as its own process through a shell command line, so the
// exit code, standard output and standard error are checked exactly as a user would see them.
class XmlCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Builds the shell command from KVRTOOL_PATH, the xml subcommand and the caller's arguments.
    // The arguments are not quoted, so the shell splits them on spaces.
    std::string Tool(const std::string& args) { return std::string(KVRTOOL_PATH) + " xml " + args; }
    // Writes the bytes to in.xml in the temporary directory and returns its path in single quotes,
    // so a path with spaces stays one shell word. Every call overwrites the same file.
    std::string Write(const std::string& bytes) { return "'" + dir.Write("in.xml", bytes) + "'"; }
};

TEST_F(XmlCommandTest, PrintsTheIndentedCompactAndValueForms) {
    // The input starts with a declaration and a CRLF, and neither appears in any expected output.
    // Its text holds an apostrophe and a byte above ASCII.
    const std::string file = Write(
        "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRs><EmployeeQueryRs requestID=\"1\">"
        "<EmployeeRet><Name>Caf\xE9 O'Neil</Name></EmployeeRet></EmployeeQueryRs></QBXMLMsgsRs></QBXML>");
    // format puts each tag and each text on its own line, indented two spaces per depth, and
    // escapes the apostrophe as &apos;, while compact keeps it raw. value takes a slash path below
    // the root: a lowercased first step still matches, the last step can name an attribute, and a
    // missing path prints an empty line with exit 0.
    const struct {
        std::string args;
        std::string out;
    } cases[] = {
        {"format " + file,
         "<QBXML>\n  <QBXMLMsgsRs>\n    <EmployeeQueryRs requestID=\"1\">\n      <EmployeeRet>\n        <Name>\n"
         "          Caf\xE9 O&apos;Neil\n        </Name>\n      </EmployeeRet>\n    </EmployeeQueryRs>\n"
         "  </QBXMLMsgsRs>\n</QBXML>\n"},
        {"compact " + file,
         "<QBXML><QBXMLMsgsRs><EmployeeQueryRs requestID=\"1\"><EmployeeRet><Name>Caf\xE9 O'Neil</Name>"
         "</EmployeeRet></EmployeeQueryRs></QBXMLMsgsRs></QBXML>\n"},
        {"value " + file + " QBXMLMsgsRs/EmployeeQueryRs/EmployeeRet/Name", "Caf\xE9 O'Neil\n"},
        {"value " + file + " qbxmlmsgsrs/EmployeeQueryRs/requestID", "1\n"},
        {"value " + file + " Missing", "\n"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the arguments of the failing case.
        SCOPED_TRACE(c.args);
        const auto result = RunProcess(Tool(c.args));
        // Streams stderr into the failure message, so a nonzero exit shows the tool's own
        // complaint.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(XmlCommandTest, AReaderErrorGivesCodePositionAndMessage) {
    // The first line of stderr is the error code, a one-based character position and the message.
    // In "<a> <b></a>" the stray close tag starts at character 8. The declaration alone is 23
    // characters with its newline, so the expected tag is missing at 24, one past the end.
    const struct {
        std::string text;
        std::string firstLine;
    } cases[] = {
        {"<a> <b></a>", "1001 8 Close tag expected"},
        {"</a>", "1002 1 Open tag missed"},
        {"<?xml version=\"1.0\" ?>\n", "1003 24 Tag expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = Write(c.text);
        // All three subcommands must fail the same way and print nothing, so a reader error stops
        // each of them before any output.
        for (const std::string& args : {"format " + file, "compact " + file, "value " + file + " a"}) {
            const auto result = RunProcess(Tool(args));
            // Exit code 1 marks bad input or a failed run, while 2 marks bad usage, as the next
            // test shows.
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(test::FirstLine(result.err), c.firstLine);
        }
    }
}

TEST_F(XmlCommandTest, WrongArgumentsAndMissingFiles) {
    const std::string file = Write("<a/>");
    // An empty argument list, a subcommand without a file, an extra argument, value without its
    // path and the unknown subcommand print each count as usage errors.
    for (const std::string& args : std::vector<std::string>{"", "format", "format " + file + " extra", "value " + file, "print " + file}) {
        SCOPED_TRACE(args);
        const auto result = RunProcess(Tool(args));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: kvrtool xml"), std::string::npos);
    }
    // A file that cannot be opened gives exit 1, not 2, and the message names the file.
    const auto missing = RunProcess(Tool("format '" + dir.File("absent.xml") + "'"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("absent.xml"), std::string::npos);
}

// Each level's two lines are indented by twice its depth, so formatting the
// whole text at once would need about 1.8 GB for these 30,000 levels; printed
// line by line it fits in a modest limit. The output goes through wc -c.
TEST_F(XmlCommandTest, ADeepTextFormatsWithinAModestMemoryLimit) {
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
    constexpr int kDepth = 30000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) text += "<a>";
    for (int i = 0; i < kDepth; ++i) text += "</a>";
    // The innermost level prints "<a/>\n" after 2*(kDepth-1) spaces. Each of the other kDepth-1
    // levels prints an open line and a close line, each with 2*level spaces. The close line is one
    // byte longer, so level 0 adds 4 + 5 = 9 = 2*(0+4)+1.
    std::uint64_t expectedBytes = 2 * (kDepth - 1) + std::string("<a/>\n").size();
    for (std::uint64_t level = 0; level + 1 < kDepth; ++level) {
        expectedBytes += 2 * (2 * level + std::string("<a>\n").size()) + 1;
    }
    // The braces run the limited tool and then echo its exit status to stderr. The status survives
    // the pipe, and wc -c turns stdout into just the byte count.
    const std::string command =
        "{ " + test::WithMemoryLimit(test::kModestMemoryMiB, Tool("format " + Write(text))) + "; echo \"exit $?\" >&2; }";
    const auto result = RunProcess("( " + command + " | wc -c )");
    EXPECT_EQ(result.err, "exit 0\n");
    EXPECT_EQ(result.out, std::to_string(expectedBytes) + "\n");
}

// A file of zeros larger than the memory limit cannot be read whole.
TEST_F(XmlCommandTest, RunningOutOfMemoryExitsWithOneAndSaysSo) {
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
    // 1 << 30 bytes is 1 GiB.
    const std::string file = "'" + test::WriteSparseFile(dir, "huge.xml", std::uintmax_t{1} << 30) + "'";
    for (const std::string& args : {"format " + file, "compact " + file, "value " + file + " a"}) {
        SCOPED_TRACE(args);
        const auto result = RunProcess(test::WithMemoryLimit(test::kModestMemoryMiB, Tool(args)));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Out of memory\n");
    }
}

TEST_F(XmlCommandTest, OutputThatCannotBeWrittenExitsWithOne) {
    const std::string file = Write("<a>text</a>");
    for (const std::string& args : {"format " + file, "compact " + file, "value " + file + " a"}) {
        SCOPED_TRACE(args);
        // /dev/full can be opened but fails every write with no space left, so the tool's failed
        // write must show up as exit 1 with the system's message.
        const auto result = RunProcess("( " + Tool(args) + " >/dev/full )");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Cannot write to standard output. No space left on device\n");
    }
}

}  // namespace
}  // namespace kvr
