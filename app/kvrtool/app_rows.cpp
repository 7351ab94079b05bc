// Choosing rows as a grid does.
#include "app_rows.h"

namespace kvr::tool {

// The table is scanned in shown order without moving its current row; only a match calls SetRecNo,
// and its result becomes the return value.
bool MakeRowCurrent(TMemTable& table, std::string_view fieldName, std::string_view text) {
    if (!table.Active()) return false;
    const TField* field = table.FindField(fieldName);
    if (!field) return false;
    const int rows = table.RecordCount();
    for (int position = 0; position < rows; ++position) {
        bool holds = false;
        table.ReadVisibleRow(position, [&] { holds = field->AsString() == text; });
        if (holds) return table.SetRecNo(position);
    }
    return false;
}

}  // namespace kvr::tool
