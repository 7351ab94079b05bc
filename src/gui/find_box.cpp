// The find box over an employee grid.
#include "gui/find_box.h"

#include <QPalette>

#include <algorithm>

#include "gui/db_grid.h"
#include "gui/qt_text.h"
#include "support/collation.h"

namespace kvr::gui {

TFindBox::TFindBox(TDBGrid& grid, std::vector<std::string> fields, QWidget* parent)
    : QLineEdit(parent), grid_(grid), fields_(std::move(fields)) {
    setPlaceholderText("Find: last name, first name or Id (Ctrl+F)");
    setClearButtonEnabled(true);
    // Typing searches from the current row (row 0 when there is none), so a row that still matches
    // stays current.
    connect(this, &QLineEdit::textEdited, this, [this] { FindFrom(std::max(grid_.currentIndex().row(), 0)); });
    // Enter starts one row further; with no current row, -1 + 1 gives row 0.
    connect(this, &QLineEdit::returnPressed, this, [this] { FindFrom(grid_.currentIndex().row() + 1); });
}

std::vector<int> TFindBox::SearchedColumns() const {
    std::vector<int> columns;
    for (int column = 0; column < grid_.Model().columnCount(); ++column) {
        const TField* field = grid_.Model().ColumnField(column);
        if (!field) continue;
        for (const std::string& name : fields_) {
            // Names are compared without regard to letter case.
            if (SameText(field->FieldName(), name)) columns.push_back(column);
        }
    }
    return columns;
}

bool TFindBox::FindFrom(int start) {
    const QString wanted = text().trimmed();
    const int rows = grid_.Model().rowCount();
    bool found = false;
    if (!wanted.isEmpty() && rows > 0) {
        const std::vector<int> columns = SearchedColumns();
        for (int step = 0; step < rows && !found; ++step) {
            // The search wraps: with 10 rows and a start of 8, it tries rows 8, 9, 0 … 7; a start
            // of 10 (Enter on the last row) wraps to 0.
            const int row = (std::max(start, 0) + step) % rows;
            const std::vector<std::string> texts = grid_.Model().RowTexts(row);
            for (const int column : columns) {
                // RowTexts can return fewer texts than there are columns, so the column is checked
                // before its text is read.
                if (static_cast<std::size_t>(column) < texts.size() &&
                    ToQt(texts[static_cast<std::size_t>(column)]).contains(wanted, Qt::CaseInsensitive)) {
                    // Setting the grid's current index goes through its CurrentChanged, which
                    // moves the table's cursor too.
                    grid_.setCurrentIndex(grid_.Model().index(row, column));
                    grid_.scrollTo(grid_.currentIndex());
                    found = true;
                    break;
                }
            }
        }
    }
    // A search that finds nothing says so in the box's colours.
    if (!wanted.isEmpty() && !found) {
        QPalette shown = palette();
        shown.setColor(QPalette::Base, QColor(255, 200, 200));
        shown.setColor(QPalette::Text, Qt::black);
        setPalette(shown);
    } else {
        // An empty box, or a match, brings back the default colours.
        setPalette(QPalette());
    }
    return found;
}

}  // namespace kvr::gui
