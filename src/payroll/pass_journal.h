// The journal records of one posting pass or undo: the history read when it
// starts, and the records it appends, all under its own pass number. A
// program without a journal file name keeps no journal: the history is then
// empty and nothing is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "payroll/posting_history.h"
#include "payroll/posting_journal.h"
#include "support/datetime.h"

namespace kvr {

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
