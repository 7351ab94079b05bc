#include "xml/node_pool.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace kvr {

namespace {

// A block needs no header of its own: its slab is found from its address.
constexpr std::size_t kSlabBytes = kNodeSlabBytes;
constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

struct Slab {
    // Blocks not yet freed, plus kOpen while a thread still carves from the
    // slab: that thread counts its blocks without atomics and settles the
    // difference once when it moves on.
    std::atomic<std::size_t> live;
};

constexpr std::size_t kOpen = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// A whole cache line, so that blocks whose size is a multiple of one start
// on a line of their own.
constexpr std::size_t kSlabHeader = RoundUp(sizeof(Slab), 64);

Slab* SlabOf(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return std::launder(reinterpret_cast<Slab*>(address & ~std::uintptr_t{kSlabBytes - 1}));
}

void Drop(Slab* slab, std::size_t count) noexcept {
    if (slab->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        slab->~Slab();
        ::operator delete(static_cast<void*>(slab), std::align_val_t{kSlabBytes});
    }
}

// The slab this thread carves from. Trees may be built on several threads;
// each has its own slab, so taking a block needs no lock.
class Carver {
public:
    ~Carver() { Retire(); }

    void* Take(std::size_t size) {
        const std::size_t need = RoundUp(size, kAlign);
        if (slab_ == nullptr || static_cast<std::size_t>(end_ - next_) < need) Renew();
        char* block = next_;
        next_ += need;
        ++taken_;
        return block;
    }

private:
    Slab* slab_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t taken_ = 0;

    void Renew() {
        char* memory = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t{kSlabBytes}));
        Retire();
        slab_ = new (memory) Slab{kOpen};
        next_ = memory + kSlabHeader;
        end_ = memory + kSlabBytes;
        taken_ = 0;
    }

    void Retire() noexcept {
        if (slab_ == nullptr) return;
        Drop(slab_, kOpen - taken_);
        slab_ = nullptr;
    }
};

thread_local Carver carver;

}  // namespace

void* AllocateNodeBlock(std::size_t size) {
    if (size > kLargestPooled) return ::operator new(size);
    return carver.Take(size);
}

void FreeNodeBlock(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    Drop(SlabOf(block), 1);
}

NodeBlockBatch::~NodeBlockBatch() { Settle(); }

void NodeBlockBatch::Settle() noexcept {
    if (slab_ == 0) return;
    Drop(std::launder(reinterpret_cast<Slab*>(slab_)), count_);
    slab_ = 0;
    count_ = 0;
}

}  // namespace kvr
