/*
 * Interns element names in an open-addressed hash table whose slots view copies kept in the
 * document arena. Find probes linearly from the name's hash. It returns the stored copy of an
 * equal name, or copies the name into the arena and into the first free slot. Grow runs first
 * whenever one more name would make the table more than half full.
 */
#include "xml/name_table.h"

#include <cstdint>
#include <cstring>


namespace kvr {

namespace {

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;

// All bytes count, eight at a time, so that texts built to collide cannot
// make the table slow.
std::uint64_t HashOf(std::string_view name) {
    // Seeding with the length separates texts that differ only in how many bytes they have.
    std::uint64_t hash = name.size() * kMix;
    const char* at = name.data();
    std::size_t left = name.size();
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * kMix;
        hash ^= hash >> 29;
    }
    // Bytes left after the last full group of eight are mixed in one at a time.
    for (; left > 0; --left, ++at) hash = (hash ^ static_cast<unsigned char>(*at)) * kMix;
    return hash ^ (hash >> 32);
}

constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::string_view NameTable::Find(std::string_view name) {
    // An empty table grows too, because 2 > 0. With 64 slots and 32 names, 66 > 64 doubles the
    // table, so a free slot always remains and the unbounded probe loop always ends.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    // The mask needs a power-of-two size, which kFirstSlots and doubling keep.
    for (std::size_t slot = HashOf(name) & mask;; slot = (slot + 1) & mask) {
        const std::string_view kept = slots_[slot];
        if (kept.empty()) {
            const std::string_view copy = arena_.Keep(name);
            slots_[slot] = copy;
            ++count_;
            return copy;
        }
        if (kept.size() == name.size() && SameBytes(kept.data(), name.data(), name.size())) return kept;
    }
}

void NameTable::Grow() {
    std::vector<std::string_view> grown(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (const std::string_view kept : slots_) {
        if (kept.empty()) continue;
        // The names already kept are all distinct, so they are placed without comparing any of
        // them.
        std::size_t slot = HashOf(kept) & mask;
        while (!grown[slot].empty()) slot = (slot + 1) & mask;
        grown[slot] = kept;
    }
    slots_.swap(grown);
}

}  // namespace kvr
