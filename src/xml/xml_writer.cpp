/*
 * Turns a node tree back into XML text and routes the node's XML methods to the reader and
 * writers. The compact writer avoids recursion by keeping one StructureCursor per open element on
 * a stack. Each Advance hands text runs to the callback, escaped but with the apostrophe kept, and
 * returns the next child, or nothing once the element is done. A child that is not empty is
 * pushed, and its end tag is written when its cursor runs out. SetXML reads through ReadXml, and
 * the FormatXml overloads do nothing when given a null list.
 */
#include "xml/xml_writer.h"

#include "xml/structure_cursor.h"
#include "xml/xml_reader.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

void AppendStartTag(std::string& out, const ElementView& element) {
    out.push_back('<');
    out.append(element.Name());
    for (std::size_t i = 0; i < element.AttributeCount(); ++i) out.append(" ").append(element.Attribute(i));
    out.append(IsEmptyElement(element) ? "/>" : ">");
}

}  // namespace

std::string WriteCompactXml(const TxdataNode& node, bool withOwnTags) {
    std::string out;
    const ElementView top(node);
    if (withOwnTags) {
        AppendStartTag(out, top);
        if (IsEmptyElement(top)) return out;
    }
    std::vector<StructureCursor> open;
    open.push_back({top});
    while (!open.empty()) {
        StructureCursor& cursor = open.back();
        if (const auto child = cursor.Advance([&](std::string_view run) { AppendXmlEscaped(out, run, false); })) {
            AppendStartTag(out, *child);
            if (!IsEmptyElement(*child)) open.push_back({*child});
            continue;
        }
        // The outermost end tag is written only when its start tag was, so XmlValue yields the
        // content alone.
        if (open.size() > 1 || withOwnTags) out.append("</").append(cursor.element.Name()).append(">");
        open.pop_back();
    }
    return out;
}

std::vector<std::string> WriteIndentedXml(const TxdataNode& node) {
    std::vector<std::string> lines;
    WriteIndentedXml(node, lines);
    return lines;
}

std::string TxdataNode::XML() const { return WriteCompactXml(*this, true); }

std::string TxdataNode::XmlValue() const { return WriteCompactXml(*this, false); }

void TxdataNode::SetXML(std::string_view AXml) { ReadXml(*this, AXml); }

void TxdataNode::FormatXml(std::vector<std::string>* S) const {
    if (S != nullptr) WriteIndentedXml(*this, *S);
}

void TxdataNode::FormatXml(XmlLines* S) const {
    if (S != nullptr) WriteIndentedXml(*this, *S);
}

std::vector<std::string> TxdataNode::FormatXml() const { return WriteIndentedXml(*this); }

}  // namespace kvr
