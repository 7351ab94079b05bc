// The walk that keeps its place while it stores rows under a filter.
#include "matching/visible_row_walk.h"

namespace kvr {

namespace {

// True iff the pending row, once stored, still passes the table's filter;
// the filter reads the pending values while the table is in edit state.
bool StaysShown(TMemTable& table) {
    if (!table.Filtered() || !table.OnFilterRecord) return true;
    bool accept = true;
    table.OnFilterRecord(table, accept);
    return accept;
}

}  // namespace

TVisibleRowWalk::TVisibleRowWalk(TMemTable& table) : table_(table) {
    if (!table_.Active()) return;
    table_.First();
    done_ = table_.Eof();
    if (!done_) Arrive();
}

void TVisibleRowWalk::Arrive() {
    // Whether a row follows can be asked only now, while the visited row
    // still shows: once it is hidden the cursor has moved and nothing tells
    // in which direction.
    if (!table_.Filtered()) return;
    table_.Next();
    followed_ = !table_.Eof();
    if (followed_) table_.Prior();
}

void TVisibleRowWalk::Post() {
    const bool staysShown = StaysShown(table_);
    table_.Post();
    if (!staysShown) hidden_ = true;
}

void TVisibleRowWalk::Next() {
    if (done_) return;
    if (hidden_) {
        hidden_ = false;
        // The cursor is on the following row already, or went back to a
        // visited one because none follows.
        if (!followed_) {
            done_ = true;
            return;
        }
    } else {
        table_.Next();
        if (table_.Eof()) {
            done_ = true;
            return;
        }
    }
    Arrive();
}

}  // namespace kvr
