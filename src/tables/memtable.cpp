// The memory table: activity, navigation, editing, indexes and files.
#include "tables/memtable.h"

#include <algorithm>
#include <limits>

#include "support/collation.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/trim.h"
#include "tables/table_formats.h"

namespace kvr {

namespace {

constexpr std::int64_t kSequenceGap = std::int64_t{1} << 20;

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

}  // namespace

TMemTable::TMemTable(std::string name) : name_(std::move(name)), rowOrder_(std::make_unique<RowIndex>()) {
    activeIndex_ = rowOrder_.get();
}

TMemTable::~TMemTable() = default;

void TMemTable::Fail(std::string_view message) const {
    throw EDatabaseError(FormatMessage("%s: %s", {name_, message}));
}

void TMemTable::CheckActive() const {
    if (!active_) Fail("Cannot perform this operation on a closed dataset");
}

// ---- definition and activity

void TMemTable::CreateFields() {
    fields_.clear();
    fieldsByFoldedName_.clear();
    ++fieldGeneration_;
    std::vector<FieldType> types;
    for (int i = 0; i < FieldDefs.Count(); ++i) {
        fields_.push_back(std::make_unique<TField>(*this, i, FieldDefs[i]));
        // The first of two fields of one name is the one found, as in a walk of the list.
        fieldsByFoldedName_.emplace(FoldedName(FieldDefs[i].Name), i);
        types.push_back(FieldDefs[i].DataType);
    }
    layout_.Build(types);
    nullRecord_ = TRecord(layout_);
    searchKey_ = rangeStart_ = rangeEnd_ = TRecord();  // sized for the old layout
}

void TMemTable::DestroyFields() {
    if (!fields_.empty()) ++fieldGeneration_;
    fields_.clear();
    fieldsByFoldedName_.clear();
    layout_.Build({});
    nullRecord_ = TRecord(layout_);
    searchKey_ = rangeStart_ = rangeEnd_ = TRecord();
}

std::unique_ptr<RowIndex> TMemTable::MakeIndex(const std::string& name, std::string_view fieldNames,
                                               TIndexOptions options) const {
    std::vector<RowIndex::KeyField> keys;
    std::size_t start = 0;
    while (start <= fieldNames.size()) {
        const std::size_t end = std::min(fieldNames.find(';', start), fieldNames.size());
        const std::string fieldName(Trim(fieldNames.substr(start, end - start), IsBlankChar));
        if (!fieldName.empty()) {
            const TField& field = FieldByName(fieldName);
            keys.push_back({field.Index(), (options & ixDescending) != 0, (options & ixCaseInsensitive) != 0});
        }
        start = end + 1;
    }
    return std::make_unique<RowIndex>(name, std::move(keys), options);
}

void TMemTable::CreateIndexes() {
    named_.clear();
    for (int i = 0; i < IndexDefs.Count(); ++i) {
        named_.push_back(MakeIndex(IndexDefs[i].Name, IndexDefs[i].Fields, IndexDefs[i].Options));
    }
}

void TMemTable::ResetCursor() {
    bulk_ = false;
    bulkUnique_.clear();
    current_ = kNoRow;
    eof_ = bof_ = true;
    pending_ = TRecord();
    modified_ = false;
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
}

void TMemTable::CreateTable() {
    if (active_) Close();
    CreateFields();
}

void TMemTable::Open() {
    if (active_) return;
    if (fields_.empty()) {
        if (FieldDefs.Count() == 0) throw EDatabaseError("There must be at least one field");
        CreateFields();
    }
    rows_.clear();
    sequence_.clear();
    lastSequence_ = 0;
    rowOrder_->Clear();
    sortIndex_.reset();
    activeIndex_ = rowOrder_.get();
    CreateIndexes();
    recordedIndexName_.clear();
    active_ = true;
    state_ = TDataSetState::Browse;
    ResetCursor();
    Notify(TableChange::Kind::Reset);
    // Opening counts as a scroll: the owner's controls follow the (empty) current row.
    if (!loading_) AfterScroll(*this);
}

void TMemTable::Close() {
    rows_.clear();
    sequence_.clear();
    lastSequence_ = 0;
    rowOrder_->Clear();
    named_.clear();
    sortIndex_.reset();
    activeIndex_ = rowOrder_.get();
    DestroyFields();
    active_ = false;
    state_ = TDataSetState::Inactive;
    ResetCursor();
    Notify(TableChange::Kind::Reset);
}

void TMemTable::EmptyTable() {
    rows_.clear();
    sequence_.clear();
    lastSequence_ = 0;
    rowOrder_->Clear();
    for (auto& index : named_) index->Clear();
    if (sortIndex_) sortIndex_->Clear();
    ResetCursor();
    if (active_) state_ = TDataSetState::Browse;
    Notify(TableChange::Kind::Reset);
}

TField& TMemTable::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) Fail(FormatMessage("List index out of bounds (%s)", {std::to_string(i)}));
    return *fields_[static_cast<std::size_t>(i)];
}

TField* TMemTable::FindField(std::string_view name) const {
    const auto found = fieldsByFoldedName_.find(FoldedName(name));
    return found == fieldsByFoldedName_.end() ? nullptr : fields_[static_cast<std::size_t>(found->second)].get();
}

TField& TMemTable::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field) Fail(FormatMessage("Field '%s' not found", {name}));
    return *field;
}

// ---- visibility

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

bool TMemTable::PassesFilter(RowId row) const {
    if (!filtered_ || !OnFilterRecord) return true;
    bool accept = true;
    ReadThrough(rows_[row], [this, &accept] { OnFilterRecord(const_cast<TMemTable&>(*this), accept); });
    return accept;
}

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

bool TMemTable::IsVisible(RowId row) const { return InRange(row) && PassesFilter(row); }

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
    if (equalPrefix > 0) {
        return {index.LowerBound(store, rangeStart_, equalPrefix), index.UpperBound(store, rangeStart_, equalPrefix)};
    }
    const int first = index.Keys().front().field;
    const std::size_t lo = rangeStart_.IsNull(layout_, first) ? 0 : index.LowerBound(store, rangeStart_, 1);
    const std::size_t hi = rangeEnd_.IsNull(layout_, first) ? size : index.UpperBound(store, rangeEnd_, 1);
    return {lo, std::max(lo, hi)};
}

// ---- navigation

void TMemTable::EnsureActiveInOrder() {
    if (!activeIndex_->InOrder() && !loading_) activeIndex_->Rebuild(Store(), rows_.size());
}

std::size_t TMemTable::CurrentPosition() const {
    const RowIndex& index = *activeIndex_;
    if (cachedPosition_ < index.size() && index.at(cachedPosition_) == current_) return cachedPosition_;
    cachedPosition_ = index.PositionOf(Store(), current_);
    return cachedPosition_;
}

void TMemTable::MoveTo(RowId row, bool fireScroll) {
    current_ = row;
    eof_ = bof_ = false;
    if (Telling()) Notify(TableChange::Kind::CurrentMoved, VisiblePositionOf(row));
    if (fireScroll) AfterScroll(*this);
}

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
    if (current_ == kNoRow) {
        eof_ = true;
        return;
    }
    const auto [lo, hi] = VisibleBounds();
    for (std::size_t pos = std::max(CurrentPosition() + 1, lo); pos < hi; ++pos) {
        const RowId row = activeIndex_->at(pos);
        if (IsVisible(row)) {
            cachedPosition_ = pos;
            MoveTo(row, true);
            return;
        }
    }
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
    ReadThrough(row == current_ && state_ == TDataSetState::Edit ? pending_ : rows_[row], read);
    return true;
}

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

// ---- editing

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
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
    if (bulk_) EndBulkAppend();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    if (current_ == kNoRow) return Insert();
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

std::vector<RowIndex*> TMemTable::SecondaryIndexes() const {
    std::vector<RowIndex*> indexes;
    for (const auto& index : named_) indexes.push_back(index.get());
    if (sortIndex_) indexes.push_back(sortIndex_.get());
    return indexes;
}

void TMemTable::CheckRequired(const TRecord& record) const {
    for (const auto& field : fields_) {
        if (field->Required && !field->ReadOnly && field->Kind == FieldKind::Data &&
            record.IsNull(layout_, field->Index())) {
            throw EDatabaseError(FormatMessage("Field '%s' must have a value", {field->DisplayLabel}));
        }
    }
}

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

std::int64_t TMemTable::SequenceBefore(RowId row) {
    const RowStore store = Store();
    std::size_t position = rowOrder_->PositionOf(store, row);
    std::int64_t next = sequence_[row];
    std::int64_t previous = position == 0 ? next - 2 * kSequenceGap : sequence_[rowOrder_->at(position - 1)];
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

void TMemTable::Post() {
    if (state_ == TDataSetState::SetKey) {
        state_ = TDataSetState::Browse;
        return;
    }
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
    CheckRequired(pending_);
    const bool maintain = enableIndexes_ && !loading_ && !bulk_;
    if (maintain) CheckUnique(pendingIsNew_ ? kNoRow : current_, pending_);
    if (bulk_ && enableIndexes_ && !loading_) CheckBulkUnique(pending_);
    const bool isNew = pendingIsNew_;
    const int oldPosition = !isNew && Telling() ? VisiblePositionOf(current_) : -1;

    pending_.Compact(layout_);
    RowId stored;
    if (pendingIsNew_) {
        pending_.status = RowStatus::Unmodified;
        stored = static_cast<RowId>(rows_.size());
        const std::int64_t sequence =
            insertBefore_ != kNoRow && insertBefore_ < rows_.size() ? SequenceBefore(insertBefore_) : lastSequence_ + kSequenceGap;
        AddRow(std::move(pending_), sequence, maintain);
        if (bulk_) {
            for (UniqueKeys& keys : bulkUnique_) keys.Add(stored);
        }
    } else {
        stored = current_;
        if (modified_) pending_.status = RowStatus::Modified;
        const RowStore store = Store();
        std::vector<RowIndex*> reorder;
        for (RowIndex* index : SecondaryIndexes()) {
            // A row whose key is unchanged keeps its place (keys, then row ids, order an index).
            if (index->CompareKeys(store, rows_[stored], pending_) == 0) continue;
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
    state_ = TDataSetState::Browse;
    PlaceCursorNear(stored);
    NotifyStored(oldPosition, stored, isNew);
    AfterPost(*this);
}

void TMemTable::Cancel() {
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert || state_ == TDataSetState::SetKey) {
        // A view that showed the typed values shows the stored ones again.
        const bool typedValuesShown = state_ == TDataSetState::Edit && modified_;
        pending_ = TRecord();
        modified_ = false;
        state_ = TDataSetState::Browse;
        Notify(TableChange::Kind::StateChanged);
        if (typedValuesShown && Telling()) Notify(TableChange::Kind::RowChanged, VisiblePositionOf(current_));
    }
}

// ---- views

bool TMemTable::Telling() const { return disableCount_ == 0 && !loading_ && !listeners_.Empty(); }

void TMemTable::Notify(TableChange::Kind kind, int row) {
    if (Telling()) listeners_(TableChange{kind, row});
}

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
    if (!activeIndex_->InOrder()) {
        Notify(TableChange::Kind::Reset);
        return;
    }
    const int newPosition = VisiblePositionOf(stored);
    if (!isNew && oldPosition >= 0 && oldPosition == newPosition) {
        Notify(TableChange::Kind::RowChanged, newPosition);
    } else {
        if (oldPosition >= 0) Notify(TableChange::Kind::RowRemoved, oldPosition);
        if (newPosition >= 0) Notify(TableChange::Kind::RowInserted, newPosition);
    }
    Notify(TableChange::Kind::CurrentMoved, VisiblePositionOf(current_));
}

void TMemTable::NotifyValueWritten() {
    if (Telling() && (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)) Notify(TableChange::Kind::RowChanged, pendingIsNew_ ? -1 : VisiblePositionOf(current_));
}

void TMemTable::DisableControls() { ++disableCount_; }

void TMemTable::EnableControls() {
    if (disableCount_ > 0 && --disableCount_ == 0) Notify(TableChange::Kind::Reset);
}

void TMemTable::Refresh() { Notify(TableChange::Kind::Reset); }

int TMemTable::AddChangeListener(ChangeListener listener) { return listeners_.Add(std::move(listener)); }

void TMemTable::RemoveChangeListener(int id) { listeners_.Remove(id); }

// ---- indexes

std::string TMemTable::IndexName() const {
    if (!active_) return recordedIndexName_;
    return activeIndex_->IsRowOrder() || activeIndex_ == sortIndex_.get() ? std::string() : activeIndex_->Name();
}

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

void TMemTable::ActivateIndex(RowIndex* index) {
    if (index == activeIndex_) return;
    const RowId previous = current_;
    activeIndex_ = index;
    // A range is entered on the fields of one index; it does not carry over.
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
    KeepOrFirst(previous);
}

void TMemTable::SetIndexName(std::string_view name) {
    if (!active_) {
        recordedIndexName_ = std::string(name);
        return;
    }
    StorePending();
    if (name.empty()) return ActivateIndex(rowOrder_.get());
    for (const auto& index : named_) {
        if (SameText(index->Name(), name)) return ActivateIndex(index.get());
    }
}

bool TMemTable::SameIndex(const RowIndex& a, const RowIndex& b) {
    if (!SameText(a.Name(), b.Name()) || a.Options() != b.Options() || a.Keys().size() != b.Keys().size()) return false;
    for (std::size_t k = 0; k < a.Keys().size(); ++k) {
        if (a.Keys()[k].field != b.Keys()[k].field) return false;
    }
    return true;
}

bool TMemTable::CheckIndexKeys(RowIndex& index) const {
    // Sorting waits until the index is used (navigation, key search, a
    // store); only its uniqueness is checked now, by hashing the keys.
    if (index.size() != rows_.size()) index.FillUnordered(rows_.size());
    if (index.InOrder() || !index.Unique() || !index.Maintained()) return true;
    UniqueKeys keys(index, Store());
    keys.Reserve(index.size());
    for (std::size_t pos = 0; pos < index.size(); ++pos) {
        const RowId id = index.at(pos);
        if (keys.Holds(rows_[id])) return false;
        keys.Add(id);
    }
    return true;
}

void TMemTable::UpdateIndexes() {
    if (!active_) return;
    StorePending();
    // The new set is made whole before it replaces the old one: a definition
    // naming a field the table lacks, or a unique index over equal keys,
    // fails and leaves every index as it was.
    std::vector<std::unique_ptr<RowIndex>> made(static_cast<std::size_t>(IndexDefs.Count()));
    std::vector<std::size_t> keptFrom(made.size(), named_.size());
    std::vector<bool> taken(named_.size(), false);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const TIndexDef& def = IndexDefs[static_cast<int>(i)];
        auto fresh = MakeIndex(def.Name, def.Fields, def.Options);
        for (std::size_t old = 0; old < named_.size(); ++old) {
            if (!taken[old] && SameIndex(*named_[old], *fresh)) {
                taken[old] = true;
                keptFrom[i] = old;
                break;
            }
        }
        if (keptFrom[i] == named_.size()) {
            if (!CheckIndexKeys(*fresh)) throw EDatabaseError(std::string(kDuplicateIndexValue));
            made[i] = std::move(fresh);
        } else if (!CheckIndexKeys(*named_[keptFrom[i]])) {
            throw EDatabaseError(std::string(kDuplicateIndexValue));
        }
    }

    const RowId previous = current_;
    bool activeKept = activeIndex_->IsRowOrder() || activeIndex_ == sortIndex_.get();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (keptFrom[i] == named_.size()) continue;
        if (named_[keptFrom[i]].get() == activeIndex_) activeKept = true;
        made[i] = std::move(named_[keptFrom[i]]);
    }
    if (!activeKept) activeIndex_ = rowOrder_.get();
    named_ = std::move(made);
    if (sortIndex_) CheckIndexKeys(*sortIndex_);
    KeepOrFirst(previous);
}

bool TMemTable::RebuildIndexes() {
    // An index still in key order was kept under the uniqueness checks; only
    // the ones left out of order (loads, maintenance off) need sorting and checking.
    bool unique = true;
    for (RowIndex* index : SecondaryIndexes()) {
        if (!CheckIndexKeys(*index)) unique = false;
    }
    return unique;
}

void TMemTable::SetEnableIndexes(bool on) {
    if (on && active_ && !loading_) {
        // Rows stored while the checks were off may break a unique index;
        // then the checks stay off, as the table was.
        const bool wasOn = enableIndexes_;
        enableIndexes_ = true;
        if (!RebuildIndexes()) {
            enableIndexes_ = wasOn;
            throw EDatabaseError(std::string(kDuplicateIndexValue));
        }
    }
    enableIndexes_ = on;
}

void TMemTable::SetKey() {
    CheckActive();
    StorePending();
    searchKey_.ClearAll(layout_);
    keyBuffer_ = KeyBuffer::Search;
    state_ = TDataSetState::SetKey;
}

bool TMemTable::GotoKey() {
    CheckActive();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    StorePending();
    if (activeIndex_->IsRowOrder() || searchKey_.Empty()) return false;
    EnsureActiveInOrder();
    const RowStore store = Store();
    const auto [lo, hi] = VisibleBounds();
    for (std::size_t pos = std::max(lo, activeIndex_->LowerBound(store, searchKey_)); pos < hi; ++pos) {
        const RowId row = activeIndex_->at(pos);
        if (activeIndex_->CompareKeys(store, rows_[row], searchKey_) != 0) break;
        if (IsVisible(row)) {
            cachedPosition_ = pos;
            MoveTo(row, true);
            return true;
        }
    }
    return false;
}

void TMemTable::SetRangeStart() {
    CheckActive();
    StorePending();
    rangeStart_ = TRecord(layout_);
    rangeStartSet_ = true;
    keyBuffer_ = KeyBuffer::RangeStart;
    state_ = TDataSetState::SetKey;
}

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
    if (rangeStartSet_ && rangeEndSet_) rangeApplied_ = true;
    Notify(TableChange::Kind::Reset);
    First();
}

void TMemTable::CancelRange() {
    CheckActive();
    if (state_ == TDataSetState::SetKey) state_ = TDataSetState::Browse;
    const RowId previous = current_;
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
    KeepOrFirst(previous);
}

void TMemTable::SortOn(std::string_view fieldNames, TIndexOptions options) {
    CheckActive();
    StorePending();
    if (Trim(fieldNames, IsBlankChar).empty()) return ActivateIndex(rowOrder_.get());
    auto index = MakeIndex(std::string(), fieldNames, options & ~ixUnique);
    index->Rebuild(Store(), rows_.size());
    const RowId previous = current_;
    activeIndex_ = index.get();
    sortIndex_ = std::move(index);
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
    KeepOrFirst(previous);
}

void TMemTable::SetFiltered(bool on) {
    if (on == filtered_) return;
    filtered_ = on;
    if (active_) {
        Notify(TableChange::Kind::Reset);
        First();
    }
}

// ---- appending many rows

void TMemTable::BeginBulkAppend() {
    CheckActive();
    StorePending();
    if (bulk_) return;
    bulk_ = true;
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

void TMemTable::CheckBulkUnique(const TRecord& record) const {
    for (const UniqueKeys& keys : bulkUnique_) {
        if (keys.Holds(record)) throw EDatabaseError(std::string(kDuplicateIndexValue));
    }
}

void TMemTable::EndBulkAppend() {
    if (!bulk_) return;
    bulk_ = false;
    bulkUnique_.clear();
    // Every stored row passed the unique keys already; the indexes are
    // sorted as they are used.
    if (active_ && current_ != kNoRow) PlaceCursorNear(current_);
}

void TMemTable::AdoptRowsOf(TMemTable& source, const std::vector<std::optional<TFieldValue>>& nullBecomes,
                            const std::function<void(const std::exception&)>& rejected) {
    if (&source == this || !SameLayoutAs(source)) Fail("Cannot take over rows of a table with other fields");
    CheckActive();
    source.CheckActive();
    StorePending();
    source.StorePending();
    std::vector<TRecord> taken = std::move(source.rows_);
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
        for (std::size_t field = 0; field < nullBecomes.size(); ++field) {
            const int f = static_cast<int>(field);
            if (nullBecomes[field] && record.IsNull(layout_, f)) record.Set(layout_, f, *nullBecomes[field]);
        }
        record.status = RowStatus::Unmodified;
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
        if (wasEmpty) {
            rows_.push_back(std::move(record));
            sequence_.push_back(lastSequence_ += kSequenceGap);
            rowOrder_->AddAt(rowOrder_->size(), stored);
        } else {
            AddRow(std::move(record), lastSequence_ + kSequenceGap, false);
        }
        for (UniqueKeys& keys : unique) keys.Add(stored);
        current_ = stored;
        eof_ = bof_ = false;
        AfterPost(*this);
    }
    if (wasEmpty) {
        for (const auto& index : named_) index->FillUnordered(rows_.size());
        if (sortIndex_) sortIndex_->FillUnordered(rows_.size());
    }
    if (current_ != kNoRow) PlaceCursorNear(current_);
    Notify(TableChange::Kind::Reset);
}

// ---- files

void TMemTable::FinishLoad(bool throwOnDuplicates) {
    loading_ = false;
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) Cancel();
    if (!active_) {
        Notify(TableChange::Kind::Reset);
        return;
    }
    const bool unique = RebuildIndexes();
    Notify(TableChange::Kind::Reset);
    First();
    if (!unique && throwOnDuplicates) throw EDatabaseError(std::string(kDuplicateIndexValue));
}

void TMemTable::LoadFromBytes(std::string_view bytes) {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    loading_ = true;
    try {
        if (DefaultFormat == TableFormat::Binary) {
            ReadBinaryTable(*this, bytes);
        } else {
            ReadCsvTable(*this, bytes);
        }
    } catch (...) {
        FinishLoad(false);
        throw;
    }
    FinishLoad(true);
}

void TMemTable::LoadFromFile(const std::string& fileName) {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    LoadFromBytes(ReadWholeFile(fileName));
}

std::string TMemTable::SaveToBytes() {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    CheckActive();
    EnsureActiveInOrder();  // rows are written in the order of the active index
    return DefaultFormat == TableFormat::Binary ? WriteBinaryTable(*this) : WriteCsvTable(*this);
}

void TMemTable::SaveToFile(const std::string& fileName) { ReplaceFileAtomically(fileName, SaveToBytes()); }

void TMemTable::AppendLoadedRow(RowStatus status, const std::vector<TFieldValue>& values) {
    if (static_cast<int>(values.size()) != FieldCount()) {
        throw EStreamError("Stream read error");
    }
    TRecord record = TRecord::FromValues(layout_, values);
    record.status = status;
    AddRow(std::move(record), lastSequence_ + kSequenceGap, false);
}

void TMemTable::ForEachStoredRow(const RowVisitor& visit) const {
    const RowIndex& index = *activeIndex_;
    for (std::size_t pos = 0; pos < index.size(); ++pos) {
        const TRecord& record = rows_[index.at(pos)];
        visit(record.status, [&](int field) { return record.Get(layout_, field); });
    }
}

void TMemTable::ReadEveryStoredRow(const std::function<void()>& read) const {
    CheckActive();
    const RowIndex& index = *activeIndex_;
    for (std::size_t pos = 0; pos < index.size(); ++pos) ReadThrough(rows_[index.at(pos)], read);
}

// ---- field references

TFieldRef::TFieldRef(const TField& field)
    : table_(&field.Table()), name_(field.FieldName()), field_(&field.Table().Fields(field.Index())),
      generation_(field.Table().FieldGeneration()) {}

TField* TFieldRef::Get() const {
    if (!table_) return nullptr;
    if (generation_ != table_->FieldGeneration()) {
        field_ = table_->FindField(name_);
        generation_ = table_->FieldGeneration();
    }
    return field_;
}

}  // namespace kvr
