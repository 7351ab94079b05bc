// What the reader keeps of each element of a text, in the document's arena:
// its name, text, children and, apart because they are rare, its attribute
// entries and mixed content. The nodes of the tree are made from these only
// when one is asked for (see xml_node.h), so a response of a quarter million
// elements is read, written and walked without a node for every element.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvr {

class TxdataNode;

struct ReadElementExtras {
    // The structure, when the element holds text and children both; empty
    // otherwise.
    std::string_view structure;
    // The attribute entries, each as written.
    const std::string_view* attributes = nullptr;
    std::size_t attributeCount = 0;
};

struct ReadElement {
    std::string_view name;
    // The text pieces joined.
    std::string_view value;
    ReadElement* const* children = nullptr;
    std::size_t count = 0;
    // The node made of this element, once one was asked for.
    TxdataNode* node = nullptr;
    const ReadElementExtras* extras = nullptr;

    // The text with a U+0000 marker where each child stands: the text alone
    // for an element without children, the markers alone for one without
    // text, and the extras' structure for the rest.
    std::string_view Structure() const {
        if (extras != nullptr && !extras->structure.empty()) return extras->structure;
        return count == 0 ? value : std::string_view(kMarkers, count);
    }

    // Asks the memory for the child at index, when there is one: records are
    // read one after the other, but each through its parent's child list,
    // which the processor's own look-ahead does not follow.
    void PrefetchChild([[maybe_unused]] std::size_t index) const {
#if defined(__GNUC__) || defined(__clang__)
        if (index < count) __builtin_prefetch(children[index]);
#endif
    }

    // More markers than this are kept in the extras.
    static constexpr std::size_t kMostMarkers = 256;
    static constexpr char kMarkers[kMostMarkers] = {};
};

}  // namespace kvr
