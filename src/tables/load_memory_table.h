// The one routine through which every table file is read: the file goes into
// the scratch table first and the target is rebuilt from it, definitions and
// rows, so that a file whose rows cannot all be stored loads as far as it can.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tables/memtable.h"
#include "tables/read_progress.h"
#include "tables/util_table.h"

namespace kvr {

struct TableLoader {
    TMemTable& scratch;
    const TU_Table& utilTable;
    // Receives each text the operator is to see in a message box.
    std::function<void(const std::string&)> showMessage;
    // Lets the user interface process pending events (once per load).
    std::function<void()> processEvents;
    // At most this many per-row messages per load (0: no limit); the rows
    // beyond are counted and told in one message at the end of the load, so
    // that a file with thousands of bad rows does not bury the operator.
    int rowMessageLimit = 0;
    // Told "row N of M" as the file's rows are read, and (0, 0) when the
    // load ends, however it ends.
    RowProgress showRowProgress = nullptr;
};

// Defines a table with its own fields and indexes (one of the schemas).
using TableLayout = std::function<void(TMemTable&)>;

// Loads fileName into target through loader.scratch. A file that starts with
// the binary table file's signature is read as one; any other is read with
// the scratch table's current format or, when given, with format for this
// one load.
//
// With a layout, the target's own, a file must hold every key field of the
// layout's indexes, and a CSV file without definitions is read onto the
// layout: its column titles name the layout's fields (a title naming none
// adds a text field); a file none of whose titles names a field of the
// layout is no file of this table and fails. A load that fails leaves the
// target as it was, and open: a target that was not gets the layout, empty.
//
// Errors are shown through loader.showMessage: "LoadMemoryTable: <text>" for
// each row that cannot be stored (the load goes on), "LoadMemoryTable:<text>"
// for an error that ends the load. Returns false iff the load was ended by
// an error.
bool LoadMemoryTable(const std::string& fileName, TMemTable& target, const TableLoader& loader,
                     std::optional<TableFormat> format = std::nullopt, const TableLayout& layout = {});

}  // namespace kvr
