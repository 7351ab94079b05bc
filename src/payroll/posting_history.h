// What the posting journal tells about earlier passes: the next pass number,
// the time entries this program created that are still in QuickBooks as far
// as it knows, the rows whose request went out without an answer, and the
// last batch an undo takes back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "payroll/posting_journal.h"

namespace kvr {

// One more than the largest pass number in the journal.
int NextPassNumber(const PostingJournal& journal);

// TxnID -> the record that says this program created the entry: every
// accepted record whose entry no record says was deleted since.
using CreatedEntries = std::unordered_map<std::string, const JournalRow*>;
CreatedEntries CreatedEntriesOf(const PostingJournal& journal);

// The rows whose latest record is "sending" or "answer lost": sent, perhaps
// carried out, outcome unknown. One record each, in file order.
std::vector<const JournalRow*> UnresolvedSends(const PostingJournal& journal);

// The entries of the last posting pass on the company file (compared without
// regard to letter case) that created entries not all deleted since.
struct PostingBatch {
    const JournalPass* pass = nullptr;
    std::vector<const JournalRow*> entries;  // its accepted records still in QuickBooks
    const JournalArchive* archive = nullptr;  // the pass kept its payroll file as an archive
};
std::optional<PostingBatch> LastPostingBatch(const PostingJournal& journal, std::string_view company);

}  // namespace kvr
