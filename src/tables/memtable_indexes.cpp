// The memory table's indexes: making them from their definitions, choosing
// the active one, rebuilding and checking them, key search and sorting.
#include "tables/memtable.h"

#include <algorithm>

#include "support/collation.h"
#include "support/errors.h"
#include "support/trim.h"

namespace kvr {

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

std::vector<RowIndex*> TMemTable::SecondaryIndexes() const {
    std::vector<RowIndex*> indexes;
    for (const auto& index : named_) indexes.push_back(index.get());
    if (sortIndex_) indexes.push_back(sortIndex_.get());
    return indexes;
}

std::string TMemTable::IndexName() const {
    if (!active_) return recordedIndexName_;
    return activeIndex_->IsRowOrder() || activeIndex_ == sortIndex_.get() ? std::string() : activeIndex_->Name();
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

}  // namespace kvr
