// The memory table's cursor: moving over the visible rows in the order of the
// active index, counting them, and placing the cursor after a change.
#include "tables/memtable.h"

#include <algorithm>

namespace kvr {

// Sorts the active index when it was left out of order, except while loading_ is set. Every method
// that reads positions through activeIndex_->at calls it first, so those positions follow the
// index's current order.
void TMemTable::EnsureActiveInOrder() {
    if (!activeIndex_->InOrder() && !loading_) activeIndex_->Rebuild(Store(), rows_.size());
}

// The cached position is used only while the index still holds current_ at that slot. After any
// change that shifts rows, PositionOf looks the row up again and refreshes the cache.
std::size_t TMemTable::CurrentPosition() const {
    const RowIndex& index = *activeIndex_;
    if (cachedPosition_ < index.size() && index.at(cachedPosition_) == current_) return cachedPosition_;
    cachedPosition_ = index.PositionOf(Store(), current_);
    return cachedPosition_;
}

// Clears both end flags. First and Last set bof_ or eof_ again after this returns, so the
// CurrentMoved listeners and AfterScroll run while both flags are still false.
void TMemTable::MoveTo(RowId row, bool fireScroll) {
    current_ = row;
    eof_ = bof_ = false;
    if (Telling()) Notify(TableChange::Kind::CurrentMoved, VisiblePositionOf(row));
    if (fireScroll) AfterScroll(*this);
}

// A pending edit is stored first, so a failing Post throws before the cursor moves. With no
// visible row, the cursor is cleared and both flags are set, yet views and AfterScroll are still
// told.
void TMemTable::First() {
    CheckActive();
    StorePending();
    EnsureActiveInOrder();
    const auto [lo, hi] = VisibleBounds();
    for (std::size_t pos = lo; pos < hi; ++pos) {
        const RowId row = activeIndex_->at(pos);
        if (IsVisible(row)) {
            cachedPosition_ = pos;
            MoveTo(row, true);
            bof_ = true;
            return;
        }
    }
    current_ = kNoRow;
    eof_ = bof_ = true;
    Notify(TableChange::Kind::CurrentMoved);
    AfterScroll(*this);
}

void TMemTable::Last() {
    CheckActive();
    StorePending();
    EnsureActiveInOrder();
    const auto [lo, hi] = VisibleBounds();
    // Counting down from hi keeps pos - 1 from wrapping when lo is 0. For example, lo 0 and hi 3
    // try positions 2, 1 and 0.
    for (std::size_t pos = hi; pos > lo; --pos) {
        const RowId row = activeIndex_->at(pos - 1);
        if (IsVisible(row)) {
            cachedPosition_ = pos - 1;
            MoveTo(row, true);
            eof_ = true;
            return;
        }
    }
    current_ = kNoRow;
    eof_ = bof_ = true;
    Notify(TableChange::Kind::CurrentMoved);
    AfterScroll(*this);
}

void TMemTable::Next() {
    CheckActive();
    StorePending();
    EnsureActiveInOrder();
    // With no current row, Next only sets eof_: nothing moves and no event fires.
    if (current_ == kNoRow) {
        eof_ = true;
        return;
    }
    const auto [lo, hi] = VisibleBounds();
    // Starts just past the current row, but never below lo. For example, a current row at position
    // 1 with a range starting at 4 makes the walk begin at 4.
    for (std::size_t pos = std::max(CurrentPosition() + 1, lo); pos < hi; ++pos) {
        const RowId row = activeIndex_->at(pos);
        if (IsVisible(row)) {
            cachedPosition_ = pos;
            MoveTo(row, true);
            return;
        }
    }
    // Past the last visible row the current row stays where it is, eof_ is set and no event fires.
    eof_ = true;
    bof_ = false;
}

void TMemTable::Prior() {
    CheckActive();
    StorePending();
    EnsureActiveInOrder();
    if (current_ == kNoRow) {
        bof_ = true;
        return;
    }
    const auto [lo, hi] = VisibleBounds();
    // A current row lying beyond the range's end starts the walk at hi. For example, a current row
    // at 9 with hi 5 tries positions 4 down to lo.
    for (std::size_t pos = std::min(CurrentPosition(), hi); pos > lo; --pos) {
        const RowId row = activeIndex_->at(pos - 1);
        if (IsVisible(row)) {
            cachedPosition_ = pos - 1;
            MoveTo(row, true);
            return;
        }
    }
    bof_ = true;
    eof_ = false;
}

bool TMemTable::IsEmpty() const {
    if (!active_) return true;
    // With neither a range nor a filter every stored row is visible, so the count comes straight
    // from rows_.
    if (!rangeApplied_ && !filtered_) return rows_.empty();
    const auto [lo, hi] = VisibleBounds();
    for (std::size_t pos = lo; pos < hi; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) return false;
    }
    return true;
}

int TMemTable::RecordCount() const {
    CheckActive();
    if (!rangeApplied_ && !filtered_) return static_cast<int>(rows_.size());
    const auto [lo, hi] = VisibleBounds();
    int count = 0;
    for (std::size_t pos = lo; pos < hi; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) ++count;
    }
    return count;
}

// Counts the visible rows ahead of the current one. For example, with lo 0, visible rows at 1 and
// 3 and the current row at 5, the result is 2.
int TMemTable::RecNo() const {
    if (!active_ || current_ == kNoRow) return -1;
    const auto [lo, hi] = VisibleBounds();
    const std::size_t position = CurrentPosition();
    int number = 0;
    for (std::size_t pos = lo; pos < hi && pos < position; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) ++number;
    }
    return number;
}

std::optional<std::size_t> TMemTable::VisibleIndexPosition(int position) const {
    if (position < 0) return std::nullopt;
    const auto [lo, hi] = VisibleBounds();
    const auto wanted = static_cast<std::size_t>(position);
    // Here every position inside the bounds is visible, so the mapping is direct. For example, lo
    // 2, hi 12 and position 3 give 5, while position 10 gives nothing.
    if (!rangeApplied_ && !filtered_) {
        if (wanted >= hi - lo) return std::nullopt;
        return lo + wanted;
    }
    std::size_t seen = 0;
    for (std::size_t pos = lo; pos < hi; ++pos) {
        if (!IsVisible(activeIndex_->at(pos))) continue;
        if (seen == wanted) return pos;
        ++seen;
    }
    return std::nullopt;
}

bool TMemTable::SetRecNo(int position) {
    CheckActive();
    StorePending();
    EnsureActiveInOrder();
    const std::optional<std::size_t> at = VisibleIndexPosition(position);
    if (!at) return false;
    cachedPosition_ = *at;
    MoveTo(activeIndex_->at(*at), true);
    return true;
}

bool TMemTable::ReadVisibleRow(int position, const std::function<void()>& read) {
    if (!active_ || loading_ || bulk_) return false;
    EnsureActiveInOrder();
    const std::optional<std::size_t> at = VisibleIndexPosition(position);
    if (!at) return false;
    const RowId row = activeIndex_->at(*at);
    // Only Edit reads the pending values. A row being inserted is not stored yet, so it has no
    // position to draw.
    ReadThrough(row == current_ && state_ == TDataSetState::Edit ? pending_ : rows_[row], read);
    return true;
}

// Sets the cursor and flags without events; Post tells the views afterwards. The order of
// fallbacks is the stored row, then the next visible row after its place, then the one before,
// then no row.
void TMemTable::PlaceCursorNear(RowId row) {
    if (bulk_) {
        // The indexes are sorted at the end of the bulk append; until then
        // the row just stored is current.
        current_ = row;
        eof_ = bof_ = false;
        return;
    }
    EnsureActiveInOrder();
    if (IsVisible(row)) {
        // cachedPosition_ is left stale here; CurrentPosition corrects it on its next use.
        current_ = row;
        eof_ = bof_ = false;
        return;
    }
    const auto [lo, hi] = VisibleBounds();
    const std::size_t position = activeIndex_->PositionOf(Store(), row);
    for (std::size_t pos = std::max(position + 1, lo); pos < hi; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) {
            cachedPosition_ = pos;
            current_ = activeIndex_->at(pos);
            eof_ = bof_ = false;
            return;
        }
    }
    for (std::size_t pos = std::min(position, hi); pos > lo; --pos) {
        if (IsVisible(activeIndex_->at(pos - 1))) {
            cachedPosition_ = pos - 1;
            current_ = activeIndex_->at(pos - 1);
            eof_ = bof_ = false;
            return;
        }
    }
    current_ = kNoRow;
    eof_ = bof_ = true;
}

// Keeps the previous row if it is still visible, otherwise takes the first visible row. Views hear
// one Reset in every case, and AfterScroll fires only when a different row becomes current.
void TMemTable::KeepOrFirst(RowId previous) {
    EnsureActiveInOrder();
    if (previous != kNoRow && IsVisible(previous)) {
        current_ = previous;
        eof_ = bof_ = false;
        Notify(TableChange::Kind::Reset);
        return;
    }
    const auto [lo, hi] = VisibleBounds();
    for (std::size_t pos = lo; pos < hi; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) {
            cachedPosition_ = pos;
            current_ = activeIndex_->at(pos);
            eof_ = bof_ = false;
            Notify(TableChange::Kind::Reset);
            if (current_ != previous) AfterScroll(*this);
            return;
        }
    }
    current_ = kNoRow;
    eof_ = bof_ = true;
    Notify(TableChange::Kind::Reset);
}

}  // namespace kvr
