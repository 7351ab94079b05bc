// Reading the history of passes out of the posting journal.
#include "payroll/posting_history.h"

#include <algorithm>
#include <cstdint>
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

std::uint64_t PassRow(const JournalRow& row) {
    return std::uint64_t{static_cast<std::uint32_t>(row.pass)} << 32 | static_cast<std::uint32_t>(row.row);
}

bool TellsHowTheRequestWent(JournalRowState state) {
    switch (state) {
        case JournalRowState::Sending:
        case JournalRowState::AnswerLost:
        case JournalRowState::Accepted:
        case JournalRowState::Refused:
        case JournalRowState::AlreadyThere: return true;
        default: return false;
    }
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
    created.reserve(journal.rows.size());
    for (const JournalRow& row : journal.rows) {
        if (row.state == JournalRowState::Accepted && !row.txnID.empty() && !deleted.contains(row.txnID)) {
            created.emplace(row.txnID, &row);
        }
    }
    return created;
}

std::vector<const JournalRow*> UnresolvedSends(const PostingJournal& journal) {
    std::unordered_map<std::uint64_t, const JournalRow*> latest;
    latest.reserve(journal.rows.size());
    for (const JournalRow& row : journal.rows) {
        if (TellsHowTheRequestWent(row.state)) latest[PassRow(row)] = &row;
    }
    std::vector<const JournalRow*> unresolved;
    for (const JournalRow& row : journal.rows) {
        const bool open = row.state == JournalRowState::Sending || row.state == JournalRowState::AnswerLost;
        if (open && latest[PassRow(row)] == &row) unresolved.push_back(&row);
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
