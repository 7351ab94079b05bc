// Looking at text eight bytes at a time: which bytes of a word are zero,
// below a bound or equal to a character, and the first byte of a text that
// one of these marks. The reader's scans and the writer's checks for bytes
// to escape use them; on a big-endian machine the scans go byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kvr {

// Eight bytes at a time: each of these has the top bit set in the bytes
// that are zero, below n, or equal to c. A bit can be set wrongly only above
// a byte rightly marked, so the lowest one marked is always right.
constexpr std::uint64_t EachByte(unsigned char b) { return 0x0101010101010101u * b; }
constexpr std::uint64_t kTopBits = EachByte(0x80);
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char n) { return (word - EachByte(n)) & ~word & kTopBits; }
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
    return BytesBelow(word ^ EachByte(static_cast<unsigned char>(c)), 1);
}
constexpr bool kWordScan = std::endian::native == std::endian::little;

// The first byte at or after at for which Marked(word) marks or IsIt(byte)
// holds, or the end of text. Marked may mark more bytes than IsIt takes;
// the scan may then stop at one of those.
template <class Marked, class IsIt>
std::size_t Scan(std::string_view text, std::size_t at, Marked marked, IsIt isIt) {
    if constexpr (kWordScan) {
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (const std::uint64_t hits = marked(word)) return at + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        }
    }
    while (at < text.size() && !isIt(text[at])) ++at;
    return at;
}

}  // namespace kvr
