// Trimming text of blanks. What counts as a blank differs between readers
// (number and date texts, field lists, XML, request messages), so every
// caller names its blank set.
#pragma once

#include <string_view>

namespace kvr {

// The text without the leading and trailing characters for which isBlank
// holds.
template <typename IsBlank>
constexpr std::string_view Trim(std::string_view text, IsBlank isBlank) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The blank sets of general use; readers with rules of their own (XML,
// request messages) keep theirs beside them.
constexpr bool IsBlankChar(char c) { return c == ' '; }
constexpr bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace kvr
