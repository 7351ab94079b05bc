// Reading the history of passes out of the posting journal.
#include "payroll/posting_history.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "payroll/posting_rows.h"
#include "support/collation.h"
#include "support/errors.h"

namespace kvr {

namespace {

// Names one row of one pass; it keys both the open requests and the entries waiting to be put
// back.
struct PassRow {
    std::int64_t pass = 0;
    int row = 0;
    bool operator==(const PassRow&) const = default;
};

// Folds pass and row into one number before hashing, so pass 2, row 5 hashes as 2 * 1000003 + 5 =
// 2000011.
struct PassRowHash {
    std::size_t operator()(const PassRow& key) const noexcept {
        return std::hash<std::int64_t>()(key.pass * 1000003 + key.row);
    }
};

// Deletion records carry their status code as text, so the not-found code is compared in that
// form.
const std::string kNotFoundStatus = std::to_string(kQBStatusNotFound);

// True for the states that report a row's own request, from sending through its answer; deletion
// states and the local failure states are not among them.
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

// A record that tells what became of its row in its own pass.
bool TellsTheOutcome(JournalRowState state) {
    // Sending and AnswerLost leave the row open, and the two deletion states concern an entry
    // being removed, so neither settles the row; every other state does.
    switch (state) {
        case JournalRowState::Sending:
        case JournalRowState::AnswerLost:
        case JournalRowState::Deleted:
        case JournalRowState::NotDeleted: return false;
        default: return true;
    }
}

// Gathers the history record by record. Requests without an answer yet are
// few at any time (a row's sending record is followed by its outcome), so
// only they are kept whole until their outcome comes.
class THistoryReader {
public:
    explicit THistoryReader(PostingHistory& history) : history_(history) {}

    // Every record kind raises largestPass, so a pass whose only surviving record is a row, an end
    // or an archive still uses up its number.
    void Pass(JournalPass&& pass) {
        history_.largestPass = std::max(history_.largestPass, pass.pass);
        if (pass.kind == JournalPassKind::Undo) undoPasses_.insert(pass.pass);
        history_.passes.push_back(std::move(pass));
    }
    void Archive(JournalArchive&& archive) {
        history_.largestPass = std::max(history_.largestPass, archive.pass);
        history_.archives.push_back(std::move(archive));
    }
    void Row(JournalRow&& row) {
        history_.largestPass = std::max(history_.largestPass, row.pass);
        // Only accepted records with a TxnID create an entry; a later record for the same TxnID
        // overwrites its pass and offset.
        if (row.state == JournalRowState::Accepted && !row.txnID.empty()) {
            history_.created.insert_or_assign(row.txnID, CreatedEntry{row.pass, row.offset});
        } else if (row.state == JournalRowState::Deleted) {
            Deleted(row);
        }
        if (!TellsHowTheRequestWent(row.state)) return;
        // Only the row's latest record tells how its request went.
        const PassRow key{row.pass, row.row};
        // A put-back whose answer was lost is still to be looked for.
        if (row.state != JournalRowState::Sending && row.state != JournalRowState::AnswerLost) replaced_.erase(key);
        // A row's earlier open record is dropped whatever the new state, so at most one open
        // record per pass and row survives, and a settled row leaves none.
        if (const auto found = open_.find(key); found != open_.end()) {
            openRows_.erase(found->second);
            open_.erase(found);
        }
        // A fresh sequence number moves the row to the end, so openRows_ keeps the file order of
        // each row's latest open record.
        if (row.state == JournalRowState::Sending || row.state == JournalRowState::AnswerLost) {
            open_.emplace(key, sequence_);
            openRows_.emplace(sequence_++, std::move(row));
        }
    }

    void Finish() {
        // Removes the creations that were read after their deletion, which Deleted could not
        // remove when it met them.
        for (const std::string& txnID : deletedEarly_) history_.created.erase(txnID);
        for (const auto& [key, entry] : replaced_) history_.replaced.push_back(entry);
        // replaced_ has no order, so the list is sorted back into file order by offset.
        std::sort(history_.replaced.begin(), history_.replaced.end(),
                  [](const ReplacedEntry& a, const ReplacedEntry& b) { return a.offset < b.offset; });
        history_.unresolved.reserve(openRows_.size());
        // Rows still Sending or AnswerLost at the end become the unresolved requests, in file
        // order; the journal never learned how they went.
        for (auto& [sequence, row] : openRows_) history_.unresolved.push_back(std::move(row));
    }

private:
    // Removes a deleted entry from created; when a pass other than an undo deleted it and
    // QuickBooks did not answer not-found, it also waits in replaced_ under its creating pass and
    // the record's row.
    void Deleted(const JournalRow& row) {
        const auto found = history_.created.find(row.txnID);
        if (found == history_.created.end()) {
            // Deleted before its creation was read: a damaged or reordered
            // journal. It still counts as deleted.
            deletedEarly_.insert(row.txnID);
            return;
        }
        // A posting pass deletes an entry only to replace it; one QuickBooks
        // no longer held was not the pass's to put back.
        if (!undoPasses_.contains(row.pass) && row.statusCode != kNotFoundStatus) {
            // Keyed by the creating pass, so a second deletion for the same pass and row replaces
            // the first.
            const std::int64_t createdBy = found->second.pass;
            replaced_.insert_or_assign(PassRow{createdBy, row.row}, ReplacedEntry{row.pass, createdBy, row.row, row.offset});
        }
        history_.created.erase(found);
    }

    PostingHistory& history_;
    std::unordered_set<std::string> deletedEarly_;
    std::unordered_set<std::int64_t> undoPasses_;
    // By the creating pass and row.
    std::unordered_map<PassRow, ReplacedEntry, PassRowHash> replaced_;
    // The open requests in file order, and by pass and row.
    std::uint64_t sequence_ = 0;
    std::map<std::uint64_t, JournalRow> openRows_;
    std::unordered_map<PassRow, std::uint64_t, PassRowHash> open_;
};

}  // namespace

// Reads the journal once; an end record only adds its pass number, and history.scan keeps what the
// scan reports about the file.
PostingHistory ReadPostingHistory(const std::string& path) {
    PostingHistory history;
    THistoryReader reader(history);
    history.scan = ScanPostingJournal(
        path, JournalRecordHandlers{[&reader](JournalPass&& r) { reader.Pass(std::move(r)); },
                                    [&reader](JournalRow&& r) { reader.Row(std::move(r)); },
                                    [&history](JournalEnd&& r) {
                                        history.largestPass = std::max(history.largestPass, r.pass);
                                    },
                                    [&reader](JournalArchive&& r) { reader.Archive(std::move(r)); }});
    reader.Finish();
    return history;
}

// Joins the four values with tabs: id 7, earn REG, a date and 90 minutes give "7", "REG", the date
// and "90" separated by three tabs.
std::string RowValuesText(std::int32_t id, std::string_view earn, std::string_view date, std::int32_t minutes) {
    std::string text = std::to_string(id);
    text.append("\t").append(earn).append("\t").append(date).append("\t").append(std::to_string(minutes));
    return text;
}

// One more than the largest pass number that any record carried.
std::int64_t NextPassNumber(const PostingHistory& history) { return history.largestPass + 1; }

// The batch points into history.passes and history.archives, so history must outlive it and stay
// unchanged.
std::optional<PostingBatch> LastPostingBatch(const PostingHistory& history, const std::string& path,
                                             std::string_view company) {
    // Passes that own a live created entry, or deleted one still to be put back; a pass with
    // neither has nothing to offer.
    std::unordered_set<std::int64_t> passesWithEntries;
    for (const auto& [txnID, entry] : history.created) passesWithEntries.insert(entry.pass);
    for (const ReplacedEntry& entry : history.replaced) passesWithEntries.insert(entry.pass);
    const JournalPass* last = nullptr;
    // Each later match overwrites last, so the pass kept is the latest in journal order.
    for (const JournalPass& pass : history.passes) {
        if (pass.kind == JournalPassKind::Post && SameText(pass.company, company) &&
            passesWithEntries.contains(pass.pass)) {
            last = &pass;
        }
    }
    if (last == nullptr) return std::nullopt;
    std::unordered_set<std::uint64_t> offsets;
    for (const auto& [txnID, entry] : history.created) {
        if (entry.pass == last->pass) offsets.insert(entry.offset);
    }
    std::unordered_map<std::uint64_t, std::int64_t> putBack;  // offset -> the creating pass
    for (const ReplacedEntry& entry : history.replaced) {
        if (entry.pass == last->pass) putBack.emplace(entry.offset, entry.createdBy);
    }
    // Read again, in the order they were posted; only this batch is kept whole.
    PostingBatch batch{last, {}, nullptr};
    batch.entries.reserve(offsets.size());
    // Keyed by row number, so each row's latest outcome record overwrites earlier ones.
    std::unordered_map<int, JournalRow> outcomes;
    ScanPostingJournal(path, JournalRecordHandlers{{}, [&](JournalRow&& row) {
                                                       if (row.pass != last->pass) return;
                                                       if (TellsTheOutcome(row.state)) outcomes[row.row] = row;
                                                       if (offsets.contains(row.offset)) {
                                                           batch.entries.push_back(std::move(row));
                                                       } else if (const auto found = putBack.find(row.offset);
                                                                  found != putBack.end()) {
                                                           // The put-back row is relabelled with the pass that
                                                           // created the entry.
                                                           row.pass = found->second;
                                                           batch.putBack.push_back(std::move(row));
                                                       }
                                                   }});
    // Rows with equal values share a key, so two such rows count 2.
    for (const auto& [number, row] : outcomes) ++batch.rowsKnown[RowValuesText(row.id, row.earn, row.date, row.minutes)];
    // The second scan must meet every offset the first one found; fewer means the file changed
    // between the two reads.
    if (batch.entries.size() != offsets.size() || batch.putBack.size() != putBack.size()) {
        throw EStreamError(FormatMessage("The posting journal \"%s\" changed while it was read.", {path}));
    }
    // If several archive records name the pass, the last one wins.
    for (const JournalArchive& archive : history.archives) {
        if (archive.pass == last->pass) batch.archive = &archive;
    }
    return batch;
}

}  // namespace kvr
