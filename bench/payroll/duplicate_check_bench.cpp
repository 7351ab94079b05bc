// The duplicate check of the posting pass: a payroll of 100,000 rows against
// the 100,000 time entries QuickBooks holds over its dates, all of them this
// program's as the journal tells. The program's own cost (building the
// query, converting and reading the answer, reading every entry, the
// journal's history, and matching each row to its entry by hash) against the
// simulator's cost of answering the query; QuickBooks is replayed for the
// program's side, its answer recorded once from the simulator. Goal: the
// program at or below the simulator. The matching alone is also timed at
// 100,000 and at 400,000 rows: nothing in it grows faster than the rows, so
// the time per row grows only as its tables outgrow the processor's caches
// (quadratic work would take four times as long per row).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/quiet_screen.h"
#include "common/ratio_reporter.h"
#include "common/replayed_quickbooks.h"
#include "payroll/duplicate_check.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "support/ini_file.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;

constexpr int kRows = 100000;
constexpr int kEmployees = 1000;
constexpr int kDays = 50;  // one employee's two wage items on each of them

std::string Date(int day) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-%02d-%02d", 3 + day / 25, 1 + day % 25);
    return text;
}

// Entry i: employee i % kEmployees, wage item (i / kEmployees) % 2, day
// i / (2 * kEmployees); eight hours.
struct Company {
    Company() {
        qbsim::CompanyFile::Create(path, "Duplicates", qbsim::Edition::US);
        qbsim::CompanyFile file(path);
        file.BeginTransaction();
        for (int e = 0; e < kEmployees; ++e) {
            qbsim::Employee employee;
            employee.name = "Employee " + std::to_string(e);
            employees.push_back(file.AddEmployee(employee));
        }
        for (const char* name : {"Regular Pay", "Overtime Rate", "Sick Hourly"}) {
            qbsim::WageItem item;
            item.name = name;
            item.wageType = "HourlyRegular";
            wageItems.push_back(file.AddWageItem(item));
        }
        for (int i = 0; i < kRows; ++i) {
            qbsim::TimeEntry entry;
            entry.txnDate = Date(i / (2 * kEmployees));
            entry.entityListID = employees[static_cast<std::size_t>(i % kEmployees)];
            entry.payrollItemListID = wageItems[static_cast<std::size_t>((i / kEmployees) % 2)];
            entry.durationSeconds = 8 * 3600;
            entry.billableStatus = "NotBillable";
            txnIDs.push_back(file.AddTimeEntry(entry).txnID);
        }
        file.Commit();
        ini.WriteString("SPECIAL", "QBCompany", path);
        XmlLines lines;
        BuildTimeEntryQuery(Date(0), Date(kDays - 1))->FormatXml(&lines);
        AddQBXMLHeader(lines, true);
        query = lines.Text();
        answer = bench::SimulatorAnswerTo(path, query);
    }

    test::TempDir folder;
    std::string path = folder.File("duplicates.qbw");
    TIniFile ini{folder.File("KVRTime.cfg")};
    std::vector<std::string> employees, wageItems, txnIDs;
    std::string query, answer;
};

Company& TheCompany() {
    static Company company;
    return company;
}

// The payroll exported again: most rows as posted, every 20th with another
// duration (posted earlier, differs), every 20th but one a new wage item
// (sent); and the journal of the pass that created every entry.
struct Payroll {
    Payroll() {
        const Company& company = TheCompany();
        for (int i = 0; i < kRows; ++i) {
            TimeEntryKey key{company.employees[static_cast<std::size_t>(i % kEmployees)],
                             company.wageItems[static_cast<std::size_t>((i / kEmployees) % 2)],
                             Date(i / (2 * kEmployees)), 8 * 3600};
            if (i % 20 == 0) key.seconds = 7 * 3600 + 30 * 60;
            if (i % 20 == 1) key.wageItemListID = company.wageItems[2];
            rows.push_back(std::move(key));
            history.created.emplace(company.txnIDs[static_cast<std::size_t>(i)], CreatedEntry{1, 0});
        }
        for (const TimeEntryKey& row : rows) keys.push_back(&row);
    }

    std::vector<TimeEntryKey> rows;
    std::vector<const TimeEntryKey*> keys;
    PostingHistory history;
};

struct Program {
    Program() { quickBooks.response = TheCompany().answer; }

    bench::ReplayedQuickBooks quickBooks;
    bench::QuietScreen screen;
    XmlLines memResults, memParse;
    QBExchange exchange{[this]() -> IQBSessionManager& { return quickBooks; }, &TheCompany().ini, true, screen,
                        screen, memResults, memParse};
};

void ProgramDuplicateCheck(benchmark::State& state) {
    Payroll payroll;
    Program program;
    DuplicateFindings found;
    for (auto _ : state) found = FindDuplicates(program.exchange, program.quickBooks, payroll.keys, payroll.history);
    if (found.entries.size() != static_cast<std::size_t>(kRows) ||
        found.Count(DuplicateVerdict::AlreadyThere) != kRows * 18 / 20 ||
        found.Count(DuplicateVerdict::Differs) != kRows / 20 || found.Count(DuplicateVerdict::Send) != kRows / 20) {
        state.SkipWithError("the check did not find what the payroll holds");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(ProgramDuplicateCheck)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void SimulatorQueryAnswer(benchmark::State& state) {
    const Company& company = TheCompany();
    qbsim::SimSessionManager sim;
    sim.OpenConnection("", "bench");
    sim.BeginSession(company.path, omDontCare);
    for (auto _ : state) {
        const std::string answer = sim.DoRequestsFromXMLString(company.query)->ToXMLString();
        benchmark::DoNotOptimize(answer.data());
    }
    sim.EndSession();
    sim.CloseConnection();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SimulatorQueryAnswer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The matching alone, over rows and entries made in memory: the rows as in
// Payroll, every entry this program's.
struct Matching {
    explicit Matching(std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const TimeEntryKey key{"E" + std::to_string(i % kEmployees), "W" + std::to_string(i / kEmployees % 2),
                                   Date(static_cast<int>(i / (2 * kEmployees))), 8 * 3600};
            entries.push_back(QBTimeEntry{"T" + std::to_string(i), key});
            rows.push_back(key);
            if (i % 20 == 0) rows.back().seconds = 7 * 3600 + 30 * 60;
            if (i % 20 == 1) rows.back().wageItemListID = "W2";
        }
        for (const TimeEntryKey& row : rows) keys.push_back(&row);
        for (const QBTimeEntry& entry : entries) created.emplace(entry.txnID, CreatedEntry{});
    }

    std::vector<QBTimeEntry> entries;
    std::vector<TimeEntryKey> rows;
    std::vector<const TimeEntryKey*> keys;
    CreatedEntries created;
};

void ProgramMatching(benchmark::State& state) {
    const Matching matching(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchRowsToEntries(matching.keys, matching.entries, matching.created));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ProgramMatching)->Arg(kRows)->Arg(4 * kRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double program = reporter.TimeOf("ProgramDuplicateCheck");
    const double simulator = reporter.TimeOf("SimulatorQueryAnswer");
    if (program > 0 && simulator > 0) {
        std::printf("\nduplicate check of %d rows against %d entries, program / simulator answering the query "
                    "(CPU time, goal <= 1.0):\n  %8.2f ms / %8.2f ms = %.2f\n",
                    kRows, kRows, program, simulator, program / simulator);
    }
    const double whole = reporter.TimeOf("ProgramMatching/" + std::to_string(kRows));
    const double four = reporter.TimeOf("ProgramMatching/" + std::to_string(4 * kRows));
    if (whole > 0 && four > 0) {
        std::printf("matching alone, time per row at %d rows / at %d rows (quadratic would be 4.0; above 1.0 is "
                    "the memory the larger tables take):\n"
                    "  %8.3f us / %8.3f us = %.2f\n",
                    4 * kRows, kRows, four * 1000 / (4 * kRows), whole * 1000 / kRows,
                    (four / (4 * kRows)) / (whole / kRows));
    }
    benchmark::Shutdown();
    return 0;
}
