/*
 * Hands out aligned pieces from the current chunk. Take serves pieces that do not fit: an
 * oversized one gets a chunk of its own, and any other starts a new, larger chunk that carving
 * continues in.
 */
#include "xml/document_arena.h"

#include <algorithm>
#include <cstring>

namespace kvr {

namespace {

std::size_t PaddingBefore(const char* at, std::size_t alignment) {
    const auto misalignment = reinterpret_cast<std::uintptr_t>(at) % alignment;
    // Example: an address ending in 13 with alignment 8 leaves 5 over, so 3 bytes of padding.
    return misalignment == 0 ? 0 : alignment - misalignment;
}

}  // namespace

std::string_view DocumentArena::Zeros(std::size_t count) {
    char* zeros = Allocate<char>(count);
    std::memset(zeros, 0, count);
    return {zeros, count};
}

void* DocumentArena::Take(std::size_t bytes, std::size_t alignment) {
    if (next_ != nullptr) {
        const std::size_t pad = PaddingBefore(next_, alignment);
        if (static_cast<std::size_t>(end_ - next_) >= pad + bytes) {
            char* piece = next_ + pad;
            next_ = piece + bytes;
            return piece;
        }
    }
    // Over half the largest chunk, that is 512 KiB, a piece would waste most of a new chunk; next_
    // and end_ stay untouched.
    if (bytes > kLargestChunk / 2) {
        // A large piece gets a chunk of its own; carving goes on in the
        // chunk it did not fit.
        char* start = NewChunk(bytes + alignment);
        return start + PaddingBefore(start, alignment);
    }
    // Adding alignment leaves room for the padding. Chunks go 16 KiB, 32 KiB and so on up to 1
    // MiB.
    const std::size_t size = std::max(nextChunk_, bytes + alignment);
    char* start = NewChunk(size);
    nextChunk_ = std::min(nextChunk_ * 2, kLargestChunk);
    char* piece = start + PaddingBefore(start, alignment);
    next_ = piece + bytes;
    end_ = start + size;
    return piece;
}

char* DocumentArena::NewChunk(std::size_t size) {
    // The chunk's bytes are left uninitialized, which is why Zeros clears its piece itself.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    return chunks_.back().get();
}

}  // namespace kvr
