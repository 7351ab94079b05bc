// A grid over a memory table: a table view of its TTableModel whose current
// row follows the table's cursor and moves it when the operator picks a row,
// with clickable column titles where the window sorts on them.
#pragma once

#include <QTableView>

#include "gui/grid_hooks.h"
#include "gui/table_model.h"

namespace kvr::gui {

class TDBGrid : public QTableView {
    Q_OBJECT

public:
    enum class Selection { Cells, Rows };
    TDBGrid(TMemTable& table, bool editable, Selection selection, TGridHooks hooks, QWidget* parent = nullptr);

    TTableModel& Model() const { return *model_; }

private:
    // Shows row (-1: none) as the current row without moving the table.
    void FollowTable(int row);
    void CurrentChanged(const QModelIndex& current);
    void TitleClicked(int column);

    TTableModel* model_;
    TGridHooks hooks_;
    bool selectRows_;
    bool following_ = false;
};

}  // namespace kvr::gui
