// The walk both writers make through an element's structure: its text runs
// and, at each marker, the child that marker stands for.
#pragma once

#include <cstring>
#include <optional>
#include <string_view>

#include "xml/element_view.h"

namespace kvr {

// Walking position in one open element. A marker beyond the last child (a
// U+0000 that came in as text) stands for nothing and is skipped.
struct StructureCursor {
    ElementView element;
    std::size_t at = 0;
    std::size_t nextChild = 0;

    // Hands each text run to write, up to the next marker that has a child;
    // returns that child, or nothing at the end of the structure.
    template <class WriteRun>
    std::optional<ElementView> Advance(WriteRun&& write) {
        const std::string_view structure = element.Structure();
        while (at < structure.size()) {
            const std::string_view run = NextRun(structure, at);
            if (!run.empty()) write(run);
            at += run.size();
            if (at < structure.size()) {
                ++at;
                if (nextChild < element.ChildCount()) return element.Child(nextChild++);
            }
        }
        return std::nullopt;
    }

private:
    // The text from from up to the next marker (or the end). Elements with
    // children mostly hold markers alone, so the first byte is looked at
    // before searching.
    static std::string_view NextRun(std::string_view structure, std::size_t from) {
        if (structure[from] == '\0') return {};
        const void* marker = std::memchr(structure.data() + from, '\0', structure.size() - from);
        const std::size_t end = marker == nullptr ? structure.size()
                                                  : static_cast<std::size_t>(static_cast<const char*>(marker) - structure.data());
        return structure.substr(from, end - from);
    }
};

}  // namespace kvr
