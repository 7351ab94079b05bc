// The element names of one document, each kept once in its arena: a
// response repeats a few dozen names hundreds of thousands of times, and
// nodes that share a name then share its bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "xml/document_arena.h"
#include "xml/xml_text.h"

namespace kvr {

class NameTable {
public:
    explicit NameTable(DocumentArena& arena) : arena_(arena) {}

    // The arena's copy of name; the same copy for every equal name.
    std::string_view Intern(std::string_view name) {
        if (name.empty()) return {};
        std::string_view& recent = recent_[Signature(name)];
        if (recent.size() == name.size() && SameBytes(recent.data(), name.data(), name.size())) return recent;
        recent = Find(name);
        return recent;
    }

private:
    static std::size_t Signature(std::string_view name) {
        return (name.size() * 7 + static_cast<unsigned char>(name.front()) * 3 + static_cast<unsigned char>(name.back())) & 255;
    }

    DocumentArena& arena_;
    // The last name seen with each short signature (length, first and last
    // byte): the names of a response come in the same few orders, so most
    // are found here without hashing them.
    std::string_view recent_[256];
    // Open addressing over a power-of-two number of slots, at most half
    // full; an empty view marks a free slot (the empty name is not kept).
    std::vector<std::string_view> slots_;
    std::size_t count_ = 0;

    std::string_view Find(std::string_view name);
    void Grow();
};

}  // namespace kvr
