// Reading the history of passes out of the posting journal.
#include "payroll/posting_history.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "support/collation.h"

namespace kvr {

namespace {

std::unordered_set<std::string> DeletedEntries(const PostingJournal& journal) {
    std::unordered_set<std::string> deleted;
    for (const JournalRow& row : journal.rows) {
        if (row.state == JournalRowState::Deleted) deleted.insert(row.txnID);
    }
    return deleted;
}

}  // namespace

int NextPassNumber(const PostingJournal& journal) {
    int largest = 0;
    for (const JournalPass& pass : journal.passes) largest = std::max(largest, pass.pass);
    return largest + 1;
}

CreatedEntries CreatedEntriesOf(const PostingJournal& journal) {
    const std::unordered_set<std::string> deleted = DeletedEntries(journal);
    CreatedEntries created;
    for (const JournalRow& row : journal.rows) {
        if (row.state == JournalRowState::Accepted && !row.txnID.empty() && !deleted.contains(row.txnID)) {
            created.emplace(row.txnID, &row);
        }
    }
    return created;
}

std::vector<const JournalRow*> UnresolvedSends(const PostingJournal& journal) {
    // The latest record of each (pass, row) that tells how its request went.
    std::map<std::pair<int, int>, const JournalRow*> latest;
    for (const JournalRow& row : journal.rows) {
        switch (row.state) {
            case JournalRowState::Sending:
            case JournalRowState::AnswerLost:
            case JournalRowState::Accepted:
            case JournalRowState::Refused:
            case JournalRowState::AlreadyThere: latest[{row.pass, row.row}] = &row; break;
            default: break;
        }
    }
    std::vector<const JournalRow*> unresolved;
    for (const auto& [key, row] : latest) {
        if (row->state == JournalRowState::Sending || row->state == JournalRowState::AnswerLost) {
            unresolved.push_back(row);
        }
    }
    return unresolved;
}

std::optional<PostingBatch> LastPostingBatch(const PostingJournal& journal, std::string_view company) {
    const CreatedEntries created = CreatedEntriesOf(journal);
    std::unordered_map<int, std::vector<const JournalRow*>> entriesOfPass;
    for (const auto& [txnID, row] : created) entriesOfPass[row->pass].push_back(row);
    const JournalPass* last = nullptr;
    for (const JournalPass& pass : journal.passes) {
        if (pass.kind == JournalPassKind::Post && SameText(pass.company, company) && entriesOfPass.contains(pass.pass)) {
            last = &pass;
        }
    }
    if (last == nullptr) return std::nullopt;
    PostingBatch batch{last, std::move(entriesOfPass[last->pass]), nullptr};
    // In the order they were posted.
    std::sort(batch.entries.begin(), batch.entries.end());
    for (const JournalArchive& archive : journal.archives) {
        if (archive.pass == last->pass) batch.archive = &archive;
    }
    return batch;
}

}  // namespace kvr
