// The child list of a node: an array of pointers in document order. The
// node owns the children; the list only holds them. A tree read from text
// keeps its arrays in the document's arena (see document_text.h); adding to
// such a list first moves its array to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace kvr {

class TxdataNode;

class ChildList {
public:
    ChildList() = default;
    ~ChildList() { FreeArray(); }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TxdataNode* operator[](std::size_t index) const { return items_[index]; }
    TxdataNode*& operator[](std::size_t index) { return items_[index]; }
    TxdataNode* const* begin() const { return items_; }
    TxdataNode* const* end() const { return items_ + size_; }

    // Throws std::bad_alloc; the list is unchanged then.
    void push_back(TxdataNode* child);
    void pop_back() { --size_; }
    // Takes count pointers at items, which someone else keeps alive for as
    // long as the list uses them.
    void Borrow(TxdataNode** items, std::size_t count) {
        if (count > kMostChildren) throw std::bad_alloc();
        FreeArray();
        items_ = items;
        size_ = static_cast<std::uint32_t>(count);
        capacity_ = 0;
    }
    // Moves a borrowed array to the heap, so that the list no longer needs
    // its lender.
    void MakeOwn();
    // True when the array is on the heap, to be freed with the list.
    bool OwnsArray() const { return capacity_ > 0; }
    void Swap(ChildList& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    // Empties the list; the children themselves are not touched.
    void Forget() noexcept;

private:
    // Counts are 32 bits wide to keep nodes small; no list of real nodes
    // comes near this, since each node takes far more than 16 bytes.
    static constexpr std::size_t kMostChildren = UINT32_MAX;

    TxdataNode** items_ = nullptr;
    std::uint32_t size_ = 0;
    // 0 while the array is borrowed (or absent).
    std::uint32_t capacity_ = 0;

    void Reallocate(std::size_t capacity);
    void FreeArray() noexcept {
        if (capacity_ > 0) ::operator delete(items_);
    }
};

}  // namespace kvr
