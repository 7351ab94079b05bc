// Runs an action after every scroll of a memory table, except while a run
// that walks the whole table holds it back. The main window's enabling of the
// link buttons follows the QuickBooks employee table this way: it counts the
// rows under the filter, so running it for every row of a walk would make
// the walk quadratic in the number of employees.
#pragma once

#include <functional>

#include "tables/memtable.h"

namespace kvr {

class TScrollFollower {
public:
    // Subscribes to table's AfterScroll; table must outlive the follower.
    TScrollFollower(TMemTable& table, std::function<void()> action);
    ~TScrollFollower();
    TScrollFollower(const TScrollFollower&) = delete;
    TScrollFollower& operator=(const TScrollFollower&) = delete;

    // While at least one hold lasts, scrolls do not run the action; the end
    // of the last hold runs it once when a scroll was held back. An error of
    // that run reaches the code that ends the hold, unless the hold ends
    // because of another error.
    class THold {
    public:
        // A null follower holds nothing.
        explicit THold(TScrollFollower* follower);
        ~THold() noexcept(false);
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TScrollFollower* follower_;
        int exceptionsAtStart_;
    };

private:
    void Scrolled();

    TMemTable& table_;
    std::function<void()> action_;
    int subscription_;
    int holds_ = 0;
    bool heldBack_ = false;
};

}  // namespace kvr
