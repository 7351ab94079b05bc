// A memory table as a Qt table model: the table's visible fields in order as
// columns, its visible rows as rows, each cell the field's grid text. It
// translates and nothing more: edits go into the table through Edit, the
// field's text handler and Post, and every change the model tells its views
// comes from the table's own change notifications.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "gui/grid_hooks.h"
#include "tables/memtable.h"

namespace kvr::gui {

class TTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // table must outlive the model. editable: the operator may type into
    // cells of fields that are not read-only.
    TTableModel(TMemTable& table, bool editable, TGridHooks hooks, QObject* parent = nullptr);
    ~TTableModel() override;

    TMemTable& Table() const { return table_; }
    // The field shown in column, or nullptr (no such column, the view's own
    // column beside a field, or the table no longer has the field).
    TField* ColumnField(int column) const;
    // The grid texts of every column of a view row, read at once; empty for
    // a row the model does not show or cannot read.
    std::vector<std::string> RowTexts(int viewRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Makes the cell's row current, stores the typed text through the
    // field's text handler and posts; an error is shown through the hooks,
    // the edit is cancelled and false returned.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The table's current row is now row (-1: none).
    void currentRowMoved(int row);

private:
    void TableChanged(const TableChange& change);
    void Reset();
    bool HasCell(const QModelIndex& index) const;
    // The table's visible row shown at a view row, or -1. The table tells a
    // row inserted or removed after the fact; until the views have been told
    // too, they still see the rows as they were, so the rows past the change
    // are read from where they went.
    int TableRow(int viewRow) const;

    TMemTable& table_;
    bool editable_;
    TGridHooks hooks_;
    int listener_;
    // The field the view's own column stands beside (its text is read from
    // it) when the column is at view column column; otherwise nothing.
    TField* BesideSource(int column) const;

    // What the views were last told: the columns' fields and the row count.
    std::vector<TFieldRef> columns_;
    // The view column of the hooks' beside column, -1 when not shown.
    int besideColumn_ = -1;
    int rows_ = 0;
    // While the views are being told of one: the row inserted (+1) or
    // removed (-1) at pendingRow_.
    int pendingRow_ = -1;
    int pendingShift_ = 0;
};

}  // namespace kvr::gui
