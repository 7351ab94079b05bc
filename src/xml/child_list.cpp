/*
 * Grows, borrows and frees the pointer array; a capacity of 0 marks a borrowed or absent array,
 * which is never freed.
 */
#include "xml/child_list.h"

#include <cstring>
#include <new>

namespace kvr {

void ChildList::push_back(TxdataNode* child) {
    if (size_ == capacity_) {
        if (size_ == kMostChildren) throw std::bad_alloc();
        // Capacity goes 0, 4, 8, 16 and then doubles, capped at kMostChildren.
        const std::size_t grown = size_ < 4 ? 4 : std::size_t{size_} * 2;
        Reallocate(grown < kMostChildren ? grown : kMostChildren);
    }
    items_[size_++] = child;
}

void ChildList::MakeOwn() {
    if (capacity_ == 0 && size_ > 0) Reallocate(size_);
}

void ChildList::Forget() noexcept {
    FreeArray();
    items_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void ChildList::Reallocate(std::size_t capacity) {
    auto* items = static_cast<TxdataNode**>(::operator new(capacity * sizeof(TxdataNode*)));
    // Copies before FreeArray, since the source may be the array being freed; a borrowed source is
    // left to its lender.
    if (size_ > 0) std::memcpy(items, items_, size_ * sizeof(TxdataNode*));
    FreeArray();
    items_ = items;
    capacity_ = static_cast<std::uint32_t>(capacity);
}

}  // namespace kvr
