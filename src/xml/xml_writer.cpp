#include "xml/xml_writer.h"

#include "xml/structure_cursor.h"
#include "xml/xml_reader.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

void AppendStartTag(std::string& out, const TxdataNode& node) {
    out.push_back('<');
    out.append(node.NameView());
    for (const std::string& entry : node.Attrib) out.append(" ").append(entry);
    out.append(IsEmptyElement(node) ? "/>" : ">");
}

}  // namespace

std::string WriteCompactXml(const TxdataNode& node, bool withOwnTags) {
    std::string out;
    if (withOwnTags) {
        AppendStartTag(out, node);
        if (IsEmptyElement(node)) return out;
    }
    std::vector<StructureCursor> open;
    open.push_back({&node});
    while (!open.empty()) {
        StructureCursor& cursor = open.back();
        if (const TxdataNode* child = cursor.Advance([&](std::string_view run) { AppendXmlEscaped(out, run, false); })) {
            AppendStartTag(out, *child);
            if (!IsEmptyElement(*child)) open.push_back({child});
            continue;
        }
        if (open.size() > 1 || withOwnTags) out.append("</").append(cursor.node->NameView()).append(">");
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
