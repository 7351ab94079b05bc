// The memory table's row storage: adding rows in row order, appending many
// rows at once, taking over another table's rows, and the readers' and
// writers' access to the stored rows.
#include "tables/memtable.h"

#include <algorithm>

#include "support/errors.h"

namespace kvr {

// Returns a sequence number strictly between the row's and that of its predecessor in row order.
// At position 0 the predecessor is taken as next - 2*kSequenceGap. Example: neighbours 100 and 200
// give 150.
std::int64_t TMemTable::SequenceBefore(RowId row) {
    const RowStore store = Store();
    std::size_t position = rowOrder_->PositionOf(store, row);
    std::int64_t next = sequence_[row];
    std::int64_t previous = position == 0 ? next - 2 * kSequenceGap : sequence_[rowOrder_->at(position - 1)];
    // When neighbours differ by less than 2, every row is renumbered in row order as kSequenceGap,
    // 2*kSequenceGap and so on. The two neighbours are then read again.
    if (next - previous < 2) {
        // No room left between the two neighbours: spread the sequence out again.
        std::int64_t value = 0;
        for (std::size_t pos = 0; pos < rowOrder_->size(); ++pos) sequence_[rowOrder_->at(pos)] = value += kSequenceGap;
        lastSequence_ = value;
        next = sequence_[row];
        previous = position == 0 ? next - 2 * kSequenceGap : sequence_[rowOrder_->at(position - 1)];
    }
    return previous + (next - previous) / 2;
}

// The new row's id is the old row count. A sequence above every earlier one is appended to the end
// of row order without a search; any other sequence is placed by Add. Each named index and the
// sort index takes the row in order only when maintain is true and the index is maintained;
// otherwise the row is appended unordered, to be sorted later.
void TMemTable::AddRow(TRecord&& record, std::int64_t sequence, bool maintain) {
    const auto id = static_cast<RowId>(rows_.size());
    rows_.push_back(std::move(record));
    sequence_.push_back(sequence);
    const RowStore store = Store();
    if (sequence > lastSequence_) {
        lastSequence_ = sequence;
        rowOrder_->AddAt(rowOrder_->size(), id);
    } else {
        rowOrder_->Add(store, id);
    }
    const auto place = [&](RowIndex& index) {
        if (maintain && index.Maintained()) {
            index.Add(store, id);
        } else {
            index.AppendUnordered(id);
        }
    };
    for (const auto& index : named_) place(*index);
    if (sortIndex_) place(*sortIndex_);
}

void TMemTable::BeginBulkAppend() {
    CheckActive();
    StorePending();
    // Repeat calls keep the first snapshot.
    if (bulk_) return;
    bulk_ = true;
    // Snapshots the keys of every unique, maintained named index over the current rows, so
    // CheckBulkUnique can test a record by hash.
    bulkUnique_ = HeldUniqueKeys(0);
}

std::vector<UniqueKeys> TMemTable::HeldUniqueKeys(std::size_t moreRows) const {
    std::vector<UniqueKeys> held;
    for (const auto& index : named_) {
        if (!index->Unique() || !index->Maintained()) continue;
        UniqueKeys keys(*index, Store());
        keys.Reserve(rows_.size() + moreRows);
        for (RowId id = 0; id < rows_.size(); ++id) keys.Add(id);
        held.push_back(std::move(keys));
    }
    return held;
}

// Throws on the first held key set that already holds the record's key.
void TMemTable::CheckBulkUnique(const TRecord& record) const {
    for (const UniqueKeys& keys : bulkUnique_) {
        if (keys.Holds(record)) throw EDatabaseError(std::string(kDuplicateIndexValue));
    }
}

// Only clears the bulk flag and the key snapshots, then places the cursor near the current row.
// Indexes are not touched here.
void TMemTable::EndBulkAppend() {
    if (!bulk_) return;
    bulk_ = false;
    bulkUnique_.clear();
    // Every stored row passed the unique keys already; the indexes are
    // sorted as they are used.
    if (active_ && current_ != kNoRow) PlaceCursorNear(current_);
}

// Moves every row of a table with the same layout into this one, in the source's row order, and
// leaves the source empty.
void TMemTable::AdoptRowsOf(TMemTable& source, const std::vector<std::optional<TFieldValue>>& nullBecomes,
                            const std::function<void(const std::exception&)>& rejected) {
    if (&source == this || !SameLayoutAs(source)) Fail("Cannot take over rows of a table with other fields");
    CheckActive();
    source.CheckActive();
    StorePending();
    source.StorePending();
    // The rows and the source's row order are captured before EmptyTable clears the source.
    std::vector<TRecord> taken = std::move(source.rows_);
    // Uniqueness is checked only while index checks are enabled. The snapshot reserves room for
    // the incoming rows.
    std::vector<UniqueKeys> unique = enableIndexes_ ? HeldUniqueKeys(taken.size()) : std::vector<UniqueKeys>();
    // Into an empty table the rows go in order of their ids, and the named
    // indexes take them all at once afterwards, to be sorted when used.
    const bool wasEmpty = rows_.empty();
    if (wasEmpty) {
        rows_.reserve(taken.size());
        sequence_.reserve(taken.size());
    }
    std::vector<RowId> order;
    order.reserve(taken.size());
    for (std::size_t pos = 0; pos < source.rowOrder_->size(); ++pos) order.push_back(source.rowOrder_->at(pos));
    source.EmptyTable();

    for (const RowId id : order) {
        TRecord record = std::move(taken[id]);
        // nullBecomes gives a per-field replacement for nulls. Fields past its end, or with an
        // empty optional, stay as they are.
        for (std::size_t field = 0; field < nullBecomes.size(); ++field) {
            const int f = static_cast<int>(field);
            if (nullBecomes[field] && record.IsNull(layout_, f)) record.Set(layout_, f, *nullBecomes[field]);
        }
        record.status = RowStatus::Unmodified;
        // A row that lacks a required value or repeats a unique key goes to rejected, when one is
        // given, and is skipped. Adoption goes on with the next row.
        try {
            CheckRequired(record);
            for (const UniqueKeys& keys : unique) {
                if (keys.Holds(record)) throw EDatabaseError(std::string(kDuplicateIndexValue));
            }
        } catch (const std::exception& e) {
            if (rejected) rejected(e);
            continue;
        }
        const auto stored = static_cast<RowId>(rows_.size());
        // Into an empty table the rows are appended with sequences rising by kSequenceGap.
        // Otherwise AddRow stores them unordered in the named indexes.
        if (wasEmpty) {
            rows_.push_back(std::move(record));
            sequence_.push_back(lastSequence_ += kSequenceGap);
            rowOrder_->AddAt(rowOrder_->size(), stored);
        } else {
            AddRow(std::move(record), lastSequence_ + kSequenceGap, false);
        }
        // Adding the stored row's key lets later adopted rows be checked against it.
        for (UniqueKeys& keys : unique) keys.Add(stored);
        // Each kept row becomes current before AfterPost, so AfterPost is called once per adopted
        // row.
        current_ = stored;
        eof_ = bof_ = false;
        AfterPost(*this);
    }
    if (wasEmpty) {
        // The named and sort indexes take all adopted rows at once, unordered.
        for (const auto& index : named_) index->FillUnordered(rows_.size());
        if (sortIndex_) sortIndex_->FillUnordered(rows_.size());
    }
    if (current_ != kNoRow) PlaceCursorNear(current_);
    Notify(TableChange::Kind::Reset);
}

void TMemTable::AppendLoadedRow(RowStatus status, const std::vector<TFieldValue>& values) {
    // A value count that differs from the field count fails the read.
    if (static_cast<int>(values.size()) != FieldCount()) {
        throw EStreamError("Stream read error");
    }
    TRecord record = TRecord::FromValues(layout_, values);
    record.status = status;
    // Loaded rows go after the last sequence and stay unordered in the indexes until those are
    // sorted.
    AddRow(std::move(record), lastSequence_ + kSequenceGap, false);
}

// Visits every stored row in active index order, ignoring range and filter. The getter reads a
// field of the visited record by index.
void TMemTable::ForEachStoredRow(const RowVisitor& visit) const {
    const RowIndex& index = *activeIndex_;
    for (std::size_t pos = 0; pos < index.size(); ++pos) {
        const TRecord& record = rows_[index.at(pos)];
        visit(record.status, [&](int field) { return record.Get(layout_, field); });
    }
}

// Runs read once per stored row in active index order, with that row as probe_.
void TMemTable::ReadEveryStoredRow(const std::function<void()>& read) const {
    CheckActive();
    const RowIndex& index = *activeIndex_;
    for (std::size_t pos = 0; pos < index.size(); ++pos) ReadThrough(rows_[index.at(pos)], read);
}

}  // namespace kvr
