// Character rules shared by the XML reader, writers and lookups: what counts
// as a blank, trimming, names compared without regard to ASCII case, and the
// escapes the writers make.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/trim.h"

namespace kvr {

// Every byte at or below the space character, control characters included.
// Bytes of 0x80 and above are letters of the code page, never blanks.
constexpr bool IsXmlBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal bytes, without a library call for the short pieces names and most
// texts are. a and b must both hold n bytes, n at least sizeof(Word) for
// SameEnds: the first and the last Word of each, overlapping when n is
// shorter than two, cover all n.
template <class Word>
bool SameEnds(const char* a, const char* b, std::size_t n) {
    Word a1, b1, a2, b2;
    std::memcpy(&a1, a, sizeof(Word));
    std::memcpy(&b1, b, sizeof(Word));
    std::memcpy(&a2, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b2, b + n - sizeof(Word), sizeof(Word));
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return SameEnds<std::uint64_t>(a, b, n);
    if (n >= 4) return SameEnds<std::uint32_t>(a, b, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The text without one pair of enclosing double quotes, when it has them.
std::string_view WithoutEnclosingQuotes(std::string_view text);

// Equal when the texts differ at most in the case of the letters A to Z.
// Inline because lookups call it once per child they pass; names mostly
// differ in length or match exactly.
bool SameXmlNameIgnoringCase(std::string_view a, std::string_view b);
inline bool SameXmlName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (SameBytes(a.data(), b.data(), a.size()) || SameXmlNameIgnoringCase(a, b));
}

// The reference the writers put for c, or nothing when c stays as it is.
constexpr std::string_view XmlEscapeOf(char c, bool escapeApostrophe) {
    // Every escaped character sorts at or below ">"; letters pass at once.
    if (static_cast<unsigned char>(c) > '>') return {};
    switch (c) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '\'': return escapeApostrophe ? "&apos;" : std::string_view();
        default: return {};
    }
}

// Appends text to out (anything with append(std::string_view)) with ", &, <
// and > written as &quot;, &amp;, &lt; and &gt;, and the apostrophe as
// &apos; when escapeApostrophe.
template <class Out>
void AppendXmlEscaped(Out& out, std::string_view text, bool escapeApostrophe) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view entity = XmlEscapeOf(text[i], escapeApostrophe);
        if (entity.empty()) continue;
        out.append(text.substr(runStart, i - runStart));
        out.append(entity);
        runStart = i + 1;
    }
    out.append(text.substr(runStart));
}

// True iff the text holds a byte above the space character.
bool HasVisibleChar(std::string_view text);

// The conversion error of a text that is not a whole number:
// "'12x' is not a valid integer value".
[[noreturn]] void RaiseNotAnInteger(std::string_view text);

}  // namespace kvr
