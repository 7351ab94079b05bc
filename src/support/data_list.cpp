// The operations of the id/name list.
#include "support/data_list.h"

#include <algorithm>

#include "support/collation.h"
#include "support/errors.h"

namespace kvr {

namespace {

// Turns CollateText's three-way result into the strict less-than that std::sort needs. When two
// names collate equal, neither is before the other, so the sorts leave such entries in no fixed
// order.
bool NameBefore(const TSortData& a, const TSortData& b) { return CollateText(a.Name(), b.Name(), false) < 0; }

}  // namespace

// Const, yet it returns an entry that can be changed: the list holds unique_ptrs, and const
// reaches only the pointers, not the entries. With three entries, index 3 raises "List index out
// of bounds (3)".
TSortData& TDataList::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception(FormatMessage("List index out of bounds (%s)", {std::to_string(index)}));
    }
    return *items_[static_cast<std::size_t>(index)];
}

TSortData& TDataList::NewSortData(std::int32_t id, std::string_view name) {
    items_.push_back(std::make_unique<TSortData>(id, std::string(name)));
    return *items_.back();
}

void TDataList::ClearAll() { items_.clear(); }

// A linear scan from index 0, so with duplicate IDs only the earliest entry is ever found.
int TDataList::IndexofID(std::int32_t id) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i).ID() == id) return i;
    }
    return -1;
}

int TDataList::IndexofName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i).Name() == name) return i;
    }
    return -1;
}

int TDataList::IndexofIDName(std::int32_t id, std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i).ID() == id && SameText(Items(i).Name(), name)) return i;
    }
    return -1;
}

TSortData* TDataList::ItemByName(std::string_view name) const {
    const int index = IndexofName(name);
    return index < 0 ? nullptr : &Items(index);
}

// A missing name and an entry whose ID is 0 both give 0.
std::int32_t TDataList::NameToID(std::string_view name) const {
    const TSortData* item = ItemByName(name);
    return item == nullptr ? 0 : item->ID();
}

// The comma goes before every entry but the first. A non-empty text shows that an entry was
// already written, which holds because each entry adds at least its two quotes. An empty list
// gives an empty string.
std::string TDataList::NamesCommaStr() const {
    std::string text;
    for (const auto& item : items_) {
        if (!text.empty()) text.push_back(',');
        text += '"' + item->Name() + '"';
    }
    return text;
}

std::string TDataList::IDCommaStr() const {
    std::string text;
    for (const auto& item : items_) {
        if (!text.empty()) text.push_back(',');
        text += std::to_string(item->ID());
    }
    return text;
}

void TDataList::ParseToMappedStrings(std::vector<std::string>& lines) const {
    for (const auto& item : items_) lines.push_back(item->Name() + '\t' + std::to_string(item->ID()));
}

std::int64_t TDataList::Sum_of_IDs() const {
    std::int64_t sum = 0;
    for (const auto& item : items_) sum += item->ID();
    return sum;
}

void TDataList::Assign(const TDataList& source) {
    // Counted first, so that assigning a list to itself copies it once.
    const int count = source.Count();
    for (int i = 0; i < count; ++i) NewSortData(source.Items(i).ID(), source.Items(i).Name());
}

// The sorts move only the owning pointers, so a reference taken from Items still names the same
// entry, now at its new index.
void TDataList::NameSort() {
    std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return NameBefore(*a, *b); });
}

void TDataList::IDSort() {
    std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
}

// (2,b), (1,z), (2,a) becomes (1,z), (2,a), (2,b).
void TDataList::IDNameSort() {
    std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return a->ID() != b->ID() ? a->ID() < b->ID() : NameBefore(*a, *b);
    });
}

}  // namespace kvr
