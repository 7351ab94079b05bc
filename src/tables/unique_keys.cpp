// Unique keys by hashing.
#include "tables/unique_keys.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "support/collation.h"

namespace kvr {

namespace {

// Final mixing of the 64-bit seed so that every input bit reaches the low 32 bits that HashOf
// keeps.
std::uint64_t Scramble(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// Folds one value into the running seed; the order of values counts, so keys (1, 2) and (2, 1)
// generally hash apart.
std::uint64_t Combine(std::uint64_t seed, std::uint64_t value) {
    return (seed ^ value) * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
}

// Eight bytes at a time; a folded text is folded a chunk at a time, so that
// no copy of it is made.
std::uint64_t HashBytes(std::string_view bytes, bool fold) {
    // Seeding with the length keeps "a" apart from "a" followed by a zero byte, whose last chunks
    // are both zero-padded to the same word.
    std::uint64_t hash = bytes.size();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char chunk[8] = {};
        const std::size_t length = bytes.size() - pos < 8 ? bytes.size() - pos : 8;
        std::memcpy(chunk, bytes.data() + pos, length);
        if (fold) {
            for (std::size_t i = 0; i < length; ++i) chunk[i] = FoldCase(chunk[i]);
        }
        std::uint64_t word;
        std::memcpy(&word, chunk, sizeof word);
        hash = Combine(hash, word);
        // A shift-xor after each chunk carries the high bits of the product down into the low
        // bits.
        hash ^= hash >> 29;
        pos += length;
    }
    return hash;
}

}  // namespace

UniqueKeys::UniqueKeys(const RowIndex& index, const RowStore& store) : index_(&index), store_(store) {}

// Equal keys must hash alike: null apart, numbers by value (-0 is 0, and
// every not-a-number one), texts by their bytes, folded where the index
// ignores letter case, as the index's comparison finds them equal.
std::uint32_t UniqueKeys::HashOf(const TRecord& record) const {
    const RecordLayout& layout = *store_.layout;
    std::uint64_t seed = 0;
    for (const RowIndex::KeyField& key : index_->Keys()) {
        if (record.IsNull(layout, key.field)) {
            seed = Combine(seed, 0x6e756c6cULL);
            continue;
        }
        const RecordLayout::Slot& slot = layout.SlotOf(key.field);
        const std::uint8_t* bytes = record.Raw() + slot.offset;
        switch (slot.kind) {
            case SlotKind::Int32: {
                std::int32_t value;
                std::memcpy(&value, bytes, sizeof value);
                // Sign-extended, so -1 in an Int32 slot feeds the same word as -1 in an Int64
                // slot.
                seed = Combine(seed, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
                break;
            }
            case SlotKind::Int64: {
                std::int64_t value;
                std::memcpy(&value, bytes, sizeof value);
                seed = Combine(seed, static_cast<std::uint64_t>(value));
                break;
            }
            // Any nonzero byte counts as true and hashes as 1.
            case SlotKind::Bool: seed = Combine(seed, *bytes != 0 ? 1 : 0); break;
            case SlotKind::Double: {
                double value;
                std::memcpy(&value, bytes, sizeof value);
                // Only a NaN is unequal to itself, so every NaN becomes the one quiet NaN; adding
                // 0.0 then turns -0.0 into +0.0 before the bits are taken.
                if (value != value) value = std::numeric_limits<double>::quiet_NaN();
                value += 0.0;
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                seed = Combine(seed, bits);
                break;
            }
            case SlotKind::Var: {
                // Only text values of a case-insensitive key are folded; other variable-length
                // values hash their bytes as stored.
                const bool fold = key.caseInsensitive && slot.valueClass == ValueClass::Text;
                seed = Combine(seed, HashBytes(record.GetVar(layout, key.field), fold));
                break;
            }
        }
    }
    return static_cast<std::uint32_t>(Scramble(seed));
}

bool UniqueKeys::Holds(const TRecord& record) const {
    // With nothing added slots_ may still be empty, and the mask below would then wrap to the
    // largest size_t.
    if (used_ == 0) return false;
    const std::uint32_t hash = HashOf(record);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing; the loop ends because Add keeps at most four fifths of the slots in use, so
    // a free slot is always reached.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.id == kFree) return false;
        // The stored hash screens out most slots; only a hash match reads the row and runs the
        // full key comparison.
        if (slot.hash == hash && index_->CompareKeys(store_, record, (*store_.rows)[slot.id]) == 0) return true;
    }
}

void UniqueKeys::Add(RowId id) {
    // Grows before use would pass four fifths: with 16 slots, the 13th add finds 13 * 5 = 65 > 64
    // and doubles to 32.
    if ((used_ + 1) * 5 > slots_.size() * 4) Grow(slots_.empty() ? 16 : slots_.size() * 2);
    // The id is placed without looking for an equal key already held.
    Place(HashOf((*store_.rows)[id]), id);
    ++used_;
}

void UniqueKeys::Reserve(std::size_t count) {
    std::size_t slotCount = 16;
    while (slotCount * 4 < count * 5) slotCount *= 2;
    // Never shrinks the table.
    if (slotCount > slots_.size()) Grow(slotCount);
}

void UniqueKeys::Place(std::uint32_t hash, RowId id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].id != kFree) at = (at + 1) & mask;
    slots_[at] = Slot{hash, id};
}

void UniqueKeys::Grow(std::size_t slotCount) {
    // A fresh table of free slots is swapped in and each old slot is placed again by its kept
    // hash, so no row is read or rehashed.
    std::vector<Slot> old(slotCount, Slot{0, kFree});
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.id != kFree) Place(slot.hash, slot.id);
    }
}

}  // namespace kvr
