// What the show commands of kvrtool app print: a table as its grid shows it,
// the state of the window, and the text boxes of the hidden "Sand Box" tab.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/main_view.h"
#include "tables/memtable.h"

namespace kvr::tool {

// What a grid shows of its table beyond the stored values.
struct GridLook {
    // True iff the grid paints the cell of this field, on the table's current
    // row and not highlighted, yellow; empty for a grid that never does.
    std::function<bool(const TField& field)> paintsYellow;
    // A field whose grid text is listed again after the table's own fields,
    // as a field of its name followed by "Text"; empty for none.
    std::string textOf;
};

// The table as kvrtool table dump writes it, with the rows its grid shows:
// the current order under the filter. Each row also carries "yellow", the
// names of the visible fields whose cells the grid paints yellow, in field
// order; and look.textOf, when the table has that field, adds its grid text.
// Like a grid, reading leaves the current row where it was and tells
// nothing that follows the current row. Commands leave their tables in
// browse state, so no pending row is posted.
std::string ShownTableJson(TMemTable& table, const GridLook& look);

// "caption: ", "tab: ", "panel0: " to "panel2: ", "enabled CAPTION: yes|no"
// for each control the program switches, "lbCount1: " and "lbCount2: ".
std::vector<std::string> StateLines(const IMainView& view);

}  // namespace kvr::tool
