// The keys of one unique index in a hash set, so that many rows can be
// checked against it without sorting the index: what a load and a bulk
// append use, and what keeps an index's sorting until it is first used.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>

#include "tables/row_index.h"

namespace kvr {

class UniqueKeys {
public:
    // Empty; the rows Add names are read from store whenever they are compared.
    UniqueKeys(const RowIndex& index, const RowStore& store);

    // True iff a row added holds a key the index finds equal to record's.
    bool Holds(const TRecord& record) const;
    void Add(RowId id);
    // Room for count keys, so that adding them does not hash them again.
    void Reserve(std::size_t count);
    const RowIndex& Index() const { return *context_->index; }

private:
    struct Context {
        const RowIndex* index;
        RowStore store;
        const TRecord* probe = nullptr;
        const TRecord& RecordOf(RowId id) const;
    };
    struct Hash {
        const Context* context;
        std::size_t operator()(RowId id) const;
    };
    struct Equal {
        const Context* context;
        bool operator()(RowId a, RowId b) const;
    };
    // Held apart, so that the set's functors keep pointing at it when this moves.
    std::unique_ptr<Context> context_;
    std::unordered_set<RowId, Hash, Equal> ids_;
};

}  // namespace kvr
