// Loading wide table files through the loading routine against reading the
// same bytes with LoadFromBytes alone. Both must grow in proportion to the
// number of values: the routine defines every field and copies every row
// field by field, so a name look-up that walks the field list would make it
// quadratic in the number of columns. Prints the routine's cost over the
// plain load for each shape; that ratio must not grow with the width.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ratio_reporter.h"
#include "support/file_io.h"
#include "tables/load_memory_table.h"
#include "tables/memtable.h"

namespace {

using kvr::TMemTable;

struct Shape {
    int columns;
    int rows;
};
constexpr Shape kShapes[] = {{10000, 1}, {20000, 1}, {40000, 1}, {1000, 5000}};

std::string FileOf(const Shape& shape) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kvr-wide-" + std::to_string(shape.columns) + "x" + std::to_string(shape.rows) + ".bin"))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    TMemTable table("mtWide");
    table.DefaultFormat = kvr::TableFormat::Binary;
    for (int c = 0; c < shape.columns; ++c) table.FieldDefs.Add("Column" + std::to_string(c), kvr::FieldType::Integer);
    table.Open();
    for (int r = 0; r < shape.rows; ++r) {
        table.Append();
        for (int c = 0; c < shape.columns; ++c) table.Fields(c).SetAsInteger(r + c);
        table.Post();
    }
    table.SaveToFile(path);
    return path;
}

void Plain(benchmark::State& state) {
    const std::string path = FileOf(kShapes[state.range(0)]);
    for (auto _ : state) {
        TMemTable table("mtWide");
        table.DefaultFormat = kvr::TableFormat::Binary;
        table.LoadFromFile(path);
        benchmark::DoNotOptimize(table.StoredRowCount());
    }
}

void Routine(benchmark::State& state) {
    const std::string path = FileOf(kShapes[state.range(0)]);
    TMemTable scratch("mtDummy");
    scratch.DefaultFormat = kvr::TableFormat::Binary;
    const kvr::TU_Table util;
    for (auto _ : state) {
        TMemTable target("mtTarget");
        kvr::LoadMemoryTable(path, target, kvr::TableLoader{scratch, util, {}, {}});
        benchmark::DoNotOptimize(target.StoredRowCount());
    }
}

BENCHMARK(Plain)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Routine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nloading routine / LoadFromFile alone (must not grow with the width):\n");
    for (int i = 0; i < 4; ++i) {
        const double plain = reporter.TimeOf("Plain/" + std::to_string(i));
        const double routine = reporter.TimeOf("Routine/" + std::to_string(i));
        if (plain <= 0) continue;
        std::printf("  %6d columns x %5d rows: %9.1f ms / %9.1f ms = %.2f  (CPU time)\n", kShapes[i].columns,
                    kShapes[i].rows, routine, plain, routine / plain);
    }
    benchmark::Shutdown();
    return 0;
}
