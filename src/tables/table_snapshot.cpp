// Taking and restoring a memory table's contents.
#include "tables/table_snapshot.h"

namespace kvr {

// Rows are saved only when the table is open; for a closed table only its definitions and index
// name are kept.
TTableSnapshot::TTableSnapshot(TMemTable& table)
    : table_(table),
      active_(table.Active()),
      fields_(table.FieldDefs),
      indexes_(table.IndexDefs),
      indexName_(table.IndexName()) {
    if (active_) rows_ = table.SaveToBytes();
}

void TTableSnapshot::Restore() const {
    const TControlsDisabled quietViews(table_);
    table_.Close();
    table_.FieldDefs = fields_;
    table_.IndexDefs = indexes_;
    if (active_) {
        table_.LoadFromBytes(rows_);
        // The index name is set after the load, since the load rebuilds the indexes and moves to
        // the first row.
        table_.SetIndexName(indexName_);
    }
}

}  // namespace kvr
