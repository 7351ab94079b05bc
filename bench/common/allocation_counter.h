// Counts the bytes a benchmark program holds, for its memory figures: the
// global allocation functions are replaced by ones that keep the live total
// and its peak. Include it in exactly one file of a benchmark program, since
// it defines those functions. One thread; plain counters keep it cheap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kvr::bench {

inline std::size_t gLiveBytes = 0;
inline std::size_t gPeakBytes = 0;

// Each block carries its size in front of it, so that a free knows it.
inline void* CountedAlloc(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    gLiveBytes += size;
    if (gLiveBytes > gPeakBytes) gPeakBytes = gLiveBytes;
    return static_cast<char*>(p) + 16;
}

inline void CountedFree(void* p) noexcept {
    if (!p) return;
    void* base = static_cast<char*>(p) - 16;
    gLiveBytes -= *static_cast<std::size_t*>(base);
    std::free(base);
}

}  // namespace kvr::bench

void* operator new(std::size_t size) { return kvr::bench::CountedAlloc(size); }
void* operator new[](std::size_t size) { return kvr::bench::CountedAlloc(size); }
void operator delete(void* p) noexcept { kvr::bench::CountedFree(p); }
void operator delete[](void* p) noexcept { kvr::bench::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { kvr::bench::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { kvr::bench::CountedFree(p); }
