// The memory behind a tree read from text: the names, texts and child lists
// of its nodes, carved one after the other out of a few large chunks instead
// of one allocation each. It belongs to the node the text was read into and
// goes with it; nodes taken out of the tree copy what they use first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace kvr {

class DocumentArena {
public:
    DocumentArena() = default;
    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;

    // A copy of text in the arena.
    std::string_view Keep(std::string_view text) {
        if (text.empty()) return {};
        char* copy = Allocate<char>(text.size());
        std::memcpy(copy, text.data(), text.size());
        return {copy, text.size()};
    }
    // count bytes of U+0000 in the arena.
    std::string_view Zeros(std::size_t count);
    // Room for count objects of type T (trivial ones only), in the arena.
    template <class T>
    T* Allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        // Most pieces fit where carving goes on; the rest is out of line.
        const std::size_t pad = (alignof(T) - reinterpret_cast<std::uintptr_t>(next_) % alignof(T)) % alignof(T);
        if (static_cast<std::size_t>(end_ - next_) >= pad + bytes && next_ != nullptr) {
            char* piece = next_ + pad;
            next_ = piece + bytes;
            return reinterpret_cast<T*>(piece);
        }
        return static_cast<T*>(Take(bytes, alignof(T)));
    }

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextChunk_ = kFirstChunk;

    // The arena starts small, for the many short responses, and grows with
    // the document to a few chunks per megabyte.
    static constexpr std::size_t kFirstChunk = 16 * 1024;
    static constexpr std::size_t kLargestChunk = 1024 * 1024;

    void* Take(std::size_t bytes, std::size_t alignment);
    char* NewChunk(std::size_t size);
};

}  // namespace kvr
