// Choosing a row of a table as the operator does in its grid, by a value the
// operator reads in it.
#pragma once

#include <string_view>

#include "tables/memtable.h"

namespace kvr::tool {

// Makes the first row shown (in the grid's order under its filter) whose
// field holds text, as its plain value reads, current with one move, and
// returns true; false, with nothing moved, when no row shown holds it, the
// table has no such field or is not open.
bool MakeRowCurrent(TMemTable& table, std::string_view fieldName, std::string_view text);

}  // namespace kvr::tool
