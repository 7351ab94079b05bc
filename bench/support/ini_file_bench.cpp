// The configuration at the largest size it may have (16 MB): the eight keys
// the start-up reads, one after the other, against reading one key. Prints
// both and their ratio; the goal is near 1.0, the file read and parsed once
// for all keys rather than once per key (which would make it near 8).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/ratio_reporter.h"
#include "support/file_io.h"
#include "support/ini_file.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;

// A file of many sections kept by hand, the program's two sections last.
class Setting {
public:
    Setting() {
        std::string text;
        for (int section = 0; text.size() < kMaxConfigFileBytes - 4096; ++section) {
            text += "[Other " + std::to_string(section) + "]\r\n";
            for (int key = 0; key < 20; ++key) text += "Key" + std::to_string(key) + "=some value of a key\r\n";
        }
        text += "[Quick Books]\r\nEarn Code Path=C:\\Korvex\\qbEarnCodes.bin\r\nNoTables=0\r\n";
        text += "[SPECIAL]\r\nQBCompany=C:\\Korvex\\Company.qbw\r\nQBEdition=0\r\n";
        path_ = folder_.Write("KVRTime.cfg", text);
    }
    const std::string& Path() const { return path_; }

private:
    test::TempDir folder_;
    std::string path_;
};

const Setting& TheSetting() {
    static const Setting setting;
    return setting;
}

void StartUpReads(benchmark::State& state) {
    for (auto _ : state) {
        const TIniFile ini(TheSetting().Path());
        for (const char* key : {"Earn Code Path", "Employee Path", "KX Employees", "Payroll File"})
            benchmark::DoNotOptimize(ini.ReadString("Quick Books", key, ""));
        benchmark::DoNotOptimize(ini.ReadInteger("Quick Books", "NoTables", 0));
        for (const char* key : {"TMarlo", "QBEdition", "QBCompany"})
            benchmark::DoNotOptimize(ini.ReadString("SPECIAL", key, ""));
    }
}
BENCHMARK(StartUpReads)->Unit(benchmark::kMillisecond);

void OneKey(benchmark::State& state) {
    for (auto _ : state) {
        const TIniFile ini(TheSetting().Path());
        benchmark::DoNotOptimize(ini.ReadString("SPECIAL", "QBCompany", ""));
    }
}
BENCHMARK(OneKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double reads = reporter.TimeOf("StartUpReads");
    const double once = reporter.TimeOf("OneKey");
    if (reads > 0 && once > 0) {
        std::printf("\n8 start-up keys / 1 key from a fresh read of a 16 MB configuration (CPU time, goal near 1):\n"
                    "  %.2f ms / %.2f ms = %.2fx\n",
                    reads, once, reads / once);
    }
    benchmark::Shutdown();
    return 0;
}
