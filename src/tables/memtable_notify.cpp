// The memory table's change notification: telling its views what changed
// (table_events.h), and holding that back while controls are disabled.
#include "tables/memtable.h"

namespace kvr {

// Listeners hear nothing while a DisableControls call is outstanding, during a load, or when none
// is registered.
bool TMemTable::Telling() const { return disableCount_ == 0 && !loading_ && !listeners_.Empty(); }

void TMemTable::Notify(TableChange::Kind kind, int row) {
    if (Telling()) listeners_(TableChange{kind, row});
}

// Returns -1 for no row, an unsorted index or a hidden row. Without a range or filter, the index
// position is the visible position. Otherwise it counts the visible rows from lo up to the row,
// which costs time linear in that stretch.
int TMemTable::VisiblePositionOf(RowId row) const {
    if (row == kNoRow || !activeIndex_->InOrder() || !IsVisible(row)) return -1;
    const std::size_t position = activeIndex_->PositionOf(Store(), row);
    if (position >= activeIndex_->size()) return -1;
    if (!rangeApplied_ && !filtered_) return static_cast<int>(position);
    const auto [lo, hi] = VisibleBounds();
    int visible = 0;
    for (std::size_t pos = lo; pos < hi && pos < position; ++pos) {
        if (IsVisible(activeIndex_->at(pos))) ++visible;
    }
    return visible;
}

void TMemTable::NotifyStored(int oldPosition, RowId stored, bool isNew) {
    if (!Telling()) return;
    // An unsorted index cannot give positions, so views are told to reset instead.
    if (!activeIndex_->InOrder()) {
        Notify(TableChange::Kind::Reset);
        return;
    }
    const int newPosition = VisiblePositionOf(stored);
    // An edited row that keeps its visible position is reported as changed. Otherwise it is
    // removed at its old position and inserted at its new one, and either side is skipped when it
    // is -1.
    if (!isNew && oldPosition >= 0 && oldPosition == newPosition) {
        Notify(TableChange::Kind::RowChanged, newPosition);
    } else {
        if (oldPosition >= 0) Notify(TableChange::Kind::RowRemoved, oldPosition);
        if (newPosition >= 0) Notify(TableChange::Kind::RowInserted, newPosition);
    }
    Notify(TableChange::Kind::CurrentMoved, VisiblePositionOf(current_));
}

// A new row still pending has no stored position, so it is reported as -1.
void TMemTable::NotifyValueWritten() {
    if (Telling() && (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)) Notify(TableChange::Kind::RowChanged, pendingIsNew_ ? -1 : VisiblePositionOf(current_));
}

void TMemTable::DisableControls() { ++disableCount_; }

// Calls nest: only the call that brings the count to zero sends Reset. A call made at zero changes
// nothing.
void TMemTable::EnableControls() {
    if (disableCount_ > 0 && --disableCount_ == 0) Notify(TableChange::Kind::Reset);
}

void TMemTable::Refresh() { Notify(TableChange::Kind::Reset); }

int TMemTable::AddChangeListener(ChangeListener listener) { return listeners_.Add(std::move(listener)); }

void TMemTable::RemoveChangeListener(int id) { listeners_.Remove(id); }

}  // namespace kvr
