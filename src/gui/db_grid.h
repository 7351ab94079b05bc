// A grid over a memory table: a table view of its TTableModel whose current
// row follows the table's cursor and moves it when the operator picks a row,
// with clickable column titles where the window sorts on them. Its columns
// fit what they hold after every load, import and edit (up to a sensible
// width); a column the operator has sized keeps the operator's width.
#pragma once

#include <QTableView>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/grid_hooks.h"
#include "gui/table_model.h"

namespace kvr::gui {

class TDBGrid : public QTableView {
    Q_OBJECT

public:
    enum class Selection { Cells, Rows };
    TDBGrid(TMemTable& table, bool editable, Selection selection, TGridHooks hooks, QWidget* parent = nullptr);

    TTableModel& Model() const { return *model_; }

    // Fits every column the operator has not sized to what it holds (every
    // row, or an even sample of a very long table).
    void FitColumns();
    // The widths the operator gave columns, by field name; setting them sizes
    // those columns now and whenever the table shows those fields again.
    const std::map<std::string, int>& OperatorWidths() const { return operatorWidths_; }
    void SetOperatorWidths(const std::map<std::string, int>& widths);
    // The widest a column grows to fit its texts.
    int MaxFitWidth() const;
    // What the empty grid tells the operator to do first, in its place;
    // the function is asked at each painting.
    void SetEmptyHint(std::function<QString()> hint) { emptyHint_ = std::move(hint); }
    // The text shown now: empty while the grid has rows.
    QString EmptyHint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows row (-1: none) as the current row without moving the table.
    void FollowTable(int row);
    void CurrentChanged(const QModelIndex& current);
    void TitleClicked(int column);
    void SectionResized(int column, int newSize);
    // Every column at the operator's width or its title's.
    void SizeToTitles();
    // Widens every column nobody sized for up to count of the measured rows
    // from first (every row, or every n-th of a very long table); returns
    // the row after the last measured.
    int MeasureRows(int first, int count);
    // A load or an import may reset the table several times in one step
    // (rows, indexes, display formats): the columns are measured after the
    // last, from the next turn of the event loop on, a few thousand rows a
    // turn, so that the window is never held up.
    void FitAfterReset();
    void MeasureInTurns(unsigned measuring, int first);
    // Widens the columns for the texts of the rows first to last.
    void WidenFor(int first, int last);
    // Widens column for the measured texts; only a column nobody sized.
    void WidenTo(int column, const std::vector<std::string>& texts);
    std::string FieldNameOf(int column) const;

    TTableModel* model_;
    TGridHooks hooks_;
    bool selectRows_;
    bool following_ = false;
    // While the grid sizes its own columns (or the model resets): a resize
    // then is not the operator's.
    bool sizing_ = false;
    // Counts the measurings begun: one in turns goes on while it is the last.
    unsigned measuring_ = 0;
    std::map<std::string, int> operatorWidths_;
    // Per column, the character count of its longest text seen so far.
    std::vector<std::size_t> longest_;
    std::function<QString()> emptyHint_;
};

}  // namespace kvr::gui
