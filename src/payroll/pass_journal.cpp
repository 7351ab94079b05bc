// The journal records of one pass.
#include "payroll/pass_journal.h"

#include <cstdio>

#include "payroll/posting_history.h"

namespace kvr {

TPassJournal::TPassJournal(const std::string& path, JournalPass pass) {
    if (path.empty()) return;
    history_ = ReadPostingJournal(path);
    writer_ = std::make_unique<TJournalWriter>(path, history_);
    pass_ = pass.pass = NextPassNumber(history_);
    writer_->Add(pass);
    writer_->Commit();
}

void TPassJournal::Commit() {
    if (writer_) writer_->Commit();
}

std::string JournalTimeText(const DateTimeParts& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

}  // namespace kvr
