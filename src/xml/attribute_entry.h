// Attribute entries as the node keeps them: the attribute's whole source
// text, normally name, "=", and the value in double quotes.
//
// Entries read from a response are kept and written exactly as read (posting
// looks for the status attribute in the formatted text). Entries made by
// SetAttribute escape the value as the writers escape text (", &, <, >), since
// the value goes out unchanged between double quotes and a bare quote would
// end it early; reading an entry's value decodes exactly those four
// references, so what was set reads back unchanged, also after writing and
// reading the node again. A value without those characters is stored, and
// read, as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr {

// The text before the first "=" (the whole entry when it has none).
std::string_view AttributeEntryName(std::string_view entry);

// The text after the first "=", trimmed, with one pair of enclosing double
// quotes removed; nothing is decoded. Empty when the entry has no "=".
std::string_view AttributeEntryValue(std::string_view entry);

// The value as an attribute's reader sees it: AttributeEntryValue with
// &quot;, &amp;, &lt; and &gt; decoded; other references stay as written.
std::string DecodedAttributeValue(std::string_view entry);

// name="value" with ", &, < and > in value escaped.
std::string MakeAttributeEntry(std::string_view name, std::string_view value);

// Index of the first entry whose name equals name without regard to ASCII
// case, or -1.
std::ptrdiff_t FindAttributeEntry(const std::vector<std::string>& entries, std::string_view name);

}  // namespace kvr
