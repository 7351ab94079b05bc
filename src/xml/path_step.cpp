/*
 * Resolves one path step to the index of a child. A plain or numbered name is scanned by
 * FindChildByName. A bracketed step is split once into a Predicate and tested against each child
 * in order. Either lookup returns the first hit or kNoChild. Only a malformed number, or a
 * positional index out of range, throws instead.
 */
#include "xml/path_step.h"

#include <cstdint>

#include "support/numtext.h"
#include "xml/xml_errors.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

std::int32_t ReadStepNumber(std::string_view text) {
    std::int32_t n = 0;
    // Blanks around the number are allowed, so "item: 2 " reads as 2.
    if (!TryParseInt32(Trim(text, IsXmlBlank), n)) RaiseNotAnInteger(text);
    return n;
}

// name[attribute=value], taken apart as the lookups read it.
struct Predicate {
    std::string_view name;
    std::string_view attribute;
    std::string_view value;

    explicit Predicate(std::string_view step) {
        const std::size_t bracket = step.find('[');
        name = Trim(step.substr(0, bracket), IsXmlBlank);
        // Everything after the bracket is the condition, with an optional closing bracket dropped.
        std::string_view rest = Trim(step.substr(bracket + 1), IsXmlBlank);
        if (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
        rest = Trim(rest, IsXmlBlank);
        const std::size_t equals = rest.find('=');
        attribute = Trim(rest.substr(0, equals), IsXmlBlank);
        if (!attribute.empty() && attribute.front() == '@') attribute.remove_prefix(1);
        // A step without "=" leaves the value empty.
        value = equals == std::string_view::npos ? std::string_view() : WithoutEnclosingQuotes(Trim(rest.substr(equals + 1), IsXmlBlank));
    }

    // An absent attribute reads as empty, so an empty value also matches
    // children without the attribute.
    bool Matches(const ElementView& child) const {
        if (!SameXmlName(child.Name(), name)) return false;
        if (child.AttributeValue(attribute) == value) return true;
        // The attribute name is looked up as a child step, so the value may also come from a child
        // element's trimmed text.
        const std::size_t field = FindChildByName(child, attribute);
        return field != kNoChild && Trim(child.Child(field).Value(), IsXmlBlank) == value;
    }
};

}  // namespace

std::size_t FindChildByName(const ElementView& parent, std::string_view step) {
    step = Trim(step, IsXmlBlank);
    const std::size_t colon = step.find(':');
    const std::size_t count = parent.ChildCount();
    if (colon == std::string_view::npos) {
        for (std::size_t i = 0; i < count; ++i) {
            // Fetching children a few places ahead hides memory latency during the linear scan.
            parent.PrefetchChild(i + kLookAhead);
            if (SameXmlName(parent.Child(i).Name(), step)) return i;
        }
        return kNoChild;
    }
    const std::string_view name = step.substr(0, colon);
    const std::int32_t n = ReadStepNumber(step.substr(colon + 1));
    if (name.empty()) {
        // With three children, ":0" reports index -1 and ":5" reports index 4. Widening to 64 bits
        // keeps n - 1 from overflowing at the smallest int32.
        if (n < 1 || static_cast<std::size_t>(n) > count) throw EListError(static_cast<std::int64_t>(n) - 1);
        return static_cast<std::size_t>(n) - 1;
    }
    std::int32_t seen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The counter rises only on matching names, so "item:2" finds the second "item" child. An
        // n below 1 never matches and gives kNoChild.
        if (SameXmlName(parent.Child(i).Name(), name) && ++seen == n) return i;
    }
    return kNoChild;
}

std::size_t FindChildByStep(const ElementView& parent, std::string_view step) {
    // Steps without a bracket keep the cheaper name lookup.
    if (step.find('[') == std::string_view::npos) return FindChildByName(parent, step);
    const Predicate predicate(step);
    for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
        if (predicate.Matches(parent.Child(i))) return i;
    }
    return kNoChild;
}

}  // namespace kvr
