// Memory table benchmark: loading and saving a 100,000-row payroll file,
// loading a 10,000-row employee CSV file, rebuilding indexes, key searches and
// sorting, each measured beside the same work in an in-memory SQLite
// database. Prints ours / SQLite for every pair and the memory the loaded
// payroll table takes against its file's size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/allocation_counter.h"
#include "common/ratio_reporter.h"
#include "common/sqlite_db.h"
#include "tables/memtable.h"
#include "tables/schemas.h"

namespace {

using kvr::TMemTable;
using kvr::bench::gLiveBytes;
using kvr::bench::gPeakBytes;

constexpr int kPayrollRows = 100000;
constexpr int kEmployees = 10000;
const char* const kEarnCodes[] = {"REG", "OT", "SICK", "VAC"};
const char* const kLastNames[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis",
                                  "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson",
                                  "Thomas", "Taylor", "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson",
                                  "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson", "Walker"};
const char* const kFirstNames[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda",
                                   "David", "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica"};

struct PayRow {
    int id;
    std::string dept, cls, earn;
    double rate, date;
    int minutes;
    double hours, amount;
    int rateInt;
};

struct EmpRow {
    int id;
    std::string last, first;
    double hired;
    std::string listId, dept;
};

// Builds 100,000 payroll rows from the loop index alone, so every run gets the same data. For
// example, i = 7 gives id 1007, rate 22.5, minutes 360, hours 6, amount 135 and rateInt 22.
std::vector<PayRow> MakePayroll() {
    std::vector<PayRow> rows;
    for (int i = 0; i < kPayrollRows; ++i) {
        // The i % 2000 term cycles the ids through 1000..2999, so each id gets 50 rows. Since date
        // = 45292 + i / 2000, those 50 rows get 50 different dates, which keeps (Id, Earn, Date)
        // unique as PyIndex1 requires: i = 0 and i = 2000 both have id 1000, with dates 45292 and
        // 45293.
        const int id = 1000 + i % 2000;
        const double rate = 15.5 + (id % 20);
        // Minutes runs 240, 300, ..., 480, so hours runs from 4 to 8. rateInt truncates the rate,
        // so 15.5 becomes 15.
        const int minutes = 240 + (i % 5) * 60;
        rows.push_back({id, "D" + std::to_string(id % 12), "C" + std::to_string(id % 3), kEarnCodes[i % 4], rate,
                        45292.0 + i / 2000, minutes, minutes / 60.0, rate * minutes / 60.0, static_cast<int>(rate)});
    }
    return rows;
}

// Builds 10,000 employees whose Id and ListId are each unique, in a shuffled order.
std::vector<EmpRow> MakeEmployees() {
    std::vector<EmpRow> rows;
    for (int i = 0; i < kEmployees; ++i) {
        char listId[32];
        // The list id pairs the permuted number in hex with 1200000000 + i. That makes 19
        // characters, which fit both the buffer and the 20-wide ListId field; i = 1 gives
        // 80001EEF-1200000001.
        std::snprintf(listId, sizeof listId, "%08X-%010d", 0x80000000u + static_cast<unsigned>(i * 7919 % kEmployees),
                      1200000000 + i);
        // 7919 shares no factor with 10000, so i * 7919 % 10000 visits each of 0..9999 exactly
        // once: i = 1 gives id 7920. The largest product, 9999 * 7919, stays well inside int.
        rows.push_back({1 + (i * 7919) % kEmployees, kLastNames[i % 31] + std::to_string(i % 97), kFirstNames[i % 16],
                        30000.0 + i % 9000, listId, "D" + std::to_string(i % 12)});
    }
    return rows;
}

// Fields are set by position. Positions 9 and 11 stay unset, just as the SQLite side inserts NULL
// for Num and Comment.
void FillPayroll(TMemTable& pay, const std::vector<PayRow>& rows) {
    kvr::CreatePayrollTable(pay, 1);
    pay.SetIndexName("");
    for (const PayRow& r : rows) {
        pay.Append();
        pay.Fields(0).SetAsInteger(r.id);
        pay.Fields(1).SetAsString(r.dept);
        pay.Fields(2).SetAsString(r.cls);
        pay.Fields(3).SetAsString(r.earn);
        pay.Fields(4).SetAsFloat(r.rate);
        pay.Fields(5).SetAsDateTime(r.date);
        pay.Fields(6).SetAsInteger(r.minutes);
        pay.Fields(7).SetAsFloat(r.hours);
        pay.Fields(8).SetAsFloat(r.amount);
        pay.Fields(10).SetAsInteger(r.rateInt);
        pay.Post();
    }
}

// Fields and indexes are defined between Close and Open. Their positions are the ones
// FillEmployees and the key searches use: 0 is Id, 4 is ListId.
void DefineEmployees(TMemTable& emp) {
    emp.Close();
    emp.FieldDefs.Clear();
    emp.FieldDefs.Add("Id", kvr::FieldType::Integer);
    emp.FieldDefs.Add("Last Name", kvr::FieldType::String, 20);
    emp.FieldDefs.Add("First Name", kvr::FieldType::String, 15);
    emp.FieldDefs.Add("Hire Date", kvr::FieldType::DateTime);
    emp.FieldDefs.Add("ListId", kvr::FieldType::String, 20);
    emp.FieldDefs.Add("Dept", kvr::FieldType::String, 6);
    emp.IndexDefs.Clear();
    emp.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
    emp.IndexDefs.Add("EmpIDX2", "Id");
    // Only ByListId is declared unique. The generated ids are unique as well, but EmpIDX2 does not
    // demand it.
    emp.IndexDefs.Add("ByListId", "ListId", kvr::ixUnique);
    emp.Open();
}

void FillEmployees(TMemTable& emp, const std::vector<EmpRow>& rows) {
    DefineEmployees(emp);
    for (const EmpRow& r : rows) {
        emp.Append();
        emp.Fields(0).SetAsInteger(r.id);
        emp.Fields(1).SetAsString(r.last);
        emp.Fields(2).SetAsString(r.first);
        emp.Fields(3).SetAsDateTime(r.hired);
        emp.Fields(4).SetAsString(r.listId);
        emp.Fields(5).SetAsString(r.dept);
        emp.Post();
    }
}

// Shared data, made once.
struct Data {
    // These members are initialized in declaration order before the constructor body runs, so the
    // body can fill the tables from them.
    std::vector<PayRow> payroll = MakePayroll();
    std::vector<EmpRow> employees = MakeEmployees();
    std::string payrollBinary;
    std::string employeesCsv;
    Data() {
        TMemTable pay("mtPay");
        pay.DefaultFormat = kvr::TableFormat::Binary;
        FillPayroll(pay, payroll);
        payrollBinary = pay.SaveToBytes();
        TMemTable emp("mtKXEmp");
        emp.DefaultFormat = kvr::TableFormat::Csv;
        FillEmployees(emp, employees);
        employeesCsv = emp.SaveToBytes();
    }
};

// A function-local static, built on the first call and shared by every benchmark after that.
const Data& TheData() {
    static const Data data;
    return data;
}

// The shared files, loaded into a table as the program loads them.
void LoadPayroll(TMemTable& pay) {
    // The format is set before loading, to the same one the Data constructor saved these bytes
    // with.
    pay.DefaultFormat = kvr::TableFormat::Binary;
    pay.LoadFromBytes(TheData().payrollBinary);
}
void LoadEmployees(TMemTable& emp) {
    emp.DefaultFormat = kvr::TableFormat::Csv;
    emp.LoadFromBytes(TheData().employeesCsv);
}

// ---- SQLite side

using kvr::bench::SqliteDb;

// The unique index exists before the rows go in, so every insert also updates it. BEGIN and COMMIT
// put all 100,000 inserts into one transaction.
void SqlitePayroll(SqliteDb& db, const std::vector<PayRow>& rows) {
    db.Exec("CREATE TABLE pay(Id INTEGER, Dept TEXT, Class TEXT, Earn TEXT, Rate REAL, Date REAL, Time INTEGER,"
            " Hours REAL, Amount REAL, Num TEXT, RateInt INTEGER, Comment TEXT);"
            "CREATE UNIQUE INDEX PyIndex1 ON pay(Id, Earn, Date);");
    db.Exec("BEGIN");
    sqlite3_stmt* insert = db.Prepare("INSERT INTO pay VALUES(?,?,?,?,?,?,?,?,?,NULL,?,NULL)");
    for (const PayRow& r : rows) {
        sqlite3_bind_int(insert, 1, r.id);
        // SQLITE_STATIC lets SQLite use the text without copying it. The strings belong to the
        // shared rows, which outlive each step.
        sqlite3_bind_text(insert, 2, r.dept.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, r.cls.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, r.earn.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, r.rate);
        sqlite3_bind_double(insert, 6, r.date);
        sqlite3_bind_int(insert, 7, r.minutes);
        sqlite3_bind_double(insert, 8, r.hours);
        sqlite3_bind_double(insert, 9, r.amount);
        sqlite3_bind_int(insert, 10, r.rateInt);
        sqlite3_step(insert);
        // Reset lets the one prepared statement run again for the next row, and every parameter is
        // bound afresh there.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.Exec("COMMIT");
}

void SqliteEmployees(SqliteDb& db, const std::vector<EmpRow>& rows) {
    db.Exec("CREATE TABLE emp(Id INTEGER, Last TEXT, First TEXT, Hired REAL, ListId TEXT, Dept TEXT);"
            "CREATE INDEX EmpIDX ON emp(Last, First, Hired); CREATE INDEX EmpIDX2 ON emp(Id);"
            "CREATE UNIQUE INDEX ByListId ON emp(ListId);");
    db.Exec("BEGIN");
    sqlite3_stmt* insert = db.Prepare("INSERT INTO emp VALUES(?,?,?,?,?,?)");
    for (const EmpRow& r : rows) {
        sqlite3_bind_int(insert, 1, r.id);
        sqlite3_bind_text(insert, 2, r.last.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, r.first.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, r.hired);
        sqlite3_bind_text(insert, 5, r.listId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, r.dept.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.Exec("COMMIT");
}

// ---- the pairs

void Ours_LoadPayrollBinary(benchmark::State& state) {
    for (auto _ : state) {
        TMemTable pay("mtPay");
        LoadPayroll(pay);
        benchmark::DoNotOptimize(pay.RecordCount());
    }
}
// SQLite has no reader for our file format, so its side of a load builds a new database from the
// generated rows each iteration, table and indexes included.
void SQLite_LoadPayrollBinary(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        SqliteDb db;
        SqlitePayroll(db, data.payroll);
    }
}

void Ours_SavePayrollBinary(benchmark::State& state) {
    TMemTable pay("mtPay");
    LoadPayroll(pay);
    for (auto _ : state) benchmark::DoNotOptimize(pay.SaveToBytes());
}
// The counterpart to saving reads every value back. Text columns add their byte length and the
// rest add their value, with NULL read as 0.0, so the sum depends on every cell.
void SQLite_SavePayrollBinary(benchmark::State& state) {
    SqliteDb db;
    SqlitePayroll(db, TheData().payroll);
    sqlite3_stmt* select = db.Prepare("SELECT * FROM pay");
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // 12 is the pay table's column count.
            for (int c = 0; c < 12; ++c) {
                if (sqlite3_column_type(select, c) == SQLITE_TEXT) {
                    sum += static_cast<double>(sqlite3_column_bytes(select, c));
                } else {
                    sum += sqlite3_column_double(select, c);
                }
            }
        }
        // Rewinds the query so the next iteration reads all rows again.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(select);
}

void Ours_LoadEmployeesCsv(benchmark::State& state) {
    for (auto _ : state) {
        TMemTable emp("mtKXEmp");
        LoadEmployees(emp);
        benchmark::DoNotOptimize(emp.RecordCount());
    }
}
void SQLite_LoadEmployeesCsv(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        SqliteDb db;
        SqliteEmployees(db, data.employees);
    }
}

// Each iteration drops every index, then adds PyIndex1 back and builds it over the 100,000 loaded
// rows.
void Ours_RebuildIndexes(benchmark::State& state) {
    TMemTable pay("mtPay");
    LoadPayroll(pay);
    for (auto _ : state) {
        pay.IndexDefs.Clear();
        pay.UpdateIndexes();
        pay.IndexDefs.Add("PyIndex1", "Id;Earn;Date", kvr::ixUnique);
        pay.UpdateIndexes();
    }
}
void SQLite_RebuildIndexes(benchmark::State& state) {
    SqliteDb db;
    SqlitePayroll(db, TheData().payroll);
    for (auto _ : state) {
        db.Exec("DROP INDEX PyIndex1");
        db.Exec("CREATE UNIQUE INDEX PyIndex1 ON pay(Id, Earn, Date)");
    }
}

// Keys are looked up in the order the rows were made, wrapping around with i % 10000. Every key
// was loaded, so a miss marks the run as failed.
void Ours_GotoKeyString(benchmark::State& state) {
    const Data& data = TheData();
    TMemTable emp("mtKXEmp");
    LoadEmployees(emp);
    emp.SetIndexName("ByListId");
    std::size_t i = 0;
    for (auto _ : state) {
        // SetKey comes before the key value is set. Field 4 is ListId, the only field of ByListId.
        emp.SetKey();
        emp.Fields(4).SetAsString(data.employees[i++ % data.employees.size()].listId);
        if (!emp.GotoKey()) state.SkipWithError("key not found");
    }
}
void SQLite_GotoKeyString(benchmark::State& state) {
    const Data& data = TheData();
    SqliteDb db;
    SqliteEmployees(db, data.employees);
    sqlite3_stmt* find = db.Prepare("SELECT rowid FROM emp WHERE ListId = ?");
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_text(find, 1, data.employees[i++ % data.employees.size()].listId.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("key not found");
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

// This is the same search on field 0, Id, through EmpIDX2.
void Ours_GotoKeyInteger(benchmark::State& state) {
    const Data& data = TheData();
    TMemTable emp("mtKXEmp");
    LoadEmployees(emp);
    emp.SetIndexName("EmpIDX2");
    std::size_t i = 0;
    for (auto _ : state) {
        emp.SetKey();
        emp.Fields(0).SetAsInteger(data.employees[i++ % data.employees.size()].id);
        if (!emp.GotoKey()) state.SkipWithError("key not found");
    }
}
// The search goes through the Id column, which is indexed by EmpIDX2.
void SQLite_GotoKeyInteger(benchmark::State& state) {
    const Data& data = TheData();
    SqliteDb db;
    SqliteEmployees(db, data.employees);
    sqlite3_stmt* find = db.Prepare("SELECT rowid FROM emp WHERE Id = ?");
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(find, 1, data.employees[i++ % data.employees.size()].id);
        if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("key not found");
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

void Ours_SortOnOneField(benchmark::State& state) {
    TMemTable emp("mtKXEmp");
    LoadEmployees(emp);
    for (auto _ : state) emp.SortOn("Last Name");
}
// Building an index on Last sorts the 10,000 names. Dropping it clears the way for the next
// iteration to build it again.
void SQLite_SortOnOneField(benchmark::State& state) {
    SqliteDb db;
    SqliteEmployees(db, TheData().employees);
    for (auto _ : state) {
        db.Exec("CREATE INDEX SortIdx ON emp(Last)");
        db.Exec("DROP INDEX SortIdx");
    }
}

// Registers each Ours_ benchmark next to its SQLite_ partner, with at least 0.3 s each. main pairs
// the results again by these prefixes.
#define PAIR(name)                                                              \
    BENCHMARK(Ours_##name)->Unit(benchmark::kMicrosecond)->MinTime(0.3);        \
    BENCHMARK(SQLite_##name)->Unit(benchmark::kMicrosecond)->MinTime(0.3)

PAIR(LoadPayrollBinary);
PAIR(SavePayrollBinary);
PAIR(LoadEmployeesCsv);
PAIR(RebuildIndexes);
PAIR(GotoKeyString);
PAIR(GotoKeyInteger);
PAIR(SortOnOneField);

// gPeakBytes is reset to the live count so the peak covers only this load. The value of after is
// read while the table still exists, before the block end destroys it.
void PrintMemory() {
    const std::string& file = TheData().payrollBinary;
    const std::size_t before = gLiveBytes;
    gPeakBytes = before;
    std::size_t after;
    {
        TMemTable pay("mtPay");
        LoadPayroll(pay);
        after = gLiveBytes;
    }
    // For example, a 4,000,000-byte file whose loaded table adds 10,000,000 live bytes prints
    // 2.50x the file.
    const double table = static_cast<double>(after - before);
    const double peak = static_cast<double>(gPeakBytes - before);
    std::printf("\nmemory: payroll file %.0f bytes; loaded table %.0f bytes (%.2fx the file); "
                "peak while loading %.0f bytes (%.2fx the file; goal under 3x)\n",
                static_cast<double>(file.size()), table, table / static_cast<double>(file.size()), peak,
                peak / static_cast<double>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the shared data before the benchmarks run, so no timed loop pays for it and
    // PrintMemory's counts leave it out.
    TheData();
    kvr::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio ours / SQLite (goal at or below 0.5):\n");
    for (const auto& [name, ours] : reporter.times) {
        // Keeps only names that start with Ours_. substr(5) drops that prefix, so
        // Ours_GotoKeyString pairs with SQLite_GotoKeyString.
        if (name.rfind("Ours_", 0) != 0) continue;
        const std::string pair = name.substr(5);
        const auto theirs = reporter.times.find("SQLite_" + pair);
        // A pair whose SQLite half did not run, for instance when it was filtered out, is skipped.
        if (theirs == reporter.times.end()) continue;
        std::printf("  %-20s %10.1f us / %10.1f us = %.3f  (CPU time)\n", pair.c_str(), ours, theirs->second, ours / theirs->second);
    }
    PrintMemory();
    benchmark::Shutdown();
    return 0;
}
