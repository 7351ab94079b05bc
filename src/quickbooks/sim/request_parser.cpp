// Strict reading of a request message set; see request_parser.h.
#include "quickbooks/sim/request_parser.h"

#include <cstring>
#include <string>

#include "quickbooks/qb_error.h"
#include "quickbooks/sim/request_schema.h"
#include "support/codepage.h"
#include "support/trim.h"

namespace kvr::qbsim {

namespace {

// Every refusal while reading becomes the parse error code and ends the whole call.
[[noreturn]] void ParseError() { throw QBError(kQBErrParse); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Takes the next quoted literal of text ('...' or "..."), or fails.
std::string_view TakeQuoted(std::string_view& text) {
    text = Trim(text, IsSpace);
    if (text.empty() || (text[0] != '\'' && text[0] != '"')) ParseError();
    // The closing quote must match the opening one; for the input 'x' 'y' the literal is x, and
    // the text left begins at the second quote.
    const std::size_t end = text.find(text[0], 1);
    if (end == std::string_view::npos) ParseError();
    const std::string_view literal = text.substr(1, end - 1);
    text.remove_prefix(end + 1);
    return literal;
}

// Takes the word only when white space follows it: "QBXMLX" and a bare "QBXML" at the end both
// fail, and the text is then trimmed but otherwise not consumed.
bool TakeWord(std::string_view& text, std::string_view word) {
    text = Trim(text, IsSpace);
    if (text.substr(0, word.size()) != word || text.size() == word.size() || !IsSpace(text[word.size()]))
        return false;
    text.remove_prefix(word.size());
    return true;
}

// The version a document type line names: "QBXML PUBLIC '-//INTUIT//DTD
// QBXML QBD <version>//EN' '<system id>'".
std::string DoctypeVersion(std::string_view value) {
    if (!TakeWord(value, "QBXML") || !TakeWord(value, "PUBLIC")) ParseError();
    const std::string_view publicID = TakeQuoted(value);
    // The second literal, the system id, is required, but its content is ignored.
    TakeQuoted(value);
    if (!Trim(value, IsSpace).empty()) ParseError();
    constexpr std::string_view kPrefix = "-//INTUIT//DTD QBXML QBD ";
    constexpr std::string_view kSuffix = "//EN";
    // Requiring more length than prefix plus suffix leaves a version of at least one character
    // between them; "-//INTUIT//DTD QBXML QBD 13.0//EN" gives "13.0".
    if (publicID.size() <= kPrefix.size() + kSuffix.size() || publicID.substr(0, kPrefix.size()) != kPrefix ||
        publicID.substr(publicID.size() - kSuffix.size()) != kSuffix)
        ParseError();
    return std::string(publicID.substr(kPrefix.size(), publicID.size() - kPrefix.size() - kSuffix.size()));
}

// The version a processing instruction names: <?qbxml version="13.0"?>.
std::string InstructionVersion(std::string_view value) {
    // Accepts only a single version pseudo attribute, with white space allowed around "=": version
    // = '13.0' gives 13.0, and anything after the value fails.
    value = Trim(value, IsSpace);
    if (value.substr(0, 7) != "version") ParseError();
    value = Trim(value.substr(7), IsSpace);
    if (value.empty() || value[0] != '=') ParseError();
    value.remove_prefix(1);
    const std::string_view version = TakeQuoted(value);
    if (!Trim(value, IsSpace).empty()) ParseError();
    return std::string(version);
}

// The version must equal one of the edition's strings exactly, so "13.0" sent to a Canadian
// company or "CA13.0" sent to a US one raises the version error.
void CheckVersion(const std::string& version, Edition edition) {
    for (std::string_view supported : SupportedVersions(edition))
        if (version == supported) return;
    throw QBError(kQBErrVersion);
}

// Accepts the text only when converting it to UTF-16 and back gives the same bytes.
bool IsUtf8(std::string_view text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

// QBXMLMsgsRq must carry exactly one attribute, onError, with one of three values; any other
// attribute, a second one, or none is a parse error.
OnError ReadOnError(pugi::xml_node messages) {
    bool found = false;
    OnError mode = OnError::Stop;
    for (pugi::xml_attribute attribute : messages.attributes()) {
        if (std::strcmp(attribute.name(), "onError") != 0 || found) ParseError();
        found = true;
        const std::string_view value = attribute.value();
        if (value == "stopOnError") mode = OnError::Stop;
        else if (value == "continueOnError") mode = OnError::Continue;
        else if (value == "rollbackOnError") mode = OnError::Rollback;
        else ParseError();
    }
    if (!found) ParseError();
    return mode;
}

}  // namespace

// Any edition other than US gets the Canadian list.
std::span<const std::string_view> SupportedVersions(Edition edition) {
    static constexpr std::string_view kUS[] = {"9.0", "13.0"};
    static constexpr std::string_view kCA[] = {"CA9.0", "CA13.0"};
    if (edition == Edition::US) return kUS;
    return kCA;
}

std::unique_ptr<MessageSet> ParseMessageSet(std::string_view text, Edition edition) {
    // Encoding is checked before the XML is parsed, so bad bytes give the parse error before
    // anything else.
    if (!IsUtf8(text)) ParseError();
    auto set = std::make_unique<MessageSet>();
    // QuickBooks ignores the white space around a value: programs send their
    // requests indented, each value on a line of its own between its tags.
    const unsigned options = pugi::parse_default | pugi::parse_pi | pugi::parse_doctype | pugi::parse_declaration |
                             pugi::parse_trim_pcdata;
    if (!set->document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8)) ParseError();

    std::string version;
    bool versionSeen = false;
    pugi::xml_node root;
    // The XML declaration is passed over. One doctype or qbxml instruction gives the version and
    // must come before the single root element. Any other kind of node fails.
    for (pugi::xml_node node : set->document.children()) {
        switch (node.type()) {
            case pugi::node_declaration: break;
            case pugi::node_doctype:
            case pugi::node_pi: {
                if (node.type() == pugi::node_pi && std::strcmp(node.name(), "qbxml") != 0) ParseError();
                if (versionSeen || root) ParseError();
                version = node.type() == pugi::node_doctype ? DoctypeVersion(node.value()) : InstructionVersion(node.value());
                versionSeen = true;
                break;
            }
            case pugi::node_element:
                if (root) ParseError();
                root = node;
                break;
            default: ParseError();
        }
    }
    // The root must be QBXML without attributes. The version is checked only after this, so a
    // malformed envelope reports the parse error, not the version error.
    if (!versionSeen || !root || std::strcmp(root.name(), "QBXML") != 0 || root.first_attribute()) ParseError();
    CheckVersion(version, edition);

    pugi::xml_node messages;
    // The root must hold exactly one child element, QBXMLMsgsRq, and nothing else.
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element || messages || std::strcmp(child.name(), "QBXMLMsgsRq") != 0)
            ParseError();
        messages = child;
    }
    if (!messages) ParseError();
    set->onError = ReadOnError(messages);
    // Each request must be a known request element that passes its schema rule; the stored nodes
    // point into set->document and are usable only while the set lives.
    for (pugi::xml_node request : messages.children()) {
        if (request.type() != pugi::node_element) ParseError();
        const ElementRule* rule = FindRequestRule(request.name());
        if (!rule) ParseError();
        // true lets the request element carry its requestID attribute.
        ValidateElement(request, *rule, true);
        set->requests.push_back(request);
    }
    return set;
}

}  // namespace kvr::qbsim
