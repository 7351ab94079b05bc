// Auto Link and the start-up relink over 1,000, 3,000 and 9,999 employees,
// with the window's burdens in place: a view listening to each table, the
// link buttons following every scroll of the QuickBooks employees (counting
// them under the filter, as the window's enabling does), and the filter
// "Show Only Employees Needing to be Joined" ticked. Prints the time per
// employee of each size: linear work keeps it level as the lists grow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/quiet_screen.h"
#include "common/ratio_reporter.h"
#include "matching/employee_lists.h"
#include "matching/linking.h"
#include "matching/scroll_follower.h"
#include "support/datetime.h"
#include "tables/schemas.h"

namespace {

using namespace kvr;

constexpr int kSizes[] = {1000, 3000, 9999};

// Both employee lists of n employees each, matching by names and hire date;
// every fifth QuickBooks employee is linked already, and every QuickBooks
// last name carries "&apos;" for Auto Link to clean.
struct Lists {
    explicit Lists(int n, bool tmarlo, bool filtered)
        : linking{screen, screen, mtQBEmp, mtKXEmp, tmarlo, &linkButtons, {}} {
        HookQBEmployeeFilter(mtQBEmp);
        CreateQBEmployeeTable(mtQBEmp);
        mtKXEmp.FieldDefs.Add("Id", FieldType::Integer);
        mtKXEmp.FieldDefs.Add("Last Name", FieldType::String, 20);
        mtKXEmp.FieldDefs.Add("First Name", FieldType::String, 15);
        mtKXEmp.FieldDefs.Add("Hire Date", FieldType::DateTime);
        mtKXEmp.FieldDefs.Add("ListId", FieldType::String, 20);
        mtKXEmp.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
        mtKXEmp.IndexDefs.Add("EmpIDX2", "Id", ixUnique);
        mtKXEmp.Open();
        for (int i = 0; i < n; ++i) {
            const std::string number = std::to_string(i);
            const TDateTime hired = EncodeDate(2000 + i % 20, 1 + i % 12, 1 + i % 28);
            mtQBEmp.Append();
            mtQBEmp.FieldByName("ListID").SetAsString("80000" + number + "-1357924680");
            mtQBEmp.FieldByName("LastName").SetAsString("O&apos;Family" + number);
            mtQBEmp.FieldByName("FirstName").SetAsString("Given" + number);
            mtQBEmp.FieldByName("HiredDate").SetAsDateTime(hired);
            mtQBEmp.FieldByName("ID").SetAsInteger(i % 5 == 0 ? 10000 + i : 0);
            mtQBEmp.Post();
            mtKXEmp.Append();
            mtKXEmp.FieldByName("Id").SetAsInteger(10000 + i);
            mtKXEmp.FieldByName("Last Name").SetAsString("O'Family" + number);
            mtKXEmp.FieldByName("First Name").SetAsString("Given" + number);
            mtKXEmp.FieldByName("Hire Date").SetAsDateTime(hired);
            mtKXEmp.Post();
        }
        mtQBEmp.AddChangeListener([this](const TableChange&) { ++viewChanges; });
        mtKXEmp.AddChangeListener([this](const TableChange&) { ++viewChanges; });
        cbRefClick(mtQBEmp, filtered);
    }

    bench::QuietScreen screen;
    TMemTable mtQBEmp{"mtQBEmp"};
    TMemTable mtKXEmp{"mtKXEmp"};
    long viewChanges = 0;
    long linkButtonRuns = 0;
    TScrollFollower linkButtons{mtQBEmp,
                                [this] { linkButtonRuns += mtQBEmp.RecordCount() > 0 && mtKXEmp.RecordCount() > 0; }};
    EmployeeLinking linking;
};

void Report(benchmark::State& state, int employees) {
    state.SetItemsProcessed(state.iterations() * employees);
    state.counters["per_employee"] = benchmark::Counter(
        static_cast<double>(employees), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Auto Link on fresh lists for every run: with the filter ticked, or in the
// TMarlo variant, each link then also written onto the time-system list
// through a key range.
void AutoLink(benchmark::State& state, bool tmarlo, bool filtered) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Lists lists(n, tmarlo, filtered);
        state.ResumeTiming();
        AutoLinkEmployees(lists.linking);
        state.PauseTiming();
        if (cbRefClick(lists.mtQBEmp, true) != "0 Employees") state.SkipWithError("employees left unlinked");
        state.ResumeTiming();
    }
    Report(state, n);
}

// The start-up relink of the TMarlo variant after every employee was linked.
void RelinkTMarlo(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Lists lists(n, true, false);
    AutoLinkEmployees(lists.linking);
    for (auto _ : state) RelinkTMarloEmployees(lists.linking);
    Report(state, n);
}

BENCHMARK_CAPTURE(AutoLink, Filtered, false, true)->Arg(1000)->Arg(3000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AutoLink, TMarlo, true, false)->Arg(1000)->Arg(3000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK(RelinkTMarlo)->Arg(1000)->Arg(3000)->Arg(9999)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per employee (CPU), and its growth against 1,000 employees (goal: about 1.0x, linear):\n");
    for (const char* name : {"AutoLink/Filtered", "AutoLink/TMarlo", "RelinkTMarlo"}) {
        const double base = reporter.TimeOf(std::string(name) + "/1000") / 1000;
        for (const int n : kSizes) {
            const double total = reporter.TimeOf(std::string(name) + "/" + std::to_string(n));
            if (total <= 0 || base <= 0) continue;
            const double perEmployee = total / n;
            std::printf("  %-17s %5d employees %9.2f ms  %7.2f us/employee  %5.2fx\n", name, n, total,
                        perEmployee * 1000, perEmployee / base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
