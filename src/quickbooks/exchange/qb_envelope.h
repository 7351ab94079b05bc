// The qbXML request envelope: the request tree every query and posting is
// built in, and the two header lines put in front of its text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_lines.h"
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

// The processing instruction naming a qbXML version: <?qbxml version="13.0"?>.
std::string QBXMLVersionInstruction(std::string_view qbxmlVersion);

// The line after the XML declaration: the edition's document type line, or,
// where a version is configured ("SPECIAL", "QBXMLVersion", for a QuickBooks
// that refuses the document type), the instruction naming that version.
std::string QBXMLVersionLine(bool usEdition, std::string_view qbxmlVersion);

// The qbXML version the version line names: the configured one, else the
// edition's ("9.0", "CA9.0").
std::string SentQBXMLVersion(bool usEdition, std::string_view qbxmlVersion);

// Puts the XML declaration and the version line in front of lines.
void AddQBXMLHeader(XmlLines& lines, bool usEdition, std::string_view qbxmlVersion = {});

// The request text as QuickBooks is sent it: every character beyond ASCII
// (Windows-1252) written as a numeric character reference ("&#233;"), since
// some QuickBooks versions refuse raw ones as malformed XML. The text is
// then ASCII.
std::string WithCharacterReferences(std::string_view text);

// An empty message set "QBXMLMsgsRq" with its "onError" attribute, to be
// filled by path and then given to WrapQBXMLRequest.
std::unique_ptr<TxdataNode> NewQBXMLMessageSet(std::string_view onError);

// The root "QBXML" holding the filled message set.
std::unique_ptr<TxdataNode> WrapQBXMLRequest(std::unique_ptr<TxdataNode> messageSet);

// A list query stopping on error: requestName with requestID "1" and a
// MaxReturned of 9999, the program's only filter.
std::unique_ptr<TxdataNode> BuildListQueryRequest(std::string_view requestName);

}  // namespace kvr
