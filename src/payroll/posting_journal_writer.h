// Writing the posting journal: the writer that appends records, each commit
// flushed to the disk, and the journal of one posting pass or undo, which
// reads the history when it starts and appends its records under its own
// pass number. A program without a journal file name keeps no journal: the
// history is then empty and nothing is written. Layout:
// posting_journal_format.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "payroll/posting_journal_format.h"
#include "payroll/posting_journal_reader.h"
#include "support/datetime.h"

namespace kvr {

// Appends records to the journal file. Nothing reaches the file before Commit.
class TJournalWriter {
public:
    // Opens path for appending, creating it. A last line cut short is ended
    // first, so that it stays one unreadable line; a journal without its
    // signature line gets one. journal is the file as read just before.
    TJournalWriter(std::string path, const JournalScan& journal);
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    void Add(const JournalPass& record);
    void Add(const JournalRow& record);
    void Add(const JournalEnd& record);
    void Add(const JournalArchive& record);

    // Writes what was added since the last Commit and flushes it to the disk.
    // Raises EFileError ("Cannot write file "%s". %s"); what was added is
    // then dropped.
    void Commit();

private:
    std::string path_;
    std::string pending_;
    int fd_ = -1;
    bool cutShort_ = false;
};

// The journal records of one posting pass or undo: the history read when it
// starts, and the records it appends.
class TPassJournal {
public:
    // Reads the journal's history, opens it for appending and commits the
    // pass record (its number filled in). Errors of reading and writing
    // reach the caller; a journal whose largest pass number is the largest
    // there is raises EStreamError ("The posting journal "%s" has no pass
    // numbers left.").
    TPassJournal(const std::string& path, JournalPass pass);

    // The history as read; the pass adds to it what it learns of entries
    // created by requests whose answer was lost.
    PostingHistory& History() { return history_; }
    std::int64_t Pass() const { return pass_; }
    // Lines of the journal that did not read.
    std::int64_t DamagedLines() const { return history_.scan.damagedLines; }

    // The record that created the entry txnID, read back from the journal;
    // txnID is one of History().created.
    JournalRow CreatedRow(const std::string& txnID) const;

    // The entries this pass created on date ("yyyy-mm-dd"), read back from
    // what it committed; for the rare look after a lost answer, so the pass
    // keeps none of them in memory. Errors of reading reach the caller.
    std::unordered_set<std::string> CreatedOn(std::string_view date) const;

    // Each record is given the pass's number unless it has one.
    template <typename Record>
    void Add(Record record) {
        if (!writer_) return;
        if (record.pass == 0) record.pass = pass_;
        writer_->Add(record);
    }
    // Everything added reaches the disk; EFileError when it cannot.
    void Commit();

private:
    std::string path_;
    PostingHistory history_;
    std::unique_ptr<TJournalWriter> writer_;
    std::int64_t pass_ = 0;
};

// "yyyy-mm-dd hh:nn:ss", the form passes record their start in.
std::string JournalTimeText(const DateTimeParts& time);

}  // namespace kvr
