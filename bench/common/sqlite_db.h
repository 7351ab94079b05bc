// An in-memory SQLite database, for measuring the same work beside the
// program's. An SQL error ends the benchmark program: figures from a
// comparison that did not run as written would mislead.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace kvr::bench {

class SqliteDb {
public:
    SqliteDb() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
    }
    ~SqliteDb() { sqlite3_close(db_); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) Fail(error);
    }
    // The caller finalizes the statement.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
        return statement;
    }

private:
    [[noreturn]] static void Fail(const char* message) {
        std::fprintf(stderr, "sqlite: %s\n", message ? message : "out of memory");
        std::abort();
    }

    sqlite3* db_ = nullptr;
};

}  // namespace kvr::bench
