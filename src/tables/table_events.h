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
        std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
    }
    bool Empty() const { return entries_.empty(); }

    void operator()(Args... args) const {
        if (entries_.empty()) return;
        // Delivery walks a copy, so that changes to the list during a call
        // neither invalidate the walk nor destroy the handler that is running.
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& entry : snapshot) {
            if (Subscribed(entry.id)) (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };
    bool Subscribed(int id) const {
        return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
    }

    std::vector<Entry> entries_;
    int nextId_ = 1;
};

}  // namespace kvr
