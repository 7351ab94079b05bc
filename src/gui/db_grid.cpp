// The grid over a memory table.
#include "gui/db_grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

#include "gui/qt_text.h"

namespace kvr::gui {

namespace {

// Texts this many characters shorter than a column's longest are not
// measured: at the widths of one font they cannot be the widest.
constexpr std::size_t kMeasureSlack = 3;
// A table longer than this is fitted to an even sample of its rows.
constexpr int kRowsMeasured = 50000;
// After a reset, rows measured at one turn of the event loop.
constexpr int kRowsPerTurn = 8000;
// A column fits at most this many average characters.
constexpr int kMaxFitCharacters = 45;

}  // namespace

// Members start in declaration order, so model_ receives its own copy of hooks before hooks_ moves
// from it; declaring hooks_ ahead of model_ would hand the model emptied hooks. The model is
// parented to this grid, which owns and deletes it.
TDBGrid::TDBGrid(TMemTable& table, bool editable, Selection selection, TGridHooks hooks, QWidget* parent)
    : QTableView(parent),
      model_(new TTableModel(table, editable, hooks, this)),
      hooks_(std::move(hooks)),
      selectRows_(selection == Selection::Rows) {
    setModel(model_);
    verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels, since the vertical header that would size them is
    // hidden.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(selectRows_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Titles react to clicks only when the window gave a titleClick hook.
    horizontalHeader()->setSectionsClickable(static_cast<bool>(hooks_.titleClick));
    horizontalHeader()->setHighlightSections(false);

    connect(model_, &TTableModel::currentRowMoved, this, &TDBGrid::FollowTable);
    // Header resizes made while the model resets must not be recorded as the operator's widths;
    // SizeToTitles clears the flag again once FitAfterReset runs.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { sizing_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Fitting is only scheduled here; the cursor's row is reselected at once, since a reset
        // drops the view's selection.
        FitAfterReset();
        FollowTable(model_->Table().RecNo());
    });
    // Inserted and edited rows only widen columns, so columns never shrink between full fits.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { WidenFor(first, last); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                WidenFor(topLeft.row(), bottomRight.row());
            });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { SectionResized(column, newSize); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { CurrentChanged(current); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::TitleClicked);
    // The first fit measures synchronously, before the grid is shown.
    FitColumns();
    FollowTable(table.RecNo());
}

void TDBGrid::SetOperatorWidths(const std::map<std::string, int>& widths) {
    operatorWidths_ = widths;
    FitColumns();
}

int TDBGrid::MaxFitWidth() const { return fontMetrics().averageCharWidth() * kMaxFitCharacters; }

std::string TDBGrid::FieldNameOf(int column) const {
    const TField* field = model_->ColumnField(column);
    return field ? field->FieldName() : std::string();
}

void TDBGrid::SectionResized(int column, int newSize) {
    if (sizing_) return;
    const std::string name = FieldNameOf(column);
    if (!name.empty()) operatorWidths_[name] = newSize;
}

void TDBGrid::FitColumns() {
    SizeToTitles();
    ++measuring_;  // a measuring begun by a reset before is stale now
    // A count of INT_MAX measures every row, or every sampled row of a long table, in one go.
    MeasureRows(0, std::numeric_limits<int>::max());
}

void TDBGrid::FitAfterReset() {
    SizeToTitles();
    // Each reset in one step raises the counter, so only the timer of the last reset passes
    // MeasureInTurns' check and the earlier ones stop at their first turn.
    const unsigned measuring = ++measuring_;
    // A zero timeout runs on the next turn of the event loop, after every reset queued in the
    // current step.
    QTimer::singleShot(0, this, [this, measuring] { MeasureInTurns(measuring, 0); });
}

void TDBGrid::MeasureInTurns(unsigned measuring, int first) {
    // A later reset or fit started its own.
    if (measuring != measuring_) return;
    const int next = MeasureRows(first, kRowsPerTurn);
    // MeasureRows returns the first row not reached, so reaching rowCount means every sampled row
    // has been measured.
    if (next >= model_->rowCount()) return;
    QTimer::singleShot(0, this, [this, measuring, next] { MeasureInTurns(measuring, next); });
}

void TDBGrid::SizeToTitles() {
    sizing_ = true;
    const int columns = model_->columnCount();
    // Counts return to zero, so a table reloaded with shorter texts is measured afresh rather than
    // against the old lengths.
    longest_.assign(static_cast<std::size_t>(columns), 0);
    for (int column = 0; column < columns; ++column) {
        const auto given = operatorWidths_.find(FieldNameOf(column));
        horizontalHeader()->resizeSection(column, given != operatorWidths_.end()
                                                      ? given->second
                                                      : horizontalHeader()->sectionSizeHint(column));
    }
    sizing_ = false;
}

int TDBGrid::MeasureRows(int first, int count) {
    const int columns = model_->columnCount();
    if (longest_.size() != static_cast<std::size_t>(columns)) longest_.assign(static_cast<std::size_t>(columns), 0);
    const int rows = model_->rowCount();
    // With 120000 rows, step is 2 and rows 0, 2, 4… are measured; up to 50000 rows, step is 1.
    const int step = std::max(1, rows / kRowsMeasured);
    // The longest texts of each column by characters, measured at the end.
    std::vector<std::vector<std::string>> candidates(static_cast<std::size_t>(columns));
    int row = first;
    // count limits the rows measured, not the rows passed: with step 2, a turn of 8000 covers
    // 16000 rows.
    for (int measured = 0; row < rows && measured < count; row += step, ++measured) {
        const std::vector<std::string> texts = model_->RowTexts(row);
        for (std::size_t column = 0; column < texts.size() && column < candidates.size(); ++column) {
            const std::string& text = texts[column];
            std::size_t& longest = longest_[column];
            // Character count only filters: with a longest of 20, a 16-character text is skipped
            // (16 + 3 < 20) and a 17-character one is kept for measuring in pixels.
            if (text.size() + kMeasureSlack < longest) continue;
            std::vector<std::string>& kept = candidates[column];
            if (text.size() > longest) {
                longest = text.size();
                // Texts that fall more than kMeasureSlack short of the new longest are dropped;
                // with a longest rising from 10 to 15, a kept 11 goes and a kept 12 stays.
                std::erase_if(kept, [&](const std::string& other) { return other.size() + kMeasureSlack < longest; });
                // A new longest text is always measured, however many
                // slightly shorter ones were kept before it.
                kept.push_back(text);
            } else if (kept.size() < 32) {
                // At most 32 near-longest texts are kept per column, which bounds the pixel
                // measuring at the end.
                kept.push_back(text);
            }
        }
    }
    // Only here are pixel widths measured: once per column, not once per row.
    for (int column = 0; column < columns; ++column) WidenTo(column, candidates[static_cast<std::size_t>(column)]);
    return row;
}

void TDBGrid::WidenFor(int first, int last) {
    // An invalid index reports row -1; nothing is measured then.
    if (first < 0) return;
    const int columns = model_->columnCount();
    // The model may have changed its columns since the last fit; the counts then restart at zero.
    if (longest_.size() != static_cast<std::size_t>(columns)) longest_.assign(static_cast<std::size_t>(columns), 0);
    for (int row = first; row <= last; ++row) {
        const std::vector<std::string> texts = model_->RowTexts(row);
        for (std::size_t column = 0; column < texts.size() && column < longest_.size(); ++column) {
            // Same slack filter as MeasureRows, but each passing cell is measured at once, since
            // only a few rows change at a time.
            if (texts[column].size() + kMeasureSlack < longest_[column]) continue;
            longest_[column] = std::max(longest_[column], texts[column].size());
            WidenTo(static_cast<int>(column), {texts[column]});
        }
    }
}

void TDBGrid::WidenTo(int column, const std::vector<std::string>& texts) {
    // Columns the operator sized are never widened automatically.
    if (operatorWidths_.contains(FieldNameOf(column))) return;
    // The cell's own margins, as the style draws them around the text.
    const int margins = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    int width = horizontalHeader()->sectionSize(column);
    for (const std::string& text : texts) {
        // The width starts at the column's current size, so it only grows; each text's width is
        // capped at MaxFitWidth, while a column already wider than the cap stays as it is.
        width = std::max(width, std::min(fontMetrics().horizontalAdvance(ToQt(text)) + margins, MaxFitWidth()));
    }
    // An unchanged width skips the resize and the sectionResized signal it would send.
    if (width == horizontalHeader()->sectionSize(column)) return;
    // The flag makes SectionResized ignore this resize, so automatic widths never become the
    // operator's.
    sizing_ = true;
    horizontalHeader()->resizeSection(column, width);
    sizing_ = false;
}

QString TDBGrid::EmptyHint() const {
    // A grid with rows, or without a hint function, shows nothing.
    if (!emptyHint_ || model_->rowCount() > 0) return {};
    return emptyHint_();
}

void TDBGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QString hint = EmptyHint();
    if (hint.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The hint is drawn over whatever the view painted, inset 12 pixels and word-wrapped in the
    // centre of the viewport.
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, hint);
}

void TDBGrid::FollowTable(int row) {
    // While set, CurrentChanged ignores the selection changes made below; without it, they would
    // set the table's RecNo back to this same row.
    following_ = true;
    // A row out of range, or a model without columns, clears the selection instead.
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        selectionModel()->clear();
    } else {
        // Keeps the operator's current column and falls back to column 0 when there is none.
        const QModelIndex current = model_->index(row, std::max(currentIndex().column(), 0));
        selectionModel()->setCurrentIndex(current, selectRows_ ? QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows
                                                               : QItemSelectionModel::ClearAndSelect);
        scrollTo(current);
    }
    following_ = false;
}

void TDBGrid::CurrentChanged(const QModelIndex& current) {
    // The grid treats a row number as the table's RecNo; a current row equal to it needs no move.
    if (following_ || !current.isValid()) return;
    TMemTable& table = model_->Table();
    if (!table.Active() || current.row() == table.RecNo()) return;
    // While a command runs, the view snaps back to the table's row rather than moving the cursor.
    if (hooks_.idle && !hooks_.idle()) {
        FollowTable(table.RecNo());
        return;
    }
    try {
        table.SetRecNo(current.row());
    } catch (const std::exception& e) {
        // When the move fails, the view returns to the row the table kept before the error is
        // shown.
        FollowTable(table.RecNo());
        if (hooks_.showError) hooks_.showError(e.what());
    }
}

void TDBGrid::TitleClicked(int column) {
    const TField* field = model_->ColumnField(column);
    if (!hooks_.titleClick || !field) return;
    // Clicks are refused while a command runs; a failing click shows its error through showError,
    // and is dropped when that hook is missing.
    if (hooks_.idle && !hooks_.idle()) return;
    try {
        hooks_.titleClick(field->FieldName());
    } catch (const std::exception& e) {
        if (hooks_.showError) hooks_.showError(e.what());
    }
}

}  // namespace kvr::gui
