// The qbXML request envelope: the request tree every query and posting is
// built in, and the two header lines put in front of its text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_node.h"

namespace kvr {

// The name the program presents to QuickBooks on every connection.
inline constexpr std::string_view kQBAppName = "Korvex Payroll Interface";

inline constexpr std::string_view kQBXMLDeclaration = "<?xml version=\"1.0\" ?>";

// True iff the configured "QBEdition" text is exactly "0" (the US edition);
// any other text, empty included, selects the Canadian edition.
bool IsUSEdition(std::string_view qbEdition);

// The document type line naming the qbXML version of the edition.
std::string QBXMLDoctype(bool usEdition);

// Puts the XML declaration and the document type line in front of lines.
void AddQBXMLHeader(std::vector<std::string>& lines, bool usEdition);

// An empty message set "QBXMLMsgsRq" with its "onError" attribute, to be
// filled by path and then given to WrapQBXMLRequest.
std::unique_ptr<TxdataNode> NewQBXMLMessageSet(std::string_view onError);

// The root "QBXML" holding the filled message set.
std::unique_ptr<TxdataNode> WrapQBXMLRequest(std::unique_ptr<TxdataNode> messageSet);

// A list query stopping on error: requestName with requestID "1" and a
// MaxReturned of 9999, the program's only filter.
std::unique_ptr<TxdataNode> BuildListQueryRequest(std::string_view requestName);

}  // namespace kvr
