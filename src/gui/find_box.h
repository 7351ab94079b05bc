// The find box over an employee grid: as the operator types, the grid moves
// to the next row whose last name, first name or Id holds the text (letter
// case aside), starting at the current row, so that typing on keeps a row
// that still matches; Enter moves on to the match after it.
#pragma once

#include <QLineEdit>

#include <string>
#include <vector>

namespace kvr::gui {

class TDBGrid;

class TFindBox : public QLineEdit {
    Q_OBJECT

public:
    // fields: the names of the fields searched, as the grid's table has them.
    TFindBox(TDBGrid& grid, std::vector<std::string> fields, QWidget* parent = nullptr);

    // Moves the grid to the first row from row start on (round to the top
    // again) that matches the box's text; false when none does or the box
    // is empty.
    bool FindFrom(int start);

private:
    // The grid's columns showing the searched fields.
    std::vector<int> SearchedColumns() const;

    TDBGrid& grid_;
    std::vector<std::string> fields_;
};

}  // namespace kvr::gui
