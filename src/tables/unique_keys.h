// The keys of one unique index in a hash table, so that many rows can be
// checked against it without sorting the index: what a load and a bulk
// append use, and what keeps an index's sorting until it is first used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/row_index.h"

namespace kvr {

class UniqueKeys {
public:
    // Empty; the rows Add names are read from store whenever they are compared.
    UniqueKeys(const RowIndex& index, const RowStore& store);

    // True iff a row added holds a key the index finds equal to record's.
    bool Holds(const TRecord& record) const;
    void Add(RowId id);
    // Room for count keys, so that adding them does not move them again.
    void Reserve(std::size_t count);
    const RowIndex& Index() const { return *index_; }

private:
    // Open addressing with the hash kept beside the row id: a probe reads the
    // row only when the hash matches, so most probes touch one cache line.
    // Eight bytes a slot keep the table of a large payroll within the
    // processor's second-level cache; the hash also places the slot.
    struct Slot {
        std::uint32_t hash;
        RowId id;
    };
    static constexpr RowId kFree = static_cast<RowId>(-1);

    std::uint32_t HashOf(const TRecord& record) const;
    void Place(std::uint32_t hash, RowId id);
    void Grow(std::size_t slotCount);

    const RowIndex* index_;
    RowStore store_;
    std::vector<Slot> slots_;  // a power of two in size, at most four in five in use
    std::size_t used_ = 0;
};

}  // namespace kvr
