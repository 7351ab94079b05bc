// The memory table's definition and activity: its fields, opening, closing
// and emptying, and finding a field by position or name.
#include "tables/memtable.h"

#include <algorithm>

#include "support/collation.h"
#include "support/errors.h"

namespace kvr {

namespace {

// Folds each character through FoldCase; CreateFields and FindField both key on this form, so
// "Name" and "NAME" find the same field.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

}  // namespace

// The cursor starts on rowOrder_, the insertion-order index; it is held through a pointer so Open,
// Close and the sort index can switch back to it.
TMemTable::TMemTable(std::string name) : name_(std::move(name)), rowOrder_(std::make_unique<RowIndex>()) {
    activeIndex_ = rowOrder_.get();
}

TMemTable::~TMemTable() = default;

// Prefixes the table's name, as in "Orders: Field 'Qty' not found", and always throws
// EDatabaseError, so callers never continue past it.
void TMemTable::Fail(std::string_view message) const {
    throw EDatabaseError(FormatMessage("%s: %s", {name_, message}));
}

void TMemTable::CheckActive() const {
    if (!active_) Fail("Cannot perform this operation on a closed dataset");
}

// Rebuilds fields, name map and record layout from FieldDefs in definition order, so field i owns
// slot i of the layout; bumping fieldGeneration_ makes each TFieldRef look its field up again by
// name.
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

// Bumps the generation only when fields existed, so closing an already fieldless table leaves the
// fields that TFieldRef instances cache as they were.
void TMemTable::DestroyFields() {
    if (!fields_.empty()) ++fieldGeneration_;
    fields_.clear();
    fieldsByFoldedName_.clear();
    layout_.Build({});
    nullRecord_ = TRecord(layout_);
    searchKey_ = rangeStart_ = rangeEnd_ = TRecord();
}

// Puts the cursor on no row with both ends reached, drops any pending edit and applied range, and
// ends bulk appending.
void TMemTable::ResetCursor() {
    bulk_ = false;
    bulkUnique_.clear();
    current_ = kNoRow;
    eof_ = bof_ = true;
    pending_ = TRecord();
    modified_ = false;
    rangeApplied_ = rangeStartSet_ = rangeEndSet_ = false;
}

// Closes first so fields are never replaced under open rows; the table stays closed, and Open then
// keeps these fields instead of rebuilding them.
void TMemTable::CreateTable() {
    if (active_) Close();
    CreateFields();
}

// Opening an open table keeps its rows; otherwise all rows and indexes start empty, and with
// neither fields nor FieldDefs it fails.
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

// Unlike EmptyTable it also drops named indexes and fields, so the next Open rebuilds fields from
// FieldDefs; old TField pointers are no longer valid, which TFieldRef detects through the
// generation.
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

// Keeps fields and indexes and clears only contents; it also runs on a closed table, whose state
// stays Inactive.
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

// Bounds-checked: with three fields, Fields(3) fails with "List index out of bounds (3)" after the
// table name.
TField& TMemTable::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) Fail(FormatMessage("List index out of bounds (%s)", {std::to_string(i)}));
    return *fields_[static_cast<std::size_t>(i)];
}

// Case-insensitive through the folded map, returning nullptr when no field matches; FieldByName
// turns that into an error.
TField* TMemTable::FindField(std::string_view name) const {
    const auto found = fieldsByFoldedName_.find(FoldedName(name));
    return found == fieldsByFoldedName_.end() ? nullptr : fields_[static_cast<std::size_t>(found->second)].get();
}

TField& TMemTable::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field) Fail(FormatMessage("Field '%s' not found", {name}));
    return *field;
}

}  // namespace kvr
