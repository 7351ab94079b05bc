// A walk over the rows a memory table shows, in the order of its active
// index, that visits each row once even when a visit stores its row and the
// stored row no longer passes the table's filter. The table then moves its
// cursor by itself, to the next row shown or, when none follows, back to an
// earlier one; a plain Next after that would step over a row or end early.
#pragma once

#include "tables/memtable.h"

namespace kvr {

class TVisibleRowWalk {
public:
    // Starts on the first row shown. A closed table shows no rows. The table
    // must have no key range applied while the walk lasts, and a stored row
    // must keep its place in the order of the active index.
    explicit TVisibleRowWalk(TMemTable& table);

    bool Done() const { return done_; }
    // Stores the pending row of the row being visited. After a store that
    // hid the row, the table's current row is no longer the visited one.
    void Post();
    // Goes on to the next row not yet visited.
    void Next();

private:
    void Arrive();

    TMemTable& table_;
    bool done_ = true;
    // Under a filter: a row shown follows the visited one.
    bool followed_ = false;
    // The visited row was stored and no longer passes the filter.
    bool hidden_ = false;
};

}  // namespace kvr
