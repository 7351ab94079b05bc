// The employee import of 9,998 employees: the program's own cost (reading
// the response, showing it formatted, handing each record to ReadEmployee
// and storing it) against the simulator's cost of answering the same query.
// QuickBooks is replayed for the program's side: its answer is recorded once
// from the simulator, so that only the program's work is timed. Prints both
// and their ratio; the goal is the program at or below the simulator.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/quiet_screen.h"
#include "common/ratio_reporter.h"
#include "common/replayed_quickbooks.h"
#include "quickbooks/exchange/employee_import.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "support/ini_file.h"
#include "tables/schemas.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;

// As many as one answer holds while it is not full (MaxReturned 9,999), so
// that the import sends one request, as the replayed answer assumes.
constexpr int kEmployees = 9998;

// A company of kEmployees active employees with names, addresses and hire
// dates, the configuration naming it, and the request the import sends.
class Setting {
public:
    Setting() {
        qbsim::CompanyFile::Create(company_, "Import", qbsim::Edition::US);
        qbsim::CompanyFile file(company_);
        file.BeginTransaction();
        for (int i = 0; i < kEmployees; ++i) {
            const std::string n = std::to_string(i);
            qbsim::Employee e;
            e.firstName = "Given" + n;
            e.lastName = "O'Family" + n;
            e.name = e.firstName + " " + e.lastName;
            e.addr1 = n + " Harbour Rd";
            e.hiredDate = "2015-06-" + std::to_string(10 + i % 19);
            file.AddEmployee(e);
        }
        file.Commit();
        ini_.WriteString("SPECIAL", "QBCompany", company_);
    }

    const std::string& Company() const { return company_; }
    const TIniFile& Ini() const { return ini_; }

private:
    test::TempDir folder_;
    std::string company_ = folder_.File("import.qbw");
    TIniFile ini_{folder_.File("KVRTime.cfg")};
};

Setting& TheSetting() {
    static Setting setting;
    return setting;
}

// The import as the main window runs it, over replayed QuickBooks.
struct Program {
    // Records the request the import sends, and the simulator's answer to it.
    Program() {
        LoadQBEmployees(import);
        quickBooks.response = bench::SimulatorAnswerTo(TheSetting().Company(), quickBooks.request);
    }

    bench::ReplayedQuickBooks quickBooks;
    bench::QuietScreen screen;
    XmlLines memResults, memParse;
    QBExchange exchange{[this]() -> IQBSessionManager& { return quickBooks; }, &TheSetting().Ini(), true, screen,
                        screen, memResults, memParse};
    TMemTable mtQBEmp{"mtQBEmp"};
    EmployeeImport import{exchange, mtQBEmp, {}, false, nullptr, {}, {}, {}, {}};
};

void ProgramFirstImport(benchmark::State& state) {
    Program program;
    for (auto _ : state) {
        state.PauseTiming();
        CreateQBEmployeeTable(program.mtQBEmp);
        state.ResumeTiming();
        LoadQBEmployees(program.import);
    }
    if (program.mtQBEmp.RecordCount() < kEmployees - 1) state.SkipWithError("employees missing");
    state.SetItemsProcessed(state.iterations() * program.mtQBEmp.RecordCount());
}
BENCHMARK(ProgramFirstImport)->Unit(benchmark::kMillisecond);

void ProgramRepeatedImport(benchmark::State& state) {
    Program program;
    CreateQBEmployeeTable(program.mtQBEmp);
    LoadQBEmployees(program.import);
    for (auto _ : state) LoadQBEmployees(program.import);
    state.SetItemsProcessed(state.iterations() * program.mtQBEmp.RecordCount());
}
BENCHMARK(ProgramRepeatedImport)->Unit(benchmark::kMillisecond);

void SimulatorAnswer(benchmark::State& state) {
    const std::string request = Program().quickBooks.request;
    qbsim::SimSessionManager sim;
    sim.OpenConnection("", "bench");
    sim.BeginSession(TheSetting().Company(), omDontCare);
    for (auto _ : state) {
        const std::string response = sim.DoRequestsFromXMLString(request)->ToXMLString();
        benchmark::DoNotOptimize(response.data());
    }
    sim.EndSession();
    sim.CloseConnection();
}
BENCHMARK(SimulatorAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double simulator = reporter.TimeOf("SimulatorAnswer");
    std::printf("\nemployee import of %d employees, program / simulator answering (CPU time, goal <= 1.0):\n",
                kEmployees);
    for (const char* name : {"ProgramFirstImport", "ProgramRepeatedImport"}) {
        const double program = reporter.TimeOf(name);
        if (program <= 0 || simulator <= 0) continue;
        std::printf("  %-22s %8.2f ms / %8.2f ms = %.2fx\n", name, program, simulator, program / simulator);
    }
    benchmark::Shutdown();
    return 0;
}
