// Unique keys by hashing.
#include "tables/unique_keys.h"

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "support/collation.h"

namespace kvr {

namespace {

constexpr RowId kProbe = static_cast<RowId>(-1);

std::size_t Mix(std::size_t seed, std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return seed ^ (static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

const TRecord& UniqueKeys::Context::RecordOf(RowId id) const { return id == kProbe ? *probe : (*store.rows)[id]; }

// Equal keys must hash alike: null apart, numbers by value (-0 is 0, and
// every not-a-number one), texts by their bytes, folded where the index
// ignores letter case, as the index's comparison finds them equal.
std::size_t UniqueKeys::Hash::operator()(RowId id) const {
    const RecordLayout& layout = *context->store.layout;
    const TRecord& record = context->RecordOf(id);
    std::size_t seed = 0;
    for (const RowIndex::KeyField& key : context->index->Keys()) {
        if (record.IsNull(layout, key.field)) {
            seed = Mix(seed, 0x6e756c6cULL);
            continue;
        }
        const RecordLayout::Slot& slot = layout.SlotOf(key.field);
        switch (slot.kind) {
            case SlotKind::Double: {
                double value = record.GetDouble(layout, key.field);
                if (value != value) value = std::numeric_limits<double>::quiet_NaN();
                value += 0.0;
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                seed = Mix(seed, bits);
                break;
            }
            case SlotKind::Var: {
                const std::string_view bytes = record.GetVar(layout, key.field);
                if (key.caseInsensitive && slot.valueClass == ValueClass::Text) {
                    std::string folded(bytes);
                    for (char& c : folded) c = FoldCase(c);
                    seed = Mix(seed, std::hash<std::string_view>{}(folded));
                } else {
                    seed = Mix(seed, std::hash<std::string_view>{}(bytes));
                }
                break;
            }
            default: seed = Mix(seed, static_cast<std::uint64_t>(record.GetInt(layout, key.field))); break;
        }
    }
    return seed;
}

bool UniqueKeys::Equal::operator()(RowId a, RowId b) const {
    return context->index->CompareKeys(context->store, context->RecordOf(a), context->RecordOf(b)) == 0;
}

UniqueKeys::UniqueKeys(const RowIndex& index, const RowStore& store)
    : context_(std::make_unique<Context>(Context{&index, store})),
      ids_(16, Hash{context_.get()}, Equal{context_.get()}) {}

bool UniqueKeys::Holds(const TRecord& record) const {
    context_->probe = &record;
    const bool held = ids_.contains(kProbe);
    context_->probe = nullptr;
    return held;
}

void UniqueKeys::Add(RowId id) { ids_.insert(id); }

void UniqueKeys::Reserve(std::size_t count) { ids_.reserve(count); }

}  // namespace kvr
