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
    // Blocks not yet freed, plus kOpen while a carver still carves from the
    // slab: the carver counts its blocks without atomics and settles the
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

// A slab being carved. Carvers belong to the process, not to threads: a
// thread borrows one for each block it takes. A carver kept per thread would
// have to give its slab back when the thread ends, from a thread_local
// destructor, and MinGW runs those after it has freed the thread's storage.
// Each carver has a cache line of its own, so threads on different carvers
// do not share one.
class alignas(64) Carver {
public:
    // False when another thread has the carver now.
    bool TryBorrow() noexcept {
        return !busy_.load(std::memory_order_relaxed) && !busy_.exchange(true, std::memory_order_acquire);
    }
    void GiveBack() noexcept { busy_.store(false, std::memory_order_release); }

    void* Take(std::size_t size) {
        const std::size_t need = RoundUp(size, kAlign);
        if (slab_ == nullptr || static_cast<std::size_t>(end_ - next_) < need) Renew();
        char* block = next_;
        next_ += need;
        ++taken_;
        return block;
    }

private:
    std::atomic<bool> busy_{false};
    Slab* slab_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t taken_ = 0;

    void Renew() {
        char* memory = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t{kSlabBytes}));
        if (slab_ != nullptr) Drop(slab_, kOpen - taken_);
        slab_ = new (memory) Slab{kOpen};
        next_ = memory + kSlabHeader;
        end_ = memory + kSlabBytes;
        taken_ = 0;
    }
};

// Enough that threads reading at the same time seldom meet on one. Their
// slabs stay until the process ends, a few at most.
constexpr std::size_t kCarvers = 16;
Carver carvers[kCarvers];
std::atomic<std::size_t> nextCarver{0};

// The carver this thread took its last block from, so that a thread's
// blocks lie together; a plain number, nothing to destroy when the thread
// ends. Threads start on different carvers.
constexpr std::size_t kNoCarver = kCarvers;
thread_local std::size_t ownCarver = kNoCarver;

class BorrowedCarver {
public:
    BorrowedCarver() {
        std::size_t index = ownCarver;
        if (index == kNoCarver) index = nextCarver.fetch_add(1, std::memory_order_relaxed) % kCarvers;
        while (!carvers[index].TryBorrow()) index = (index + 1) % kCarvers;
        ownCarver = index;
        carver_ = &carvers[index];
    }
    ~BorrowedCarver() { carver_->GiveBack(); }
    BorrowedCarver(const BorrowedCarver&) = delete;
    BorrowedCarver& operator=(const BorrowedCarver&) = delete;

    Carver* operator->() const { return carver_; }

private:
    Carver* carver_;
};

}  // namespace

void* AllocateNodeBlock(std::size_t size) {
    if (size > kLargestPooled) return ::operator new(size);
    return BorrowedCarver()->Take(size);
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
