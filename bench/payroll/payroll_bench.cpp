// Payroll benchmarks, each printed with the ratio its goal is stated in:
// - the payroll check of 100,000 rows (9,999 linked employees, six earn
//   codes) against SQLite answering the same question with one query that
//   joins the same rows, links and earn codes in an in-memory database
//   (goal: at or below 0.5);
// - the program's own cost per posted row, QuickBooks replayed so that only
//   the program's work is timed (the look-ups, building and formatting the
//   request, the header, converting, reading and formatting the answer, the
//   status test), against the simulator's cost per accepted TimeTrackingAdd
//   (goal: at or below 0.05).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/quiet_screen.h"
#include "common/ratio_reporter.h"
#include "common/replayed_quickbooks.h"
#include "common/sqlite_db.h"
#include "payroll/posting.h"
#include "payroll/posting_send.h"
#include "payroll/qb_value_text.h"
#include "payroll/validation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "support/ini_file.h"
#include "tables/schemas.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;

// The check's payroll is 100,000 rows over employees 1 to 9,999; the posting pass sends 1,000
// rows; MakePayroll picks known codes by i % 6, one per code here.
constexpr int kPayrollRows = 100000;
constexpr int kEmployees = 9999;
constexpr int kPostedRows = 1000;
const char* const kEarnCodes[] = {"REG", "OT", "SICK", "VAC", "HOL", "BRV"};

// ---- the payroll check

// Every 97th row names an employee nobody linked, every 89th an unknown code.
struct PayRow {
    std::int32_t id;
    std::string earn;
};

// Row i has an unlinked id 20000 + i % 50 when i % 97 == 0, otherwise 1 + (i * 7919) % 9999, so
// always a linked employee. For example, i = 0 gives id 20000 and code XX0, and i = 1 gives id
// 7920 and code OT. Over 100,000 rows this yields exactly 50 unlinked ids (20000 to 20049) and
// seven unknown codes (XX0 to XX6), since 97 and 89 step through every remainder of 50 and 7.
std::vector<PayRow> MakePayroll() {
    std::vector<PayRow> rows;
    rows.reserve(kPayrollRows);
    for (int i = 0; i < kPayrollRows; ++i) {
        const std::int32_t id = i % 97 == 0 ? 20000 + i % 50 : 1 + (i * 7919) % kEmployees;
        rows.push_back({id, i % 89 == 0 ? "XX" + std::to_string(i % 7) : kEarnCodes[i % 6]});
    }
    return rows;
}

// Formats 0x80000000 + n as eight hex digits before a fixed suffix: n = 1 gives
// 80000001-1200000000, and n = 50001 gives 8000C351-1200000000.
std::string ListID(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X-1200000000", 0x80000000u + static_cast<unsigned>(n));
    return text;
}

// Memory tables filled to match FillSqlite row for row. invEmps and invCodes are read after the
// timed loop for the benchmark's counters.
struct CheckTables {
    TMemTable mtPay{"mtPay"}, mtQBEmp{"mtQBEmp"}, mtQBPay{"mtQBPay"}, mtKXEmp{"mtKXEmp"};
    TDataList invEmps, invCodes;
    bench::QuietScreen screen;

    explicit CheckTables(const std::vector<PayRow>& rows) {
        CreateQBEmployeeTable(mtQBEmp);
        // Employee n carries ID n, so every payroll id from 1 to 9,999 has a linked QuickBooks
        // employee.
        for (int n = 1; n <= kEmployees; ++n) {
            mtQBEmp.Append();
            mtQBEmp.FieldByName("LastName").SetAsString("Family" + std::to_string(n));
            mtQBEmp.FieldByName("FirstName").SetAsString("Given" + std::to_string(n % 31));
            mtQBEmp.FieldByName("ListID").SetAsString(ListID(n));
            mtQBEmp.FieldByName("ID").SetAsInteger(n);
            mtQBEmp.Post();
        }
        CreateQBWageTable(mtQBPay);
        // Wage items get ListIDs 50001 to 50006 in kEarnCodes order, with the code as EID, as the
        // SQLite wage table does.
        int n = 0;
        for (const char* code : kEarnCodes) {
            mtQBPay.Append();
            mtQBPay.FieldByName("ListId").SetAsString(ListID(50000 + ++n));
            mtQBPay.FieldByName("Name").SetAsString(std::string("Wage ") + code);
            mtQBPay.FieldByName("EID").SetAsString(code);
            mtQBPay.Post();
        }
        CreatePayrollTable(mtPay, 0);
        const TDateTime day = EncodeDate(2024, 5, 6);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            mtPay.Append();
            mtPay.FieldByName("Id").SetAsInteger(rows[i].id);
            mtPay.FieldByName("Earn").SetAsString(rows[i].earn);
            // Dates cycle over 14 days, the same i % 14 step FillSqlite uses.
            mtPay.FieldByName("Date").SetAsDateTime(day + static_cast<double>(i % 14));
            mtPay.FieldByName("Time").SetAsInteger(480);
            mtPay.Post();
        }
    }

    // Built once by the caller, outside the timed loop, so only CheckPayroll is timed.
    PayrollCheck Check() {
        return PayrollCheck{{mtPay, mtQBEmp, mtQBPay, mtKXEmp, false}, invEmps, invCodes, screen, {}};
    }
};

// The same rows, links and earn codes, indexed as the memory tables are.
void FillSqlite(bench::SqliteDb& db, const std::vector<PayRow>& rows) {
    // The two indexes cover the join columns, qbemp.ID and wage.EID, so each payroll row is a
    // look-up rather than a scan.
    db.Exec("CREATE TABLE pay(Id INTEGER, Earn TEXT, Date REAL, Time INTEGER);"
            "CREATE TABLE qbemp(LastName TEXT, FirstName TEXT, ID INTEGER, ListId TEXT);"
            "CREATE INDEX QBEmpIndex3 ON qbemp(ID);"
            "CREATE TABLE wage(ListId TEXT, Name TEXT, EID TEXT);"
            "CREATE INDEX QBPayIndex2 ON wage(EID);");
    // One transaction around all inserts; without it SQLite's autocommit would commit each row on
    // its own.
    db.Exec("BEGIN");
    // Prepared once and rebound per row. SQLITE_TRANSIENT makes SQLite copy the text, since last,
    // first and listID end with each loop turn.
    sqlite3_stmt* employee = db.Prepare("INSERT INTO qbemp VALUES(?,?,?,?)");
    for (int n = 1; n <= kEmployees; ++n) {
        const std::string last = "Family" + std::to_string(n), first = "Given" + std::to_string(n % 31);
        const std::string listID = ListID(n);
        sqlite3_bind_text(employee, 1, last.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(employee, 2, first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(employee, 3, n);
        sqlite3_bind_text(employee, 4, listID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(employee);
        // Reset lets the same statement step again for the next row; the new bindings replace the
        // old.
        sqlite3_reset(employee);
    }
    sqlite3_finalize(employee);
    sqlite3_stmt* wage = db.Prepare("INSERT INTO wage VALUES(?,?,?)");
    int n = 0;
    for (const char* code : kEarnCodes) {
        const std::string listID = ListID(50000 + ++n);
        sqlite3_bind_text(wage, 1, listID.c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_STATIC suffices here, because the code strings are literals that outlive the
        // statement.
        sqlite3_bind_text(wage, 2, code, -1, SQLITE_STATIC);
        sqlite3_bind_text(wage, 3, code, -1, SQLITE_STATIC);
        sqlite3_step(wage);
        sqlite3_reset(wage);
    }
    sqlite3_finalize(wage);
    sqlite3_stmt* pay = db.Prepare("INSERT INTO pay VALUES(?,?,?,480)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_int(pay, 1, rows[i].id);
        // SQLITE_STATIC holds because the rows come from ThePayroll's static vector, which
        // outlives the statement.
        sqlite3_bind_text(pay, 2, rows[i].earn.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(pay, 3, 45418.0 + static_cast<double>(i % 14));
        sqlite3_step(pay);
        sqlite3_reset(pay);
    }
    sqlite3_finalize(pay);
    db.Exec("COMMIT");
}

// The rows whose code (by its first four characters) no wage item carries or
// whose employee no QuickBooks employee is linked to.
constexpr const char* kCheckQuery =
    "SELECT p.Id, p.Earn, w.rowid IS NULL, e.rowid IS NULL FROM pay p"
    " LEFT JOIN wage w ON w.EID = substr(p.Earn, 1, 4)"
    " LEFT JOIN qbemp e ON e.ID = p.Id"
    " WHERE w.rowid IS NULL OR e.rowid IS NULL";

// Built once on first call and shared, so both check benchmarks see identical rows.
const std::vector<PayRow>& ThePayroll() {
    static const std::vector<PayRow> rows = MakePayroll();
    return rows;
}

void Ours_CheckPayroll100k(benchmark::State& state) {
    CheckTables tables(ThePayroll());
    const PayrollCheck check = tables.Check();
    // DoNotOptimize keeps the check's result, so the call cannot be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(CheckPayroll(check));
    state.counters["employees"] = tables.invEmps.Count();
    state.counters["codes"] = tables.invCodes.Count();
}

// Each iteration runs the join and gathers the distinct unknown codes and unlinked ids, matching
// the work the program's check does.
void SQLite_CheckPayroll100k(benchmark::State& state) {
    bench::SqliteDb db;
    FillSqlite(db, ThePayroll());
    sqlite3_stmt* query = db.Prepare(kCheckQuery);
    std::set<std::int32_t> employees;
    std::set<std::string> codes;
    for (auto _ : state) {
        // Cleared per iteration, so the counters reflect a single pass rather than a union across
        // runs.
        employees.clear();
        codes.clear();
        // Column 2 flags a missing wage item and column 3 a missing employee. Row i = 0 (id 20000,
        // XX0) sets both flags and lands in both sets.
        while (sqlite3_step(query) == SQLITE_ROW) {
            if (sqlite3_column_int(query, 2)) codes.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
            if (sqlite3_column_int(query, 3)) employees.insert(sqlite3_column_int(query, 0));
        }
        // Reset rewinds the query so the next iteration starts from its first row.
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    state.counters["employees"] = static_cast<double>(employees.size());
    state.counters["codes"] = static_cast<double>(codes.size());
}

BENCHMARK(Ours_CheckPayroll100k)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SQLite_CheckPayroll100k)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- posting a row

// The demo company, configured, and the request and accepted answer of one row.
class Company {
public:
    // Order matters: the company file must exist with its lists before the request is built from
    // the first active employee and first wage item. The simulator's answer to that request is
    // then recorded once, for replay. Both front() calls need the demo lists to hold at least one
    // active employee and one wage item.
    Company() {
        qbsim::CompanyFile::Create(path_, "Posting", qbsim::Edition::US);
        qbsim::CompanyFile file(path_);
        qbsim::AddDemoLists(file);
        for (const qbsim::Employee& e : file.Employees())
            if (e.isActive) employees_.push_back({e.listID, e.firstName, e.lastName});
        wageItem_ = file.WageItems().front().listID;
        ini_.WriteString("SPECIAL", "QBCompany", path_);

        XmlLines lines;
        BuildTimeTrackingAddRequest({"2024-05-06", employees_.front().listID, DurationText(480), wageItem_})
            ->FormatXml(&lines);
        AddQBXMLHeader(lines, true);
        request_ = lines.Text();
        answer_ = bench::SimulatorAnswerTo(path_, request_);
    }

    struct Employee {
        std::string listID, firstName, lastName;
    };
    const std::string& Path() const { return path_; }
    const TIniFile& Ini() const { return ini_; }
    const std::vector<Employee>& Employees() const { return employees_; }
    const std::string& WageItem() const { return wageItem_; }
    const std::string& Request() const { return request_; }
    const std::string& Answer() const { return answer_; }

private:
    // Declared before path_ and ini_, because their initializers take file names from folder_ and
    // members initialize in declaration order.
    test::TempDir folder_;
    std::string path_ = folder_.File("posting.qbw");
    TIniFile ini_{folder_.File("KVRTime.cfg")};
    std::vector<Employee> employees_;
    std::string wageItem_, request_, answer_;
};

// Built on first call and shared by every posting benchmark, so the company file and its recorded
// answer are made once.
Company& TheCompany() {
    static Company company;
    return company;
}

// The replayed answer for every request but the pass's query for what
// QuickBooks holds, which finds nothing.
class PostingQuickBooks final : public IQBSessionManager {
public:
    void OpenConnection(const std::string&, const std::string&) override {}
    void BeginSession(const std::string&, int) override {}
    std::string GetCurrentCompanyFileName() override { return {}; }
    // Only a request containing <TimeTrackingQueryRq goes to noEntries; every other request, the
    // adds included, gets the recorded accepted answer.
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& text) override {
        if (text.find("<TimeTrackingQueryRq") == std::string::npos) return replay.DoRequestsFromXMLString(text);
        return noEntries.DoRequestsFromXMLString(text);
    }
    void EndSession() override {}
    void CloseConnection() override {}

    bench::ReplayedQuickBooks replay, noEntries;
};

// The posting pass over kPostedRows rows of the demo's active employees, as
// the main window runs it, with nothing logged, journaled or archived.
struct PostingProgram {
    PostingProgram() {
        const Company& company = TheCompany();
        quickBooks.replay.response = company.Answer();
        // Status 1, nothing found: the pass sees no existing entries in QuickBooks, so it sends
        // every row.
        quickBooks.noEntries.response =
            "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><TimeTrackingQueryRs requestID=\"1\" statusCode=\"1\" "
            "statusSeverity=\"Info\" statusMessage=\"A query request did not find a matching object in QuickBooks\"/>"
            "</QBXMLMsgsRs></QBXML>";
        CreateQBEmployeeTable(mtQBEmp);
        // link ends as the number of active demo employees. Their IDs are 1 to link, and link is
        // the divisor below, so it must not be zero.
        int link = 0;
        for (const Company::Employee& e : company.Employees()) {
            mtQBEmp.Append();
            mtQBEmp.FieldByName("LastName").SetAsString(e.lastName);
            mtQBEmp.FieldByName("FirstName").SetAsString(e.firstName);
            mtQBEmp.FieldByName("ListID").SetAsString(e.listID);
            mtQBEmp.FieldByName("ID").SetAsInteger(++link);
            mtQBEmp.Post();
        }
        CreateQBWageTable(mtQBPay);
        mtQBPay.Append();
        mtQBPay.FieldByName("ListId").SetAsString(company.WageItem());
        mtQBPay.FieldByName("EID").SetAsString("REG");
        mtQBPay.Post();
        CreatePayrollTable(mtPay, 0);
        for (int i = 0; i < kPostedRows; ++i) {
            mtPay.Append();
            // 1 + i % link names a linked employee on every row.
            mtPay.FieldByName("Id").SetAsInteger(1 + i % link);
            mtPay.FieldByName("Earn").SetAsString("REG");
            mtPay.FieldByName("Date").SetAsDateTime(EncodeDate(2024, 5, 6) + i % 14);
            // Minutes run 30 to 629 and wrap: i = 599 gives 629, and i = 600 gives 30 again.
            mtPay.FieldByName("Time").SetAsInteger(30 + i % 600);
            mtPay.Post();
        }
    }

    PostingQuickBooks quickBooks;
    bench::QuietScreen screen;
    XmlLines memResults, memParse;
    // Declared after quickBooks, screen, memResults and memParse, because its initializer refers
    // to them; posting follows exchange and the tables for the same reason.
    QBExchange exchange{[this]() -> IQBSessionManager& { return quickBooks; }, &TheCompany().Ini(), true, screen,
                        screen, memResults, memParse};
    TMemTable mtPay{"mtPay"}, mtQBEmp{"mtQBEmp"}, mtQBPay{"mtQBPay"}, mtKXEmp{"mtKXEmp"};
    // Filled by the pass's report callback; ProgramPostRow treats any line left here as a failed
    // pass.
    std::vector<std::string> report;
    PayrollPosting posting{exchange,
                           {mtPay, mtQBEmp, mtQBPay, mtKXEmp, false},
                           {},
                           nullptr,
                           LocalTimeNow,
                           [this](const std::vector<std::string>& lines) { report = lines; },
                           {},
                           {}};
};

// The steps the goal names, for one row: building and formatting the
// request, the header, converting, reading and formatting the answer, the
// status test.
void ProgramSendRow(benchmark::State& state) {
    // Only the row's exchange is timed. program.quickBooks routes this add to the recorded
    // accepted answer, and a refused category fails the benchmark.
    PostingProgram program;
    const Company& company = TheCompany();
    const TimeTrackingEntry entry{"2024-05-06", company.Employees().front().listID, DurationText(510),
                                  company.WageItem()};
    for (auto _ : state) {
        if (SendTimeTracking(program.exchange, program.quickBooks, entry).category != PostingCategory::Accepted)
            state.SkipWithError("row refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProgramSendRow)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The whole pass, divided by its rows: the look-ups and the loop as well.
void ProgramPostRow(benchmark::State& state) {
    PostingProgram program;
    // Each iteration runs the full pass over all 1,000 rows, including the look-ups and the row
    // loop.
    for (auto _ : state) PostPayrolltoQB(program.posting);
    // The report is checked once, after the loop, so it reflects the last pass.
    if (!program.report.empty()) state.SkipWithError(program.report.front().c_str());
    // Counting 1,000 items per iteration makes the items-per-second figure a per-row rate.
    state.SetItemsProcessed(state.iterations() * kPostedRows);
}
BENCHMARK(ProgramPostRow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void SimulatorTimeTrackingAdd(benchmark::State& state) {
    const Company& company = TheCompany();
    qbsim::SimSessionManager sim;
    sim.OpenConnection("", "bench");
    sim.BeginSession(company.Path(), omDontCare);
    // A real simulator session on the company file. A response without statusCode="0" means the
    // add was refused.
    for (auto _ : state) {
        const std::string response = sim.DoRequestsFromXMLString(company.Request())->ToXMLString();
        if (response.find("statusCode=\"0\"") == std::string::npos) state.SkipWithError("entry refused");
    }
    sim.EndSession();
    sim.CloseConnection();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimulatorTimeTrackingAdd)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The time of the benchmark whose name starts with prefix (its name carries
// its options after a "/"), or 0 when it did not run.
double TimeOf(const kvr::bench::RatioReporter& reporter, const std::string& prefix) {
    // Matches the exact name or the prefix followed by "/", so a name like
    // "ProgramPostRow/min_time:1.000" counts but "ProgramPostRowX" does not. The first match in
    // reporter.times wins.
    for (const auto& [name, time] : reporter.times)
        if (name == prefix || name.starts_with(prefix + "/")) return time;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double ours = TimeOf(reporter, "Ours_CheckPayroll100k");
    const double sqlite = TimeOf(reporter, "SQLite_CheckPayroll100k");
    // A benchmark left out by a filter reports 0, and then its ratio is not printed.
    if (ours > 0 && sqlite > 0) {
        std::printf("\npayroll check of %d rows, ours / SQLite (CPU time, goal <= 0.5):\n"
                    "  %8.2f ms / %8.2f ms = %.3f\n",
                    kPayrollRows, ours, sqlite, ours / sqlite);
    }
    // The pass is timed in milliseconds per kPostedRows rows, the rest in
    // microseconds per row.
    const double entry = TimeOf(reporter, "SimulatorTimeTrackingAdd");
    const double send = TimeOf(reporter, "ProgramSendRow");
    // Converts milliseconds per 1,000 rows into microseconds per row: 5 ms gives 5 * 1000 / 1000 =
    // 5 us.
    const double pass = TimeOf(reporter, "ProgramPostRow") * 1000.0 / kPostedRows;
    if (entry > 0 && send > 0 && pass > 0) {
        std::printf("\nposting, program per row / simulator per accepted TimeTrackingAdd (CPU time, goal <= 0.05):\n"
                    "  sending a row  %8.2f us / %8.2f us = %.4f\n"
                    "  the whole pass %8.2f us / %8.2f us = %.4f\n",
                    send, entry, send / entry, pass, entry, pass / entry);
    }
    benchmark::Shutdown();
    return 0;
}
