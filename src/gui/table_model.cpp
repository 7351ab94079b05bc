// The table model over a memory table.
#include "gui/table_model.h"

#include <QColor>

#include <exception>

#include "gui/qt_text.h"
#include "support/collation.h"

namespace kvr::gui {

namespace {

const QColor kYellow(255, 255, 0);

}  // namespace

TTableModel::TTableModel(TMemTable& table, bool editable, TGridHooks hooks, QObject* parent)
    : QAbstractTableModel(parent), table_(table), editable_(editable), hooks_(std::move(hooks)) {
    // Registered before the first read so no change is missed; the destructor removes it, because
    // the lambda holds this.
    listener_ = table_.AddChangeListener([this](const TableChange& change) { TableChanged(change); });
    beginResetModel();
    Reset();
    endResetModel();
}

TTableModel::~TTableModel() { table_.RemoveChangeListener(listener_); }

// Only visible fields become columns. The beside column is placed just after the first field that
// matches besideField: with visible A, B and C and besideField B, besideColumn_ is 2, the view
// shows A, B, beside, C, and the column count is 4.
void TTableModel::Reset() {
    columns_.clear();
    besideColumn_ = -1;
    rows_ = 0;
    // An inactive table shows no columns and no rows.
    if (!table_.Active()) return;
    for (int i = 0; i < table_.FieldCount(); ++i) {
        const TField& field = table_.Fields(i);
        if (!field.Visible) continue;
        columns_.emplace_back(field);
        if (besideColumn_ < 0 && hooks_.beside && SameText(field.FieldName(), hooks_.besideField)) {
            besideColumn_ = static_cast<int>(columns_.size());
        }
    }
    rows_ = table_.RecordCount();
}

TField* TTableModel::BesideSource(int column) const {
    if (besideColumn_ < 0 || column != besideColumn_) return nullptr;
    // The source is the field just left of the beside column, columns_[besideColumn_ - 1].
    return columns_[static_cast<std::size_t>(column - 1)].Get();
}

void TTableModel::TableChanged(const TableChange& change) {
    using Kind = TableChange::Kind;
    switch (change.kind) {
        case Kind::RowInserted:
            // row == rows_ is an append; any other out-of-range row falls through to a full reset.
            if (change.row >= 0 && change.row <= rows_) {
                pendingRow_ = change.row;
                // While the views are told, the table already holds the new row, so TableRow maps
                // view rows at or after pendingRow_ one further on. The shift is cleared once
                // rows_ matches the table again, before endInsertRows.
                pendingShift_ = 1;
                beginInsertRows(QModelIndex(), change.row, change.row);
                ++rows_;
                pendingShift_ = 0;
                endInsertRows();
                return;
            }
            break;
        case Kind::RowRemoved:
            if (change.row >= 0 && change.row < rows_) {
                pendingRow_ = change.row;
                // The table has already lost the row: until rows_ drops, view row pendingRow_
                // reads as gone and later rows read one back.
                pendingShift_ = -1;
                beginRemoveRows(QModelIndex(), change.row, change.row);
                --rows_;
                pendingShift_ = 0;
                endRemoveRows();
                return;
            }
            break;
        case Kind::RowChanged:
            // A new row being typed (row -1) is shown once it is stored.
            if (change.row < rows_) {
                if (change.row >= 0 && !columns_.empty()) {
                    // Tells the views the whole row, every column, changed.
                    emit dataChanged(index(change.row, 0), index(change.row, columnCount() - 1));
                }
                return;
            }
            break;
        case Kind::CurrentMoved: emit currentRowMoved(change.row); return;
        // A change of dataset state alters no cell.
        case Kind::StateChanged: return;
        case Kind::Reset: break;
    }
    // A reset, or a change at a row the views were never told of: read
    // everything again rather than tell them something untrue.
    beginResetModel();
    Reset();
    endResetModel();
    // After a reset, the views are told where the current record is, since the old row numbers no
    // longer hold.
    emit currentRowMoved(table_.RecNo());
}

TField* TTableModel::ColumnField(int column) const {
    if (column < 0 || column >= columnCount() || column == besideColumn_) return nullptr;
    // Columns after the beside column are one further right in the view than in columns_: in the
    // A, B, beside, C example, view 3 is C and view 2 has no field.
    const int field = besideColumn_ >= 0 && column > besideColumn_ ? column - 1 : column;
    return columns_[static_cast<std::size_t>(field)].Get();
}

std::vector<std::string> TTableModel::RowTexts(int viewRow) const {
    std::vector<std::string> texts;
    // An empty result means no such row, a row just removed, or a read that threw; partial texts
    // are never returned.
    if (viewRow < 0 || viewRow >= rows_) return texts;
    const int row = TableRow(viewRow);
    if (row < 0) return texts;
    try {
        table_.ReadVisibleRow(row, [&] {
            for (const TFieldRef& column : columns_) {
                const TField* field = column.Get();
                texts.push_back(field ? field->DisplayText() : std::string());
            }
            if (besideColumn_ >= 0) {
                const TField* source = BesideSource(besideColumn_);
                // Inserted at besideColumn_ so the texts come out in view column order.
                texts.insert(texts.begin() + besideColumn_, source ? hooks_.beside(*source) : std::string());
            }
        });
    } catch (const std::exception&) {
        texts.clear();
    }
    return texts;
}

bool TTableModel::HasCell(const QModelIndex& index) const {
    // A flat table: cells have no parent, and a valid index already has a row and column of at
    // least 0.
    return index.isValid() && !index.parent().isValid() && index.row() < rows_ && index.column() < columnCount();
}

int TTableModel::TableRow(int viewRow) const {
    // Only while an insert or removal is being told do view and table rows differ; outside that,
    // they are the same.
    if (pendingShift_ == 0 || viewRow < pendingRow_) return viewRow;
    if (pendingShift_ < 0 && viewRow == pendingRow_) return -1;
    return viewRow + pendingShift_;
}

int TTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + (besideColumn_ >= 0 ? 1 : 0);
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
    if (!HasCell(index)) return QVariant();
    // The three colour roles are answered only through the yellow hook.
    const bool colour = role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && role != Qt::EditRole && !colour) return QVariant();
    if (colour && !hooks_.yellow) return QVariant();
    const TField* beside = BesideSource(index.column());
    // The beside column gives display text only, so it is never coloured, edited or given a
    // tooltip.
    if (beside && role != Qt::DisplayRole) return QVariant();
    const TField* field = beside ? beside : ColumnField(index.column());
    if (!field) return QVariant();
    const int row = TableRow(index.row());
    if (row < 0) return QVariant();
    QVariant value;
    try {
        table_.ReadVisibleRow(row, [&] {
            if (beside) {
                value = ToQt(hooks_.beside(*field));
                return;
            }
            if (!colour) {
                value = ToQt(field->DisplayText());
                return;
            }
            const std::string why = hooks_.yellow(*field);
            // An empty reason leaves the cell in the view's own colours.
            if (why.empty()) return;
            // The text's colour too: a dark desktop's light text is unreadable on yellow.
            if (role == Qt::BackgroundRole) value = kYellow;
            if (role == Qt::ForegroundRole) value = QColor(Qt::black);
            if (role == Qt::ToolTipRole) value = ToQt(why);
        });
    } catch (const std::exception&) {
        // A value that cannot be shown leaves its cell empty; drawing goes on.
        return QVariant();
    }
    return value;
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    // The beside column's title comes from the hooks, since it has no field.
    if (section == besideColumn_) return ToQt(hooks_.besideTitle);
    const TField* field = ColumnField(section);
    return field ? QVariant(ToQt(field->DisplayName())) : QVariant();
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
    if (!HasCell(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField* field = ColumnField(index.column());
    // The beside column has no field, so it is never editable.
    if (editable_ && field && !field->ReadOnly) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !HasCell(index) || !(flags(index) & Qt::ItemIsEditable)) return false;
    // An idle hook that answers false refuses the edit before anything is touched.
    if (hooks_.idle && !hooks_.idle()) return false;
    TField* field = ColumnField(index.column());
    try {
        // The table's current record is moved to the edited row first; a refused move rejects the
        // edit.
        if (table_.RecNo() != index.row() && !table_.SetRecNo(index.row())) return false;
        table_.Edit();
        field->SetDisplayText(FromQt(value.toString()));
        table_.Post();
    } catch (const std::exception& e) {
        try {
            // Cancels only a dataset still in Edit or Insert, so the record is left as it was
            // before the edit.
            if (table_.State() == TDataSetState::Edit || table_.State() == TDataSetState::Insert) table_.Cancel();
        } catch (const std::exception&) {
            // The first error is the one the operator needs to see.
        }
        // Without a showError hook, the failure shows only as the false result.
        if (hooks_.showError) hooks_.showError(e.what());
        return false;
    }
    return true;
}

}  // namespace kvr::gui
