// The journal records of one pass.
#include "payroll/pass_journal.h"

#include <cstdio>

#include "support/errors.h"

namespace kvr {

// An empty path leaves the writer null and the pass number 0, so Add and Commit then do nothing
// and History stays a default PostingHistory.
TPassJournal::TPassJournal(const std::string& path, JournalPass pass) : path_(path) {
    if (path.empty()) return;
    history_ = ReadPostingHistory(path);
    // The check comes before the writer is made, so a journal with no pass numbers left gets
    // nothing appended.
    if (history_.largestPass == kLargestPassNumber) {
        throw EStreamError(FormatMessage("The posting journal \"%s\" has no pass numbers left.", {path}));
    }
    writer_ = std::make_unique<TJournalWriter>(path, history_.scan);
    // The number goes into both the member and the pass record before that record is added, so the
    // pass record is committed with it before any other record of the pass.
    pass_ = pass.pass = NextPassNumber(history_);
    writer_->Add(pass);
    writer_->Commit();
}

// history_.created.at raises std::out_of_range for a txnID the history does not hold.
JournalRow TPassJournal::CreatedRow(const std::string& txnID) const {
    return ReadJournalRowAt(path_, history_.created.at(txnID).offset);
}

std::unordered_set<std::string> TPassJournal::CreatedOn(std::string_view date) const {
    std::unordered_set<std::string> created;
    if (path_.empty()) return created;
    // The whole file is scanned again; only Accepted rows carrying this pass's number and exactly
    // that date count.
    ScanPostingJournal(path_, JournalRecordHandlers{{}, [&](JournalRow&& row) {
                                                        if (row.pass == pass_ && row.state == JournalRowState::Accepted &&
                                                            row.date == date) {
                                                            created.insert(std::move(row.txnID));
                                                        }
                                                    }});
    return created;
}

void TPassJournal::Commit() {
    if (writer_) writer_->Commit();
}

std::string JournalTimeText(const DateTimeParts& time) {
    // Example: {2018, 3, 5, 9, 7, 0} gives "2018-03-05 09:07:00", 19 characters; snprintf cuts a
    // longer text to the buffer rather than writing past it.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

}  // namespace kvr
