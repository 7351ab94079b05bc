// The record navigator above a grid: first, prior, next and last row of its
// memory table.
#pragma once

#include <QWidget>

#include "gui/grid_hooks.h"
#include "tables/memtable.h"

namespace kvr::gui {

class TDBNavigator : public QWidget {
    Q_OBJECT

public:
    // The buttons are named "nbFirst", "nbPrior", "nbNext" and "nbLast".
    TDBNavigator(TMemTable& table, TGridHooks hooks, QWidget* parent = nullptr);

private:
    void Move(void (TMemTable::*step)());

    TMemTable& table_;
    TGridHooks hooks_;
};

}  // namespace kvr::gui
