// kvrtool table: the JSON dump, the loading routine's messages, conversion,
// and the exit statuses and first error lines the tool promises.
#include <gtest/gtest.h>

#include "memory_limit.h"
#include "tables/memtable.h"
#include "tables/schemas.h"
#include "test_support/run_process.h"
#include "test_support/temp_dir.h"

namespace kvr {
namespace {

using test::FirstLine;
using test::RunProcess;

// Builds a shell command line for the tool's table command. Callers wrap file paths in single
// quotes themselves, because the line is run through a shell: the /dev/full case relies on shell
// redirection and a subshell.
std::string Tool(const std::string& args) { return std::string(KVRTOOL_PATH) + " table " + args; }

// Each test gets its own TempDir in `dir`, so the files one test writes never meet another's.
class TableCommandTest : public ::testing::Test {
protected:
    // One row of every kind of value the dump writes.
    std::string SaveSample(TableFormat format, const char* name) {
        // The table has a first row with a value in every field and a second row with only Id set.
        // The dump must then show each type's value once, and null for each field that was never
        // set.
        TMemTable table("mtSample");
        table.DefaultFormat = format;
        table.FieldDefs.Add("Id", FieldType::Integer);
        table.FieldDefs.Add("Name", FieldType::String, 20);
        table.FieldDefs.Add("On", FieldType::Boolean);
        table.FieldDefs.Add("Rate", FieldType::Float);
        table.FieldDefs.Add("Money", FieldType::Currency);
        table.FieldDefs.Add("When", FieldType::DateTime);
        // The unique index is written into the dump's "indexes" array with its flags, here unique
        // true and all others false.
        table.IndexDefs.Add("ById", "Id", ixUnique);
        table.Open();
        table.Append();
        table.FieldByName("Id").SetAsInteger(-7);
        // This text checks escaping in the dump. Double quotes come out as \" and the single quote
        // is left as it is. The single byte 0xE9 is written as the two bytes C3 A9.
        table.FieldByName("Name").SetAsString("O'Brien \"Caf\xe9\"");
        table.FieldByName("On").SetAsBoolean(true);
        table.FieldByName("Rate").SetAsFloat(0.1);
        table.FieldByName("Money").SetAsCurrency(12.3456);
        // The DateTime is stored as a plain number, and the dump writes it back unchanged as
        // 45292.5.
        table.FieldByName("When").SetAsDateTime(45292.5);
        table.Post();
        table.Append();
        table.FieldByName("Id").SetAsInteger(8);
        table.Post();
        const std::string path = dir.File(name);
        // SaveToFile writes in the format set in DefaultFormat, so one routine makes both the
        // binary and the CSV sample.
        table.SaveToFile(path);
        return path;
    }
    test::TempDir dir;
};

TEST_F(TableCommandTest, DumpWritesFieldsIndexesAndRowsAsJson) {
    const std::string file = SaveSample(TableFormat::Binary, "sample.bin");
    const auto result = RunProcess(Tool("dump --from binary '" + file + "'"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Field widths follow the type: Integer, Float and Currency 10, String its size (20), Boolean
    // 5, DateTime 18. Every row has status 0.
    EXPECT_EQ(result.out,
              "{\"fields\":["
              "{\"name\":\"Id\",\"type\":\"Integer\",\"size\":0,\"label\":\"Id\",\"mask\":\"\",\"width\":10,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"},"
              "{\"name\":\"Name\",\"type\":\"String\",\"size\":20,\"label\":\"Name\",\"mask\":\"\",\"width\":20,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"},"
              "{\"name\":\"On\",\"type\":\"Boolean\",\"size\":0,\"label\":\"On\",\"mask\":\"\",\"width\":5,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"},"
              "{\"name\":\"Rate\",\"type\":\"Float\",\"size\":0,\"label\":\"Rate\",\"mask\":\"\",\"width\":10,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"},"
              "{\"name\":\"Money\",\"type\":\"Currency\",\"size\":0,\"label\":\"Money\",\"mask\":\"\",\"width\":10,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"},"
              "{\"name\":\"When\",\"type\":\"DateTime\",\"size\":0,\"label\":\"When\",\"mask\":\"\",\"width\":18,"
              "\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Data\",\"default\":\"\"}],"
              "\"indexes\":[{\"name\":\"ById\",\"fields\":\"Id\",\"descending\":false,\"caseInsensitive\":false,"
              "\"nonMaintained\":false,\"unique\":true}],"
              "\"rows\":["
              "{\"status\":0,\"values\":[-7,\"O'Brien \\\"Caf\xc3\xa9\\\"\",true,0.1,12.3456,45292.5]},"
              "{\"status\":0,\"values\":[8,null,null,null,null,null]}]}\n");
}

TEST_F(TableCommandTest, CsvFilesDumpTheSameValues) {
    const std::string binary = SaveSample(TableFormat::Binary, "sample.bin");
    const std::string csv = SaveSample(TableFormat::Csv, "sample.csv");
    const auto fromBinary = RunProcess(Tool("dump --from binary '" + binary + "'"));
    const auto fromCsv = RunProcess(Tool("dump --from csv '" + csv + "'"));
    ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err;
    // A CSV line cannot tell a null text or Boolean before the line's end from
    // an empty one: those read back as empty text and false.
    std::string expected = fromBinary.out;
    // Only the text and Boolean nulls change: "" and false. The Float, Currency and DateTime nulls
    // still read back as null from CSV.
    const std::string nulls = "[8,null,null,null,null,null]";
    expected.replace(expected.find(nulls), nulls.size(), "[8,\"\",false,null,null,null]");
    EXPECT_EQ(fromCsv.out, expected);
}

TEST_F(TableCommandTest, LoadGoesThroughTheLoadingRoutine) {
    TMemTable table("mtQBEmp");
    table.DefaultFormat = TableFormat::Binary;
    table.FieldDefs.Add("Id", FieldType::Integer);
    table.FieldDefs.Add("Clock", FieldType::Time);  // no copy for this type
    table.IndexDefs.Add("U", "Id", ixUnique);
    table.Open();
    // The Ids "", "0" and "3" go into a unique index. The expected output keeps only the rows 0
    // and 3, so two of the three rows clash once loaded.
    for (const char* id : {"", "0", "3"}) {
        table.Append();
        table.FieldByName("Id").SetAsString(id);
        table.FieldByName("Clock").SetAsString("10:00:00");
        table.Post();
    }
    const std::string file = dir.File("emp.bin");
    table.SaveToFile(file);
    // The loading routine's duplicate message goes to stderr, yet the command still exits 0 and
    // dumps what it loaded. The Time field is absent from the output altogether.
    const auto result = RunProcess(Tool("load --from binary '" + file + "'"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "LoadMemoryTable: Duplicate index value. Operation aborted.\n");
    EXPECT_NE(result.out.find("\"rows\":[{\"status\":0,\"values\":[0]},{\"status\":0,\"values\":[3]}]"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Clock"), std::string::npos);
}

TEST_F(TableCommandTest, CanonicalBinaryFileConvertsToTheSameBytes) {
    TMemTable emp("mtQBEmp");
    emp.DefaultFormat = TableFormat::Binary;
    // The employee table is built by CreateQBEmployeeTable, and its row includes the non-ASCII
    // byte 0xFC. Converting the saved file from binary to binary must reproduce it byte for byte
    // and print nothing.
    CreateQBEmployeeTable(emp);
    emp.Append();
    emp.FieldByName("LastName").SetAsString("M\xfcller");
    emp.FieldByName("ListId").SetAsString("80000001-1");
    emp.FieldByName("HiredDate").SetAsString("05/04/2018");
    emp.Post();
    const std::string in = dir.File("qbEmp.bin");
    emp.SaveToFile(in);
    const std::string out = dir.File("copy.bin");
    const auto result = RunProcess(Tool("convert --from binary --to binary '" + in + "' '" + out + "'"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::TempDir::Read(out), test::TempDir::Read(in));

}

TEST_F(TableCommandTest, FailuresPrintTheSystemsMessage) {
    // The two bad files are refused differently. The first gives "Invalid stream format". The
    // second matches the expected signature in its leading four bytes but ends after six bytes, so
    // reading runs out ("Stream read error").
    const std::string notTable = dir.Write("bad.bin", "TPX0....");
    const std::string truncated = dir.Write("cut.bin", std::string("TPF0\x03\xfb", 6));
    const std::string missing = dir.File("missing.bin");
    const struct {
        std::string args;
        std::string firstLine;
    } cases[] = {
        {"dump --from binary '" + notTable + "'", "Invalid stream format"},
        {"dump --from binary '" + truncated + "'", "Stream read error"},
        {"load --from binary '" + notTable + "'", "LoadMemoryTable:Invalid stream format"},
        {"load --from binary '" + truncated + "'", "LoadMemoryTable:Stream read error"},
        {"dump --from binary '" + missing + "'", "Cannot open file \"" + missing + "\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Only the first line of stderr is compared. Each failure must exit 1 and write nothing to
        // stdout.
        const auto result = RunProcess(Tool(c.args));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), c.firstLine);
    }
}

// A table file larger than the memory limit cannot be read whole.
TEST_F(TableCommandTest, RunningOutOfMemoryExitsWithOneAndSaysSo) {
    // Address-space limits do not work under AddressSanitizer, so such builds skip this test
    // rather than fail it.
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
    // A sparse file of 2^30 bytes uses almost no disk. Reading it whole under the limit from
    // WithMemoryLimit must end in "Out of memory" and exit status 1.
    const std::string huge = "'" + test::WriteSparseFile(dir, "huge.bin", std::uintmax_t{1} << 30) + "'";
    const auto result = RunProcess(test::WithMemoryLimit(test::kModestMemoryMiB, Tool("dump --from binary " + huge)));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Out of memory\n");
}

TEST_F(TableCommandTest, OutputThatCannotBeWrittenExitsWithOne) {
    const std::string file = SaveSample(TableFormat::Binary, "sample.bin");
    // Every write to /dev/full fails with ENOSPC, so the dump cannot write its output. The tool
    // must report this on stderr, which is still captured, and exit 1.
    const auto result = RunProcess("( " + Tool("dump --from binary '" + file + "'") + " >/dev/full )");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Cannot write to standard output. No space left on device\n");
}

TEST_F(TableCommandTest, WrongArgumentsExitWithStatusTwo) {
    // The refused cases are: no arguments, dump without a format or file, an unknown format, --to
    // given to dump, convert without --to, json as a convert target, and an unknown subcommand.
    for (const char* args : {"", "dump", "dump --from xml f", "dump --to binary f", "convert --from binary x y",
                             "convert --from binary --to json a b", "frobnicate"}) {
        SCOPED_TRACE(args);
        const auto result = RunProcess(Tool(args));
        EXPECT_EQ(result.exitCode, 2);
        // rfind with position 0 tests only whether stderr starts with the usage line.
        EXPECT_EQ(result.err.rfind("usage: kvrtool table", 0), 0u) << result.err;
    }
}

}  // namespace
}  // namespace kvr
