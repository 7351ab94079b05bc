// Start-up of the main window over a program folder with a 9,999-employee
// cache and a 9,999-wage-item cache, against loading the same two files
// alone with LoadFromFile. Start-up reads each file through the scratch
// table and moves its rows into its table; the goal is at most 1.2x the
// plain loads. Loads sort an index when it is first used, so the plain load
// sorts nothing, while start-up makes each table's first index current; the
// same loads with that index made current are shown beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ratio_reporter.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"
#include "tables/schemas.h"

namespace {

using kvr::TMemTable;

constexpr int kRows = 9999;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "kvr-startup-bench";
        std::filesystem::create_directories(path);
        TMemTable employees("mtQBEmp");
        employees.DefaultFormat = kvr::TableFormat::Binary;
        kvr::CreateQBEmployeeTable(employees);
        TMemTable wages("mtQBPay");
        wages.DefaultFormat = kvr::TableFormat::Binary;
        kvr::CreateQBWageTable(wages);
        const char* const last[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis"};
        for (int i = 0; i < kRows; ++i) {
            employees.Append();
            employees.FieldByName("LastName").SetAsString(std::string(last[i % 8]) + std::to_string(i % 977));
            employees.FieldByName("FirstName").SetAsString("First" + std::to_string(i % 313));
            employees.FieldByName("HiredDate").SetAsFloat(40000 + i % 3000);
            employees.FieldByName("Addr1").SetAsString(std::to_string(i) + " Main Street");
            employees.FieldByName("IsActive").SetAsBoolean(i % 10 != 0);
            if (i % 3 != 0) employees.FieldByName("ID").SetAsInteger(1000 + i);
            employees.FieldByName("ListId").SetAsString("80000" + std::to_string(10000 + i) + "-1234567890");
            employees.Post();
            wages.Append();
            wages.FieldByName("ListId").SetAsString("90000" + std::to_string(10000 + i) + "-1234567890");
            wages.FieldByName("Name").SetAsString("Wage item " + std::to_string(i));
            wages.FieldByName("WageType").SetAsString("Hourly");
            wages.FieldByName("IsActive").SetAsBoolean(true);
            wages.FieldByName("EID").SetAsString(std::to_string(i % 9999 + 1));
            wages.Post();
        }
        employees.SaveToFile((path / "qbEmp.bin").string());
        wages.SaveToFile((path / "qbEarnCodes.bin").string());
        return path;
    }();
    return folder;
}

// Loads both caches with LoadFromFile; readyForUse also makes each table's
// first index current, as start-up leaves them.
void LoadBoth(bool readyForUse) {
    TMemTable a("mtQBEmp"), b("mtQBPay");
    a.DefaultFormat = b.DefaultFormat = kvr::TableFormat::Binary;
    a.LoadFromFile((Folder() / "qbEmp.bin").string());
    b.LoadFromFile((Folder() / "qbEarnCodes.bin").string());
    if (readyForUse) {
        a.SetIndexName("QBEmpIndex1");
        b.SetIndexName("QBPayIndex1");
    }
    benchmark::DoNotOptimize(a.StoredRowCount() + b.StoredRowCount());
}

void PlainLoads(benchmark::State& state) {
    for (auto _ : state) LoadBoth(false);
}

void PlainLoadsReadyForUse(benchmark::State& state) {
    for (auto _ : state) LoadBoth(true);
}

void StartUp(benchmark::State& state) {
    const std::string folder = Folder().string();
    for (auto _ : state) {
        kvr::TScriptedView view;
        view.Unscripted(false);
        kvr::TfrmQBExp window(view, folder);
        window.FormCreate();
        benchmark::DoNotOptimize(window.mtQBEmp.StoredRowCount() + window.mtQBPay.StoredRowCount());
        state.PauseTiming();  // closing and the log entry are not start-up
        window.FormDestroy();
        state.ResumeTiming();
    }
}

BENCHMARK(PlainLoads)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(PlainLoadsReadyForUse)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.TimeOf("PlainLoads");
    const double startUp = reporter.TimeOf("StartUp");
    const double ready = reporter.TimeOf("PlainLoadsReadyForUse");
    if (plain > 0 && ready > 0) {
        std::printf("\nstart-up / the two caches loaded alone (goal at or below 1.2): %.1f ms / %.1f ms = %.2f  (CPU time)\n",
                    startUp, plain, startUp / plain);
        std::printf("start-up / the same loads on their first index, as start-up leaves them: %.1f ms / %.1f ms = %.2f\n",
                    startUp, ready, startUp / ready);
    }
    benchmark::Shutdown();
    return 0;
}
