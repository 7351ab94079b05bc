// Values of QuickBooks' responses as the program stores them: the XML reader
// hands texts on as they stand in the document, with QuickBooks' escapes
// ("Smith &amp; Jones"); the imports store the characters they stand for.
#pragma once

#include <string>
#include <string_view>

#include "xml/xml_node.h"

namespace kvr {

// The text with the five named references (&amp; &lt; &gt; &quot; &apos;)
// and the numeric ones (&#233; &#xE9;) replaced by their characters; a
// character Windows-1252 lacks becomes "?". Anything else that starts with
// "&" (an unknown name, a reference without its ";", a number out of the
// Unicode range) stays as it stands.
std::string DecodeXmlReferences(std::string_view text);

// ValueByPath of the record, decoded.
std::string ResponseValue(const TxdataNode& record, std::string_view path);

}  // namespace kvr
