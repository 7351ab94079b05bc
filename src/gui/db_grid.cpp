// The grid over a memory table.
#include "gui/db_grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <exception>

#include "gui/qt_text.h"

namespace kvr::gui {

TDBGrid::TDBGrid(TMemTable& table, bool editable, Selection selection, TGridHooks hooks, QWidget* parent)
    : QTableView(parent),
      model_(new TTableModel(table, editable, hooks, this)),
      hooks_(std::move(hooks)),
      selectRows_(selection == Selection::Rows) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(selectRows_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(static_cast<bool>(hooks_.titleClick));
    horizontalHeader()->setHighlightSections(false);

    connect(model_, &TTableModel::currentRowMoved, this, &TDBGrid::FollowTable);
    // Columns as wide as what their first rows hold, so names and ListIDs
    // show whole; the operator may still drag them.
    horizontalHeader()->setResizeContentsPrecision(50);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        resizeColumnsToContents();
        FollowTable(model_->Table().RecNo());
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { CurrentChanged(current); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::TitleClicked);
    FollowTable(table.RecNo());
}

void TDBGrid::FollowTable(int row) {
    following_ = true;
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex current = model_->index(row, std::max(currentIndex().column(), 0));
        selectionModel()->setCurrentIndex(current, selectRows_ ? QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows
                                                               : QItemSelectionModel::ClearAndSelect);
        scrollTo(current);
    }
    following_ = false;
}

void TDBGrid::CurrentChanged(const QModelIndex& current) {
    if (following_ || !current.isValid()) return;
    TMemTable& table = model_->Table();
    if (!table.Active() || current.row() == table.RecNo()) return;
    if (hooks_.idle && !hooks_.idle()) {
        FollowTable(table.RecNo());
        return;
    }
    try {
        table.SetRecNo(current.row());
    } catch (const std::exception& e) {
        FollowTable(table.RecNo());
        if (hooks_.showError) hooks_.showError(e.what());
    }
}

void TDBGrid::TitleClicked(int column) {
    const TField* field = model_->ColumnField(column);
    if (!hooks_.titleClick || !field) return;
    if (hooks_.idle && !hooks_.idle()) return;
    try {
        hooks_.titleClick(field->FieldName());
    } catch (const std::exception& e) {
        if (hooks_.showError) hooks_.showError(e.what());
    }
}

}  // namespace kvr::gui
