// The qbXML request envelope.
#include "quickbooks/exchange/qb_envelope.h"

#include "support/codepage.h"

namespace kvr {

namespace {

// The older document type form of the version line: QuickBooks still takes
// it, and the Canadian edition is told apart by the "CA" of its version.
constexpr std::string_view kUSPublicID = "-//INTUIT//DTD QBXML QBD 9.0//EN";
constexpr std::string_view kCAPublicID = "-//INTUIT//DTD QBXML QBD CA9.0//EN";
constexpr std::string_view kSystemID = "http://developer.intuit.com";

}  // namespace

bool IsUSEdition(std::string_view qbEdition) { return qbEdition == "0"; }

// The two editions' document type lines differ only in the public identifier; both name the same
// system identifier, and each identifier is quoted in single quotes.
std::string QBXMLDoctype(bool usEdition) {
    return "<!DOCTYPE QBXML PUBLIC '" + std::string(usEdition ? kUSPublicID : kCAPublicID) + "' '" +
           std::string(kSystemID) + "'>";
}

std::string SentQBXMLVersion(bool usEdition, std::string_view qbxmlVersion) {
    // A configured version is sent as it stands. An empty one falls back to the edition's own
    // version, which is the version the document type line names in that case, so the version
    // reported matches the line sent.
    if (!qbxmlVersion.empty()) return std::string(qbxmlVersion);
    return usEdition ? "9.0" : "CA9.0";
}

std::string QBXMLVersionInstruction(std::string_view qbxmlVersion) {
    return "<?qbxml version=\"" + std::string(qbxmlVersion) + "\"?>";
}

std::string QBXMLVersionLine(bool usEdition, std::string_view qbxmlVersion) {
    return qbxmlVersion.empty() ? QBXMLDoctype(usEdition) : QBXMLVersionInstruction(qbxmlVersion);
}

void AddQBXMLHeader(XmlLines& lines, bool usEdition, std::string_view qbxmlVersion) {
    // Both lines are inserted at position 0, so the one inserted last comes first. The version
    // line goes in first and the declaration is then put in front of it; swapping the two calls
    // would put the version line ahead of the XML declaration.
    lines.insert(0, QBXMLVersionLine(usEdition, qbxmlVersion));
    lines.insert(0, kQBXMLDeclaration);
}

std::string WithCharacterReferences(std::string_view text) {
    // Text that is already all ASCII is returned unchanged, with no per-byte work.
    if (IsAscii(text)) return std::string(text);
    std::string ascii;
    // Each byte of 0x80 or above grows to a reference of several characters, so the extra eighth
    // reserved is only a guess for text with few such bytes.
    ascii.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            ascii += c;
            continue;
        }
        // Each high byte is converted on its own, one byte to one UTF-16 unit, and the unit's
        // number is written in decimal. For example, a byte the code page maps to U+00E9 becomes
        // "&#233;". A byte that converts to nothing is written as 65533 (U+FFFD).
        const std::u16string unit = AnsiToUtf16(std::string_view(&c, 1));
        ascii += "&#" + std::to_string(unit.empty() ? 0xFFFD : static_cast<unsigned>(unit.front())) + ";";
    }
    return ascii;
}

std::unique_ptr<TxdataNode> NewQBXMLMessageSet(std::string_view onError) {
    auto messageSet = std::make_unique<TxdataNode>("QBXMLMsgsRq");
    messageSet->SetValue("onError", onError, true);
    return messageSet;
}

std::unique_ptr<TxdataNode> WrapQBXMLRequest(std::unique_ptr<TxdataNode> messageSet) {
    auto root = std::make_unique<TxdataNode>("QBXML");
    root->AddChild(std::move(messageSet));
    return root;
}

std::unique_ptr<TxdataNode> BuildListQueryRequest(std::string_view requestName) {
    auto messageSet = NewQBXMLMessageSet("stopOnError");
    const std::string request(requestName);
    // The request element is created empty first. The requestID attribute and the MaxReturned
    // child are then set by path beneath it.
    messageSet->SetValue(request, "", false);
    messageSet->SetValue(request + "/requestID", "1", true);
    messageSet->SetValue(request + "/MaxReturned", "9999", false);
    return WrapQBXMLRequest(std::move(messageSet));
}

}  // namespace kvr
