// The journal records of one posting pass or undo: the history read when it
// starts, and the records it appends, all under its own pass number. A
// program without a journal file name keeps no journal: the history is then
// empty and nothing is written.
#pragma once

#include <memory>
#include <string>

#include "payroll/posting_journal.h"
#include "support/datetime.h"

namespace kvr {

class TPassJournal {
public:
    // Reads the journal, opens it for appending and commits the pass record
    // (its number filled in). Errors of reading and writing reach the caller.
    TPassJournal(const std::string& path, JournalPass pass);

    const PostingJournal& History() const { return history_; }
    int Pass() const { return pass_; }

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
    PostingJournal history_;
    std::unique_ptr<TJournalWriter> writer_;
    int pass_ = 0;
};

// "yyyy-mm-dd hh:nn:ss", the form passes record their start in.
std::string JournalTimeText(const DateTimeParts& time);

}  // namespace kvr
