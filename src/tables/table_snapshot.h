// What a memory table holds (its rows, definitions and index), kept so that
// a replacement that fails can give the operator back what was there.
#pragma once

#include <string>

#include "tables/memtable.h"

namespace kvr {

class TTableSnapshot {
public:
    // The rows are kept in the table's DefaultFormat, which must name one.
    explicit TTableSnapshot(TMemTable& table);

    // Puts back what the table held when the snapshot was taken, closed if
    // it was closed then, telling its views one reset.
    void Restore() const;

private:
    TMemTable& table_;
    bool active_;
    std::string rows_;
    TFieldDefs fields_;
    TIndexDefs indexes_;
    std::string indexName_;
};

}  // namespace kvr
