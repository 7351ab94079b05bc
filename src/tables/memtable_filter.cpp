// The memory table's filtering and ranges: which rows are visible, the row
// filter event and the key range of the active index.
#include "tables/memtable.h"

#include <algorithm>

namespace kvr {

// Points probe_ at record while read runs and puts the previous pointer back on both normal return
// and exception. Nested calls therefore unwind in order.
void TMemTable::ReadThrough(const TRecord& record, const std::function<void()>& read) const {
    const TRecord* saved = probe_;
    probe_ = &record;
    try {
        read();
    } catch (...) {
        probe_ = saved;
        throw;
    }
    probe_ = saved;
}

// The filter applies only while filtering is on and an event is set. The event starts with accept
// true and may clear it, and it runs with the row as probe_ through ReadThrough.
bool TMemTable::PassesFilter(RowId row) const {
    if (!filtered_ || !OnFilterRecord) return true;
    bool accept = true;
    ReadThrough(rows_[row], [this, &accept] { OnFilterRecord(const_cast<TMemTable&>(*this), accept); });
    return accept;
}

// Each key field of the active index is tested on its own. A set start field must not sort after
// the row, and a set end field must not sort before it. A null field leaves that side open. Row
// order has no keys, so every row is in range there.
bool TMemTable::InRange(RowId row) const {
    if (!rangeApplied_ || activeIndex_->IsRowOrder()) return true;
    const RowStore store = Store();
    for (const auto& key : activeIndex_->Keys()) {
        if (!rangeStart_.IsNull(layout_, key.field) &&
            RowIndex::CompareField(store, key, rows_[row], rangeStart_) < 0) {
            return false;
        }
        if (!rangeEnd_.IsNull(layout_, key.field) && RowIndex::CompareField(store, key, rows_[row], rangeEnd_) > 0) {
            return false;
        }
    }
    return true;
}

// The range is tested first, so the filter event runs only for rows inside the range.
bool TMemTable::IsVisible(RowId row) const { return InRange(row) && PassesFilter(row); }

// Gives the half-open stretch [lo, hi) of index positions that can hold in-range rows. The whole
// index is returned when no range is applied, or when the index is row order, unsorted or keyless.
// Rows inside the stretch still need IsVisible.
std::pair<std::size_t, std::size_t> TMemTable::VisibleBounds() const {
    const RowIndex& index = *activeIndex_;
    const std::size_t size = index.size();
    if (!rangeApplied_ || index.IsRowOrder() || !index.InOrder() || index.Keys().empty()) return {0, size};
    // Rows inside the range share the leading fields on which both keys are set
    // and equal, so they form one stretch of the index.
    const RowStore store = Store();
    int equalPrefix = 0;
    for (const auto& key : index.Keys()) {
        if (rangeStart_.IsNull(layout_, key.field) || rangeEnd_.IsNull(layout_, key.field) ||
            RowIndex::CompareField(store, key, rangeStart_, rangeEnd_) != 0) {
            break;
        }
        ++equalPrefix;
    }
    // Example: start (A=5, B=1) and end (A=5, B=9) give a prefix of one field. The stretch is then
    // every position with A equal to 5.
    if (equalPrefix > 0) {
        return {index.LowerBound(store, rangeStart_, equalPrefix), index.UpperBound(store, rangeStart_, equalPrefix)};
    }
    // With no shared prefix, only the first key field bounds the stretch. A null start opens it at
    // 0 and a null end opens it at size.
    const int first = index.Keys().front().field;
    const std::size_t lo = rangeStart_.IsNull(layout_, first) ? 0 : index.LowerBound(store, rangeStart_, 1);
    const std::size_t hi = rangeEnd_.IsNull(layout_, first) ? size : index.UpperBound(store, rangeEnd_, 1);
    // If the end sorts before the start, hi falls below lo, and the max turns that into an empty
    // stretch.
    return {lo, std::max(lo, hi)};
}

// Resets the start buffer to an all-null record and enters SetKey with keyBuffer_ on RangeStart.
// Any pending edit goes through StorePending first.
void TMemTable::SetRangeStart() {
    CheckActive();
    StorePending();
    rangeStart_ = TRecord(layout_);
    rangeStartSet_ = true;
    keyBuffer_ = KeyBuffer::RangeStart;
    state_ = TDataSetState::SetKey;
}

// Same as SetRangeStart, for the end buffer.
void TMemTable::SetRangeEnd() {
    CheckActive();
    StorePending();
    rangeEnd_ = TRecord(layout_);
    rangeEndSet_ = true;
    keyBuffer_ = KeyBuffer::RangeEnd;
    state_ = TDataSetState::SetKey;
}

void TMemTable::ApplyRange() {
    CheckActive();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    // A range is applied only when both ends were set since the last cancel or index change.
    // Otherwise views are still reset and the cursor still moves to the first row.
    if (rangeStartSet_ && rangeEndSet_) rangeApplied_ = true;
    Notify(TableChange::Kind::Reset);
    First();
}

// Clears the range and hands the row that was current to KeepOrFirst.
void TMemTable::CancelRange() {
    CheckActive();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    const RowId previous = current_;
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
    KeepOrFirst(previous);
}

void TMemTable::SetFiltered(bool on) {
    if (on == filtered_) return;
    filtered_ = on;
    // An inactive table only records the flag. An active one resets its views, because the set of
    // visible rows changed.
    if (active_) {
        Notify(TableChange::Kind::Reset);
        First();
    }
}

}  // namespace kvr
