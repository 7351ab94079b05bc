// The storage of tree nodes: small blocks carved in order out of 64 KiB
// slabs, each slab given back to the heap when the last block in it is freed.
// Tens of thousands of nodes then cost a few dozen heap calls instead of one
// each, and nodes made one after the other lie side by side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Slabs are aligned to their size, so a block finds its slab by masking its
// address. Larger objects than kLargestPooled go to the heap directly.
inline constexpr std::size_t kNodeSlabBytes = 64 * 1024;
inline constexpr std::size_t kLargestPooled = 1024;

// Memory for one object of size bytes, aligned as operator new aligns it.
// Large requests go to the heap directly. Throws std::bad_alloc. Any thread
// may take blocks; the pool keeps nothing per thread that has to be undone
// when the thread ends.
void* AllocateNodeBlock(std::size_t size);

// Gives back a block of AllocateNodeBlock; size must be the size it was asked
// for. Any thread may free a block, not only the one that took it.
void FreeNodeBlock(void* block, std::size_t size) noexcept;

// Frees many blocks as FreeNodeBlock does, but counts the blocks of one slab
// and gives them back together, when a block of another slab comes or the
// batch ends. A tree is freed slab after slab, so most frees then cost an
// increment instead of an atomic step.
class NodeBlockBatch {
public:
    NodeBlockBatch() = default;
    ~NodeBlockBatch();
    NodeBlockBatch(const NodeBlockBatch&) = delete;
    NodeBlockBatch& operator=(const NodeBlockBatch&) = delete;

    void Free(void* block, std::size_t size) noexcept {
        if (size > kLargestPooled) {
            FreeNodeBlock(block, size);
            return;
        }
        const auto slab = reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kNodeSlabBytes - 1};
        if (slab != slab_) {
            Settle();
            slab_ = slab;
        }
        ++count_;
    }

private:
    std::uintptr_t slab_ = 0;
    std::size_t count_ = 0;

    void Settle() noexcept;
};

}  // namespace kvr
