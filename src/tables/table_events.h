// What a memory table tells its owner and the views bound to it: the kinds of
// change a view redraws for, and the subscriber lists behind every event.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kvr {

// One change, told after it was made. A row position counts the rows a view
// shows: the visible rows in the order of the active index, from 0.
struct TableChange {
    enum class Kind {
        Reset,         // rows, order, visibility or fields changed wholesale: read everything again
        RowInserted,   // a row appeared at row
        RowRemoved,    // the row at row is gone (positions after it moved up)
        RowChanged,    // values of the row at row changed (also the pending values of an edit)
        CurrentMoved,  // the current row is now row (-1: none)
        StateChanged,  // browse, edit, insert or key entry began
    };
    Kind kind = Kind::Reset;
    int row = -1;
};

// The subscribers of one event, called in the order they subscribed. A
// subscriber may add or remove subscribers, itself included, while the event
// is delivered: one removed then is not called again, one added then is first
// called by the next delivery.
template <typename... Args>
class TSubscriberList {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the id that Remove takes.
    int Add(Handler handler) {
        entries_.push_back({nextId_, std::make_shared<Handler>(std::move(handler))});
        return nextId_++;
    }
    void Remove(int id) {
        for (Entry& entry : entries_) {
            if (entry.id == id) entry.removed = true;
        }
        if (delivering_ == 0) Compact();
    }
    bool Empty() const {
        return std::all_of(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.removed; });
    }

    void operator()(Args... args) const {
        if (entries_.empty()) return;
        // Entries added during the delivery are past count; the handler that
        // runs is held by its own reference, so removing it (or any other)
        // from inside a call destroys nothing that is in use.
        const std::size_t count = entries_.size();
        ++delivering_;
        try {
            for (std::size_t i = 0; i < count; ++i) {
                if (entries_[i].removed) continue;
                const std::shared_ptr<Handler> handler = entries_[i].handler;
                (*handler)(args...);
            }
        } catch (...) {
            EndDelivery();
            throw;
        }
        EndDelivery();
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
        bool removed = false;
    };
    // Removed entries stay in place while a delivery walks the list by
    // position, and go when the last delivery ends.
    void EndDelivery() const {
        if (--delivering_ == 0) Compact();
    }
    void Compact() const {
        std::erase_if(entries_, [](const Entry& entry) { return entry.removed; });
    }

    mutable std::vector<Entry> entries_;
    mutable int delivering_ = 0;
    int nextId_ = 1;
};

}  // namespace kvr
