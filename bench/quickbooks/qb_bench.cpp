// The simulated QuickBooks' own cost: per accepted TimeTrackingAdd and per
// employee query over 10,000 employees, so that measurements of the program
// can tell its cost per posted row from the simulator's.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "quickbooks/session_thread.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;

class BenchCompany {
public:
    // Creates the company file, then opens it and adds every employee and the one wage item inside
    // a single transaction that the final Commit writes.
    explicit BenchCompany(int employees) {
        qbsim::CompanyFile::Create(path_, "Bench", qbsim::Edition::US);
        qbsim::CompanyFile company(path_);
        company.BeginTransaction();
        for (int i = 0; i < employees; ++i) {
            qbsim::Employee e;
            e.firstName = "First" + std::to_string(i);
            e.lastName = "Last" + std::to_string(i);
            e.name = e.firstName + " " + e.lastName;
            e.addr1 = std::to_string(i) + " Main St";
            e.hiredDate = "2015-06-01";
            const std::string id = company.AddEmployee(e);
            // Only the first employee's ID is kept, and every posted entry references that
            // employee; with zero employees employeeID_ stays empty.
            if (i == 0) employeeID_ = id;
        }
        qbsim::WageItem wage;
        wage.name = "Regular Pay";
        wage.wageType = "HourlyRegular";
        // The wage item's ID is what PayrollItemWageRef in the posted entries refers to.
        wageID_ = company.AddWageItem(wage);
        company.Commit();
    }
    const std::string& Path() const { return path_; }
    const std::string& EmployeeID() const { return employeeID_; }
    const std::string& WageID() const { return wageID_; }

private:
    test::TempDir folder_;
    // path_ is initialised from folder_, which works only because folder_ is declared first;
    // members are built in declaration order, so swapping the two would call File on an
    // unconstructed folder.
    std::string path_ = folder_.File("bench.qbw");
    std::string employeeID_, wageID_;
};

// Wraps a request body in the QBXML header and a QBXMLMsgsRq carrying the given onError value,
// with CRLF line ends; the body is inserted as is, so callers pass well-formed request XML.
std::string Envelope(const std::string& body, const char* onError) {
    return "<?xml version=\"1.0\" ?>\r\n<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD 9.0//EN' "
           "'http://developer.intuit.com'>\r\n<QBXML>\r\n<QBXMLMsgsRq onError=\"" +
           std::string(onError) + "\">\r\n" + body + "\r\n</QBXMLMsgsRq>\r\n</QBXML>\r\n";
}

// One accepted TimeTrackingAdd per request in one session, as a posting pass
// sends them.
void PostEntries(benchmark::State& state, IQBSessionManager& manager, const BenchCompany& company) {
    // Built once, before timing, so each iteration times only the round trip through the manager
    // and the conversion of its answer to text.
    const std::string request = Envelope(
        "<TimeTrackingAddRq requestID=\"1\"><TimeTrackingAdd><TxnDate>2018-03-05</TxnDate><EntityRef><ListID>" +
            company.EmployeeID() + "</ListID></EntityRef><Duration>PT8H30M</Duration><PayrollItemWageRef><ListID>" +
            company.WageID() + "</ListID></PayrollItemWageRef><BillableStatus>NotBillable</BillableStatus>"
                               "</TimeTrackingAdd></TimeTrackingAddRq>",
        "continueOnError");
    // The connection and session are opened once, outside the loop, so their cost is not in the
    // per-entry time.
    manager.OpenConnection("", "Korvex Payroll Interface");
    manager.BeginSession(company.Path(), omDontCare);
    for (auto _ : state) {
        const std::string response = manager.DoRequestsFromXMLString(request)->ToXMLString();
        // A refused add still answers under continueOnError, but with a nonzero statusCode, so
        // this substring check stops the run rather than timing refusals.
        if (response.find("statusCode=\"0\"") == std::string::npos) state.SkipWithError("entry refused");
        benchmark::DoNotOptimize(response.data());
    }
    manager.EndSession();
    manager.CloseConnection();
    // One entry per request, so items equal iterations.
    state.SetItemsProcessed(state.iterations());
}

void BM_TimeTrackingAdd(benchmark::State& state) {
    // A hundred employees is enough because only the first is referenced.
    BenchCompany company(100);
    qbsim::SimSessionManager manager;
    PostEntries(state, manager, company);
    state.SetLabel("per accepted TimeTrackingAdd, one per request, one session");
}
BENCHMARK(BM_TimeTrackingAdd)->Unit(benchmark::kMicrosecond);

// The same through the thread the window serves its session manager from:
// the difference is what handing each call to that thread costs.
void BM_TimeTrackingAddOnItsOwnThread(benchmark::State& state) {
    BenchCompany company(100);
    // The factory builds the simulator that the thread owns, so PostEntries drives the same
    // requests through the thread wrapper instead of directly.
    TSessionManagerThread manager([] { return std::make_unique<qbsim::SimSessionManager>(); },
                                  TSessionManagerThread::Wait());
    PostEntries(state, manager, company);
    state.SetLabel("the same, the session manager on a thread of its own");
}
BENCHMARK(BM_TimeTrackingAddOnItsOwnThread)->Unit(benchmark::kMicrosecond);

void BM_EmployeeQuery10000(benchmark::State& state) {
    BenchCompany company(10000);
    // MaxReturned equals the company size, so one answer carries all 10,000 employees.
    const std::string request =
        Envelope("<EmployeeQueryRq requestID=\"1\"><MaxReturned>10000</MaxReturned></EmployeeQueryRq>", "stopOnError");
    qbsim::SimSessionManager manager;
    manager.OpenConnection("", "Korvex Payroll Interface");
    manager.BeginSession(company.Path(), omDontCare);
    // Summed over all iterations, so the reported bytes rate is response text per second.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string response = manager.DoRequestsFromXMLString(request)->ToXMLString();
        bytes += response.size();
        benchmark::DoNotOptimize(response.data());
    }
    manager.EndSession();
    manager.CloseConnection();
    // Hard-coded to match the 10,000 employees created above.
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel("one EmployeeQueryRq answering 10,000 employees");
}
BENCHMARK(BM_EmployeeQuery10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
