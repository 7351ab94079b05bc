// What a grid asks of the window it sits in: its per-cell colour decision,
// its title clicks, where its errors are shown, and whether the operator may
// act on the tables now.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tables/memtable.h"

namespace kvr::gui {

struct TGridHooks {
    // Why the cell of field, read while the fields read the row being drawn,
    // is painted yellow (its tooltip); empty text: it keeps the grid's
    // colours; no function: the grid has no colouring. Selected cells are
    // painted by the grid itself and never ask.
    std::function<std::string(const TField& field)> yellow;
    // A click on the title of the column showing this field; empty: the
    // titles are not clickable.
    std::function<void(std::string_view fieldName)> titleClick;
    // Shows the error an edit, a move or a click ended with.
    std::function<void(const std::string& text)> showError;
    // False while a command runs and lets the window process events: the
    // operator's edits, moves and clicks on a grid then change nothing, as
    // the window refuses commands meanwhile.
    std::function<bool()> idle;
    // A column the view adds after the field named besideField (letter case
    // aside), titled besideTitle: its cell is what beside says of that
    // field, read while the fields read the row being drawn. Empty name: none.
    std::string besideField = {};
    std::string besideTitle = {};
    std::function<std::string(const TField& field)> beside = {};
};

}  // namespace kvr::gui
