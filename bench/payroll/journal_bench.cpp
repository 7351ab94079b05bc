// Memory of a re-post over a big journal: a payroll of 1,000,000 rows,
// posted once (its journal written as that pass writes it, every row sent
// and accepted), then posted again. Printed: the memory of the loaded
// payroll, the journal's size, the peak a re-post's reading of the journal
// adds and what it keeps, the same for reading the whole journal into
// memory as earlier versions did, and the ratio the goal is stated in:
// the payroll plus the re-post's peak, against the payroll (goal: at or
// below 2). Times are shown for information only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "common/allocation_counter.h"
#include "payroll/posting_journal_format.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/posting_journal_writer.h"
#include "tables/schemas.h"
#include "test_support/temp_dir.h"

namespace {

using namespace kvr;
using kvr::bench::gLiveBytes;
using kvr::bench::gPeakBytes;

constexpr int kRows = 1000000;
constexpr int kEmployees = 10000;
constexpr int kCommitEvery = 50000;

std::string ListID(unsigned n) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X-1200000000", 0x80000000u + n);
    return text;
}

std::string Date(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "2018-%02d-%02d", 1 + day / 28 % 12, 1 + day % 28);
    return text;
}

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rows as the export has them: each employee once a day on one earn code.
void LoadPayroll(TMemTable& mtPay) {
    CreatePayrollTable(mtPay, 1);
    mtPay.BeginBulkAppend();
    for (int i = 0; i < kRows; ++i) {
        mtPay.Append();
        mtPay.FieldByName("Id").SetAsInteger(1 + i % kEmployees);
        mtPay.FieldByName("Earn").SetAsString("REG");
        mtPay.FieldByName("Date").SetAsDateTime(43101.0 + i / kEmployees);
        mtPay.FieldByName("Time").SetAsInteger(480);
        mtPay.Post();
    }
    mtPay.EndBulkAppend();
}

// What the first pass wrote: its pass record, a sending and an accepted
// record per row, its end.
void WriteJournalOfAPosting(const std::string& path) {
    TJournalWriter writer(path, JournalScan{});
    writer.Add(JournalPass{1, JournalPassKind::Post, "2026-12-13 09:00:00", "C:\\QB\\Korvex.qbw",
                           "C:\\Korvex\\qbData.bin", kRows});
    for (int i = 0; i < kRows; ++i) {
        JournalRow row;
        row.pass = 1;
        row.row = i + 1;
        row.id = 1 + i % kEmployees;
        row.earn = "REG";
        row.date = Date(i / kEmployees);
        row.minutes = 480;
        row.employeeListID = ListID(static_cast<unsigned>(i % kEmployees));
        row.wageItemListID = ListID(90000);
        row.state = JournalRowState::Sending;
        writer.Add(row);
        row.state = JournalRowState::Accepted;
        row.txnID = ListID(100000 + static_cast<unsigned>(i));
        row.statusCode = "0";
        row.message = "Status OK";
        writer.Add(row);
        if ((i + 1) % kCommitEvery == 0) writer.Commit();
    }
    writer.Add(JournalEnd{1, kRows, 0, 0, ""});
    writer.Commit();
}

struct Measured {
    std::size_t peak = 0, kept = 0;
    double seconds = 0;
};

template <typename Work>
Measured Measure(Work work) {
    const std::size_t before = gLiveBytes;
    gPeakBytes = before;
    const auto start = std::chrono::steady_clock::now();
    Measured measured;
    measured.kept = work() - before;
    measured.seconds = SecondsSince(start);
    measured.peak = gPeakBytes - before;
    return measured;
}

}  // namespace

int main() {
    test::TempDir dir;
    const std::string journalFile = dir.File(std::string(kJournalFileName));

    const std::size_t beforePayroll = gLiveBytes;
    TMemTable mtPay("mtPay");
    LoadPayroll(mtPay);
    const std::size_t payroll = gLiveBytes - beforePayroll;
    WriteJournalOfAPosting(journalFile);
    const auto journalSize = static_cast<std::size_t>(std::filesystem::file_size(journalFile));

    // The re-post reads the journal's history as its pass starts and keeps
    // it through the pass.
    std::size_t created = 0;
    const Measured stream = Measure([&] {
        TPassJournal pass(journalFile, JournalPass{0, JournalPassKind::Post, "2026-12-14 09:00:00",
                                                   "C:\\QB\\Korvex.qbw", "C:\\Korvex\\qbData.bin", kRows});
        created = pass.History().created.size();
        return gLiveBytes;
    });
    const Measured whole = Measure([&] {
        const PostingJournal journal = ReadPostingJournal(journalFile);
        return gLiveBytes;
    });

    std::printf("payroll of %d rows loaded: %.1f MB\n", kRows, Megabytes(payroll));
    std::printf("journal of its posting: %.1f MB\n", Megabytes(journalSize));
    std::printf("re-post, journal read as a stream: peak %.1f MB, kept %.1f MB (%zu entries known), %.2f s\n",
                Megabytes(stream.peak), Megabytes(stream.kept), created, stream.seconds);
    std::printf("journal read whole (earlier versions): peak %.1f MB, %.2f s\n", Megabytes(whole.peak),
                whole.seconds);
    std::printf("peak of a re-post against the payroll: %.2fx (goal: at or below 2x); read whole: %.2fx\n",
                static_cast<double>(payroll + stream.peak) / static_cast<double>(payroll),
                static_cast<double>(payroll + whole.peak) / static_cast<double>(payroll));
    return created == static_cast<std::size_t>(kRows) ? 0 : 1;
}
