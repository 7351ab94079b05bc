// The element names of one document, each kept once in its arena: a
// response repeats a few dozen names hundreds of thousands of times, and
// nodes that share a name then share its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // From the length and the first, second and last bytes, multiplied so
    // that the top bits depend on all of them.
    static std::size_t Signature(std::string_view name) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])); };
        const std::uint32_t key = static_cast<std::uint32_t>(name.size()) ^ byte(0) << 8 ^
                                  byte(name.size() > 1 ? 1 : 0) << 16 ^ byte(name.size() - 1) << 24;
        return (key * 0x9E3779B1u) >> (32 - kRecentBits);
    }
    static constexpr int kRecentBits = 9;

    DocumentArena& arena_;
    // The last name seen with each short signature (length, first and last
    // byte): the names of a response come in the same few orders, so most
    // are found here without hashing them.
    std::string_view recent_[std::size_t{1} << kRecentBits];
    // Open addressing over a power-of-two number of slots, at most half
    // full; an empty view marks a free slot (the empty name is not kept).
    std::vector<std::string_view> slots_;
    std::size_t count_ = 0;

    std::string_view Find(std::string_view name);
    void Grow();
};

}  // namespace kvr
