// A memory table written as one line of JSON: its field definitions, its
// index definitions and its rows with their change status. Texts are
// converted to UTF-8, as JSON requires.
#pragma once

#include <string>

#include "tables/memtable.h"

namespace kvr::tool {

// The JSON line, ending in a line feed. The rows are those the table's cursor
// visits from First to its end, so the walk leaves the cursor at the end; a
// closed table gives its fields and indexes with no rows.
std::string TableJson(TMemTable& table);

}  // namespace kvr::tool
