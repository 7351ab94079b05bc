// Start-up of the main window against loading the same files alone with
// LoadFromFile, for two program folders: the two QuickBooks caches (9,999
// employees, 9,999 wage items), and those plus a 9,999-employee time-system
// list and a 100,000-row payroll. Start-up reads each file through the
// scratch table and moves its rows into its table; the goal is at most 1.2x
// the plain loads. Loads sort an index when it is first used, so the plain
// loads sort nothing, while start-up makes each table's first index current;
// the same loads with those indexes made current are shown beside them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"
#include "support/datetime.h"
#include "tables/schemas.h"

namespace {

using kvr::TableFormat;
using kvr::TMemTable;

// Used for the employee cache, the wage items, the time-system list and the cycle of payroll IDs.
constexpr int kEmployees = 9999;
constexpr int kPayrollRows = 100000;

// A file to load: its name in the folder, the format the table reads it with, and the index made
// current when loading is meant to match start-up.
struct CacheFile {
    const char* name;
    TableFormat format;
    const char* firstIndex;
};
constexpr CacheFile kCaches[] = {{"qbEmp.bin", TableFormat::Binary, "QBEmpIndex1"},
                                 {"qbEarnCodes.bin", TableFormat::Binary, "QBPayIndex1"}};
// The two exports are stored as CSV despite their .bin names, matching the format WriteExports
// saves them in.
constexpr CacheFile kAllFiles[] = {{"qbEmp.bin", TableFormat::Binary, "QBEmpIndex1"},
                                   {"qbEarnCodes.bin", TableFormat::Binary, "QBPayIndex1"},
                                   {"kxEmp.bin", TableFormat::Csv, "EmpIDX"},
                                   {"qbData.bin", TableFormat::Csv, "PyIndex1"}};

const char* const kLastNames[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis"};

// Names repeat by design: i=8 and i=7824 both give "Smith8", since 7824 is a multiple of 8 and
// 7824 % 977 is 8; first names repeat every 313 rows.
std::string LastName(int i) { return std::string(kLastNames[i % 8]) + std::to_string(i % 977); }
std::string FirstName(int i) { return "First" + std::to_string(i % 313); }

// Writes one employee row and one wage row per i into binary tables built by the program's own
// schema functions.
void WriteCaches(const std::filesystem::path& folder) {
    TMemTable employees("mtQBEmp");
    employees.DefaultFormat = TableFormat::Binary;
    kvr::CreateQBEmployeeTable(employees);
    TMemTable wages("mtQBPay");
    wages.DefaultFormat = TableFormat::Binary;
    kvr::CreateQBWageTable(wages);
    for (int i = 0; i < kEmployees; ++i) {
        employees.Append();
        employees.FieldByName("LastName").SetAsString(LastName(i));
        employees.FieldByName("FirstName").SetAsString(FirstName(i));
        // Date serials cycle through 3,000 consecutive days.
        employees.FieldByName("HiredDate").SetAsFloat(40000 + i % 3000);
        employees.FieldByName("Addr1").SetAsString(std::to_string(i) + " Main Street");
        // Every tenth employee (i = 0, 10, 20, ...) is inactive.
        employees.FieldByName("IsActive").SetAsBoolean(i % 10 != 0);
        // Rows where i is a multiple of 3 are left without an ID.
        if (i % 3 != 0) employees.FieldByName("ID").SetAsInteger(1000 + i);
        employees.FieldByName("ListId").SetAsString("80000" + std::to_string(10000 + i) + "-1234567890");
        employees.Post();
        wages.Append();
        wages.FieldByName("ListId").SetAsString("90000" + std::to_string(10000 + i) + "-1234567890");
        wages.FieldByName("Name").SetAsString("Wage item " + std::to_string(i));
        wages.FieldByName("WageType").SetAsString("Hourly");
        wages.FieldByName("IsActive").SetAsBoolean(true);
        // As i never reaches 9999, this is simply i + 1, giving 1 to 9999.
        wages.FieldByName("EID").SetAsString(std::to_string(i % 9999 + 1));
        wages.Post();
    }
    employees.SaveToFile((folder / "qbEmp.bin").string());
    wages.SaveToFile((folder / "qbEarnCodes.bin").string());
}

// The time-system list is defined field by field here, while the payroll table comes from
// CreatePayrollTable; the list's ListId is never filled.
void WriteExports(const std::filesystem::path& folder) {
    TMemTable kx("mtKXEmp");
    kx.DefaultFormat = TableFormat::Csv;
    kx.FieldDefs.Add("Id", kvr::FieldType::Integer);
    kx.FieldDefs.Add("Last Name", kvr::FieldType::String, 20);
    kx.FieldDefs.Add("First Name", kvr::FieldType::String, 15);
    kx.FieldDefs.Add("Hire Date", kvr::FieldType::DateTime);
    kx.FieldDefs.Add("ListId", kvr::FieldType::String, 20);
    kx.FieldDefs.Add("Dept", kvr::FieldType::String, 10);
    // EmpIDX is the index made current for this file in kAllFiles.
    kx.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
    // Unique on Id, which holds because Ids run 1000 to 10998 without repeats.
    kx.IndexDefs.Add("EmpIDX2", "Id", kvr::ixUnique);
    kx.Open();
    for (int i = 0; i < kEmployees; ++i) {
        kx.Append();
        kx.FieldByName("Id").SetAsInteger(1000 + i);
        kx.FieldByName("Last Name").SetAsString(LastName(i));
        kx.FieldByName("First Name").SetAsString(FirstName(i));
        kx.FieldByName("Hire Date").SetAsDateTime(40000 + i % 3000);
        kx.FieldByName("Dept").SetAsString("D" + std::to_string(i % 40));
        kx.Post();
    }
    kx.SaveToFile((folder / "kxEmp.bin").string());

    TMemTable pay("mtPay");
    pay.DefaultFormat = TableFormat::Csv;
    kvr::CreatePayrollTable(pay, 1);
    const char* const earnCodes[] = {"REG", "OT", "SICK", "VAC"};
    for (int i = 0; i < kPayrollRows; ++i) {
        pay.Append();
        // Ids cycle through the time-system list's 1000 to 10998, so every payroll row matches a
        // listed employee.
        pay.FieldByName("Id").SetAsInteger(1000 + i % kEmployees);
        pay.FieldByName("Dept").SetAsString("D" + std::to_string(i % 40));
        // The code changes every 9,999 rows: rows 0 to 9998 are REG, 9999 to 19997 OT, and the
        // cycle restarts after VAC.
        pay.FieldByName("Earn").SetAsString(earnCodes[(i / kEmployees) % 4]);
        pay.FieldByName("Rate").SetAsFloat(18.5 + i % 7);
        // One day per 39,996 rows, so the 100,000 rows fall on December 1, 2 and 3 (99999 / 39996
        // = 2).
        pay.FieldByName("Date").SetAsDateTime(kvr::EncodeDate(2026, 12, 1) + (i / (4 * kEmployees)));
        pay.FieldByName("Time").SetAsInteger(240 + i % 300);
        pay.Post();
    }
    pay.SaveToFile((folder / "qbData.bin").string());
}

// The files are written on the first call in a process into a fixed temp-folder name and reused by
// every later call.
const std::filesystem::path& CachesFolder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "kvr-startup-bench-caches";
        std::filesystem::create_directories(path);
        WriteCaches(path);
        return path;
    }();
    return folder;
}

// A separate folder, so the caches-only folder holds no export files.
const std::filesystem::path& AllFilesFolder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "kvr-startup-bench-all";
        std::filesystem::create_directories(path);
        WriteCaches(path);
        WriteExports(path);
        return path;
    }();
    return folder;
}

// Loads the files with LoadFromFile; readyForUse also makes each table's
// first index current, as start-up leaves them.
template <std::size_t N>
void LoadAlone(const std::filesystem::path& folder, const CacheFile (&files)[N], bool readyForUse) {
    // Each file goes into a fresh table that is destroyed at the end of its loop pass, so freeing
    // the rows is timed as well.
    for (const CacheFile& file : files) {
        TMemTable table("mtPlain");
        table.DefaultFormat = file.format;
        table.LoadFromFile((folder / file.name).string());
        // Making the index current sorts it, the work the plain loads otherwise put off until
        // first use.
        if (readyForUse) table.SetIndexName(file.firstIndex);
        // Reading the row count keeps the load from being treated as unused.
        benchmark::DoNotOptimize(table.StoredRowCount());
    }
}

void StartUpIn(benchmark::State& state, const std::filesystem::path& folder) {
    for (auto _ : state) {
        kvr::TScriptedView view;
        view.Unscripted(false);
        // A new view and window each iteration, so every pass starts up from an empty window in
        // the given folder.
        kvr::TfrmQBExp window(view, folder.string());
        window.FormCreate();
        // Touches the payroll and employee tables so the loads FormCreate did count as used.
        benchmark::DoNotOptimize(window.mtPay.StoredRowCount() + window.mtQBEmp.StoredRowCount());
        state.PauseTiming();  // the closing log entry is not start-up
        window.FormDestroy();
        state.ResumeTiming();
    }
}

void CachesAlone(benchmark::State& state) {
    for (auto _ : state) LoadAlone(CachesFolder(), kCaches, false);
}
void CachesReadyForUse(benchmark::State& state) {
    for (auto _ : state) LoadAlone(CachesFolder(), kCaches, true);
}
void CachesStartUp(benchmark::State& state) { StartUpIn(state, CachesFolder()); }
void AllFilesAlone(benchmark::State& state) {
    for (auto _ : state) LoadAlone(AllFilesFolder(), kAllFiles, false);
}
void AllFilesReadyForUse(benchmark::State& state) {
    for (auto _ : state) LoadAlone(AllFilesFolder(), kAllFiles, true);
}
void AllFilesStartUp(benchmark::State& state) { StartUpIn(state, AllFilesFolder()); }

// The caches-only runs are short, so half a second of minimum time is given; the larger folder
// gets a full second.
BENCHMARK(CachesAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(CachesReadyForUse)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(CachesStartUp)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(AllFilesAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(AllFilesReadyForUse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(AllFilesStartUp)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Looks up the three runs of one folder by name prefix; the line is skipped when either plain load
// has no time, as when a filter left it out.
void PrintRatios(const kvr::bench::RatioReporter& reporter, const char* what, const std::string& prefix) {
    const double alone = reporter.TimeOf(prefix + "Alone");
    const double ready = reporter.TimeOf(prefix + "ReadyForUse");
    const double startUp = reporter.TimeOf(prefix + "StartUp");
    // startUp is not checked, so a filtered-out start-up run prints as zero.
    if (alone <= 0 || ready <= 0) return;
    std::printf("%s: start-up / loaded alone (goal at or below 1.2): %.1f ms / %.1f ms = %.2f; "
                "/ loaded alone on their first index: %.1f ms = %.2f  (CPU time)\n",
                what, startUp, alone, startUp / alone, ready, startUp / ready);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    // The reporter keeps each run's CPU time by name, so the ratios can be printed after every
    // benchmark has finished.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatios(reporter, "two caches", "Caches");
    PrintRatios(reporter, "caches, time-system list and 100,000-row payroll", "AllFiles");
    benchmark::Shutdown();
    return 0;
}
