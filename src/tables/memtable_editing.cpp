// The memory table's editing: the row the fields read and write, starting an
// edit or a new row, and posting it with its checks or cancelling it.
#include "tables/memtable.h"

#include <algorithm>

#include "support/errors.h"

namespace kvr {

// probe_, set while ReadThrough runs, wins over the state. Otherwise the key buffer chosen by
// keyBuffer_ is read in SetKey, the pending row in edit or insert, and nullRecord_ when there is
// no current row.
const TRecord& TMemTable::CurrentSource() const {
    if (probe_) return *probe_;
    switch (state_) {
        case TDataSetState::SetKey:
            return keyBuffer_ == KeyBuffer::Search ? searchKey_
                                                   : (keyBuffer_ == KeyBuffer::RangeStart ? rangeStart_ : rangeEnd_);
        case TDataSetState::Edit:
        case TDataSetState::Insert: return pending_;
        default: break;
    }
    return current_ == kNoRow ? nullRecord_ : rows_[current_];
}

// Key entry skips the read-only check and leaves modified_ alone. In edit or insert, any accepted
// write sets modified_, which decides whether StorePending posts or cancels.
TRecord& TMemTable::WriteTarget(const TField& field) {
    switch (state_) {
        case TDataSetState::SetKey:
            return keyBuffer_ == KeyBuffer::Search ? searchKey_
                                                   : (keyBuffer_ == KeyBuffer::RangeStart ? rangeStart_ : rangeEnd_);
        case TDataSetState::Edit:
        case TDataSetState::Insert:
            if (field.ReadOnly && !loading_) {
                throw EDatabaseError(FormatMessage("Field %s is read only", {field.DisplayLabel}));
            }
            modified_ = true;
            return pending_;
        default: break;
    }
    Fail("Dataset is not in edit mode.");
}

// Runs before every move and before starting a new row. A pending row with writes is posted, and
// its checks may throw; one without writes is dropped.
void TMemTable::StorePending() {
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    } else if (state_ == TDataSetState::SetKey) {
        state_ = TDataSetState::Browse;
    }
}

// A default wrapped in single quotes loses them: 'N' becomes N, while a lone ' or 'N stays as it
// is. modified_ is reset at the end, so a row holding only defaults is cancelled rather than
// posted by StorePending.
void TMemTable::ApplyDefaults() {
    for (const auto& field : fields_) {
        if (field->DefaultExpression.empty()) continue;
        std::string text = field->DefaultExpression;
        if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
        // A default reaches read-only fields too.
        const bool readOnly = field->ReadOnly;
        field->ReadOnly = false;
        try {
            field->SetAsString(text);
        } catch (const Exception&) {
            // A default that does not fit the field's type leaves it null.
        }
        field->ReadOnly = readOnly;
    }
    modified_ = false;
}

void TMemTable::Edit() {
    CheckActive();
    // Calling Edit while already editing or inserting keeps the pending row as it is.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
    if (bulk_) EndBulkAppend();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    // With no current row, Edit starts a new row instead.
    if (current_ == kNoRow) return Insert();
    // pending_ is a copy, so Cancel drops the changes just by discarding it.
    pending_ = rows_[current_];
    pendingIsNew_ = false;
    modified_ = false;
    state_ = TDataSetState::Edit;
    Notify(TableChange::Kind::StateChanged);
}

void TMemTable::StartNewRow(RowId insertBefore) {
    CheckActive();
    StorePending();
    // Insert places the row before the current one only in row order.
    insertBefore_ = insertBefore == kNoRow || activeIndex_->IsRowOrder() ? insertBefore : kNoRow;
    pendingIsNew_ = true;
    state_ = TDataSetState::Insert;
    pending_ = TRecord(layout_);
    ApplyDefaults();
    Notify(TableChange::Kind::StateChanged);
}

// Only types and sizes are compared; field names may differ.
bool TMemTable::SameLayoutAs(const TMemTable& other) const {
    if (FieldCount() != other.FieldCount()) return false;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& mine = *fields_[static_cast<std::size_t>(i)];
        const TField& theirs = *other.fields_[static_cast<std::size_t>(i)];
        if (mine.DataType() != theirs.DataType() || mine.Size() != theirs.Size()) return false;
    }
    return true;
}

void TMemTable::Insert() {
    CheckActive();
    StorePending();
    StartNewRow(current_);
}

void TMemTable::Append() { StartNewRow(kNoRow); }

void TMemTable::CheckRequired(const TRecord& record) const {
    for (const auto& field : fields_) {
        // A required field that is read-only, or is not a data field, may stay null.
        if (field->Required && !field->ReadOnly && field->Kind == FieldKind::Data &&
            record.IsNull(layout_, field->Index())) {
            throw EDatabaseError(FormatMessage("Field '%s' must have a value", {field->DisplayLabel}));
        }
    }
}

// self is kNoRow for a new row, so any equal key fails. An edited row skips its own stored entry:
// editing row 7 with an unchanged key finds only row 7 and passes.
void TMemTable::CheckUnique(RowId self, const TRecord& record) const {
    const RowStore store = Store();
    for (const auto& index : named_) {
        if (!index->Unique() || !index->Maintained()) continue;
        // An index left out of order (after a load) is sorted when first needed.
        if (!index->InOrder()) index->Rebuild(store, rows_.size());
        for (std::size_t pos = index->LowerBound(store, record); pos < index->size(); ++pos) {
            const RowId other = index->at(pos);
            if (index->CompareKeys(store, rows_[other], record) != 0) break;
            if (other != self) throw EDatabaseError(std::string(kDuplicateIndexValue));
        }
    }
}

void TMemTable::Post() {
    if (state_ == TDataSetState::SetKey) {
        state_ = TDataSetState::Browse;
        return;
    }
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
    // Every check runs before anything changes, so a failure leaves the state and the pending row
    // as they were. While maintain is false, a bulk append checks against bulkUnique_ instead.
    CheckRequired(pending_);
    const bool maintain = enableIndexes_ && !loading_ && !bulk_;
    if (maintain) CheckUnique(pendingIsNew_ ? kNoRow : current_, pending_);
    if (bulk_ && enableIndexes_ && !loading_) CheckBulkUnique(pending_);
    const bool isNew = pendingIsNew_;
    // Taken before storing, because the edited row may move to another place.
    const int oldPosition = !isNew && Telling() ? VisiblePositionOf(current_) : -1;

    pending_.Compact(layout_);
    RowId stored;
    if (pendingIsNew_) {
        pending_.status = RowStatus::Unmodified;
        stored = static_cast<RowId>(rows_.size());
        // For example, with lastSequence_ at 3·2^20, an appended row takes 4·2^20.
        const std::int64_t sequence =
            insertBefore_ != kNoRow && insertBefore_ < rows_.size() ? SequenceBefore(insertBefore_) : lastSequence_ + kSequenceGap;
        AddRow(std::move(pending_), sequence, maintain);
        if (bulk_) {
            // Later rows of the same bulk append are checked against this one.
            for (UniqueKeys& keys : bulkUnique_) keys.Add(stored);
        }
    } else {
        stored = current_;
        // An edit with no writes keeps the row's status.
        if (modified_) pending_.status = RowStatus::Modified;
        const RowStore store = Store();
        std::vector<RowIndex*> reorder;
        for (RowIndex* index : SecondaryIndexes()) {
            // A row whose key is unchanged keeps its place (keys, then row ids, order an index).
            if (index->CompareKeys(store, rows_[stored], pending_) == 0) continue;
            // A maintained index that is in order drops the row while rows_ still holds the old
            // values and takes it back afterwards. Any other index whose key changed is marked out
            // of order and sorted when next needed.
            if (maintain && index->Maintained() && index->InOrder()) {
                index->Remove(store, stored);
                reorder.push_back(index);
            } else {
                index->MarkOutOfOrder();
            }
        }
        rows_[stored] = std::move(pending_);
        for (RowIndex* index : reorder) index->Add(store, stored);
    }
    pending_ = TRecord();
    modified_ = false;
    // Browse is set before PlaceCursorNear and the events, so AfterPost handlers see the stored
    // row.
    state_ = TDataSetState::Browse;
    PlaceCursorNear(stored);
    NotifyStored(oldPosition, stored, isNew);
    AfterPost(*this);
}

void TMemTable::Cancel() {
    // Also ends key entry; in Browse, Cancel does nothing.
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert || state_ == TDataSetState::SetKey) {
        // A view that showed the typed values shows the stored ones again.
        const bool typedValuesShown = state_ == TDataSetState::Edit && modified_;
        pending_ = TRecord();
        modified_ = false;
        state_ = TDataSetState::Browse;
        Notify(TableChange::Kind::StateChanged);
        // A cancelled insert or an edit without writes changed nothing shown in a row, so only the
        // state change is told.
        if (typedValuesShown && Telling()) Notify(TableChange::Kind::RowChanged, VisiblePositionOf(current_));
    }
}

}  // namespace kvr
