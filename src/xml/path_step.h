// One step of a path, applied to the children of an element: "name" (the
// first child of that name), "name:n" (the n-th of that name), ":n" (the
// n-th child) and, for the lookups that take it, "name[@attr=value]". Steps
// are trimmed of blanks and names compared without regard to ASCII case.
#pragma once

#include <cstddef>
#include <string_view>

#include "xml/element_view.h"

namespace kvr {

inline constexpr std::size_t kNoChild = static_cast<std::size_t>(-1);

// The 0-based index of the child a name step selects, or kNoChild.
// EConvertError for a ":" not followed by a number, EListError for ":n"
// outside 1..ChildCount.
std::size_t FindChildByName(const ElementView& parent, std::string_view step);

// The same, with predicate steps too: the first child of that name whose
// attribute, or else whose child element, of that name has the value.
std::size_t FindChildByStep(const ElementView& parent, std::string_view step);

}  // namespace kvr
