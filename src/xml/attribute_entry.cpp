/*
 * Splits attribute entries into name and value, decodes the references that entries made here
 * contain, builds new entries and finds one by name. An entry made by MakeAttributeEntry and read
 * back through DecodedAttributeValue yields the value that was set.
 */
#include "xml/attribute_entry.h"

#include "xml/xml_text.h"

namespace kvr {

namespace {

// The references MakeAttributeEntry writes, with the character each stands for.
struct Reference {
    std::string_view text;
    char character;
};
constexpr Reference kReferences[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};

}  // namespace

std::string_view AttributeEntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::string_view AttributeEntryValue(std::string_view entry) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return {};
    return WithoutEnclosingQuotes(Trim(entry.substr(equals + 1), IsXmlBlank));
}

std::string DecodedAttributeValue(std::string_view entry) {
    const std::string_view value = AttributeEntryValue(entry);
    std::string decoded;
    decoded.reserve(value.size());
    std::size_t at = 0;
    // Each pass copies the text before the next '&' and then the '&' itself. If a known reference
    // starts there, the '&' is replaced by its character and the whole reference is skipped.
    // Otherwise only the '&' is passed, so an unknown reference stays as written. Decoding happens
    // once: "a&amp;lt;" becomes "a&lt;", because scanning resumes after "&amp;".
    while (at < value.size()) {
        const std::size_t amp = value.find('&', at);
        if (amp == std::string_view::npos) break;
        decoded.append(value.substr(at, amp - at));
        at = amp + 1;
        decoded.push_back('&');
        for (const Reference& reference : kReferences) {
            if (value.substr(amp, reference.text.size()) == reference.text) {
                decoded.back() = reference.character;
                at = amp + reference.text.size();
                break;
            }
        }
    }
    // Appends what follows the last '&', or the whole value when it has none.
    decoded.append(value.substr(at));
    return decoded;
}

std::string MakeAttributeEntry(std::string_view name, std::string_view value) {
    std::string entry;
    // The 3 is for '=' and the two quotes; escaping can still make the entry longer.
    entry.reserve(name.size() + value.size() + 3);
    entry.append(name).append("=\"");
    AppendXmlEscaped(entry, value, false);
    entry.push_back('"');
    return entry;
}

std::ptrdiff_t FindAttributeEntry(const std::vector<std::string>& entries, std::string_view name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first match wins, so a repeated name finds its earliest entry.
        if (SameXmlName(AttributeEntryName(entries[i]), name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

}  // namespace kvr
