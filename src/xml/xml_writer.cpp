#include "xml/xml_writer.h"

#include <cstring>

#include "xml/xml_reader.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

// The text between two markers (or the ends) of a node's structure.
std::string_view NextRun(const std::string& structure, std::size_t from) {
    const void* marker = std::memchr(structure.data() + from, '\0', structure.size() - from);
    const std::size_t end = marker == nullptr ? structure.size()
                                              : static_cast<std::size_t>(static_cast<const char*>(marker) - structure.data());
    return std::string_view(structure).substr(from, end - from);
}

bool IsEmptyElement(const TxdataNode& node) { return node.Value().empty() && node.Count() == 0; }

void AppendStartTag(std::string& out, const TxdataNode& node) {
    out.push_back('<');
    out.append(node.Name());
    for (const std::string& entry : node.Attrib) out.append(" ").append(entry);
    out.append(IsEmptyElement(node) ? "/>" : ">");
}

// Walking position in one open element. A marker beyond the last child (a
// U+0000 that came in as text) stands for nothing and is skipped.
struct Cursor {
    const TxdataNode* node;
    std::size_t at = 0;
    int nextChild = 1;

    // Hands each text run to write, up to the next marker that has a child;
    // returns that child, or null at the end of the structure.
    template <class WriteRun>
    const TxdataNode* Advance(WriteRun&& write) {
        const std::string& structure = node->Structure();
        while (at < structure.size()) {
            const std::string_view run = NextRun(structure, at);
            if (!run.empty()) write(run);
            at += run.size();
            if (at < structure.size()) {
                ++at;
                if (nextChild <= node->Count()) return node->ChildAt(nextChild++);
            }
        }
        return nullptr;
    }
};

}  // namespace

std::string WriteCompactXml(const TxdataNode& node, bool withOwnTags) {
    std::string out;
    if (withOwnTags) {
        AppendStartTag(out, node);
        if (IsEmptyElement(node)) return out;
    }
    std::vector<Cursor> open;
    open.push_back({&node});
    while (!open.empty()) {
        Cursor& cursor = open.back();
        if (const TxdataNode* child = cursor.Advance([&](std::string_view run) { AppendXmlEscaped(out, run, false); })) {
            AppendStartTag(out, *child);
            if (!IsEmptyElement(*child)) open.push_back({child});
            continue;
        }
        if (open.size() > 1 || withOwnTags) out.append("</").append(cursor.node->Name()).append(">");
        open.pop_back();
    }
    return out;
}

namespace {

// The indented lines as they are written, each put together in one scratch
// buffer that is handed on whole.
class IndentedText {
public:
    explicit IndentedText(const IndentedLineSink& emit) : emit_(emit) {}

    void StartTagLine(const TxdataNode& element, std::size_t indent) {
        line_.assign(indent, ' ');
        AppendStartTag(line_, element);
        emit_(line_);
    }

    void EndTagLine(const TxdataNode& element, std::size_t indent) {
        line_.assign(indent, ' ');
        line_.append("</").append(element.Name()).push_back('>');
        emit_(line_);
    }

    // Text runs of one element up to its next child (or its end) make one
    // line; no other line is written until CloseTextLine.
    void AddTextRun(std::string_view run, std::size_t indent) {
        if (!textOpen_) {
            line_.assign(indent, ' ');
            textOpen_ = true;
        }
        AppendXmlEscaped(line_, run, true);
        textVisible_ = textVisible_ || HasVisibleChar(run);
    }

    // A text line of blanks only is dropped.
    void CloseTextLine() {
        if (!textOpen_) return;
        if (textVisible_) emit_(line_);
        textOpen_ = false;
        textVisible_ = false;
    }

private:
    const IndentedLineSink& emit_;
    std::string line_;
    bool textOpen_ = false;
    bool textVisible_ = false;
};

}  // namespace

void WriteIndentedXml(const TxdataNode& node, const IndentedLineSink& emit) {
    struct Level {
        Cursor cursor;
        std::size_t indent;
    };
    IndentedText out(emit);
    out.StartTagLine(node, 0);
    if (IsEmptyElement(node)) return;
    std::vector<Level> open;
    open.push_back({Cursor{&node}, 0});
    while (!open.empty()) {
        Level& level = open.back();
        const std::size_t textIndent = level.indent + 2;
        const TxdataNode* child = level.cursor.Advance([&](std::string_view run) { out.AddTextRun(run, textIndent); });
        out.CloseTextLine();
        if (child != nullptr) {
            out.StartTagLine(*child, textIndent);
            if (!IsEmptyElement(*child)) open.push_back({Cursor{child}, textIndent});
            continue;
        }
        out.EndTagLine(*level.cursor.node, level.indent);
        open.pop_back();
    }
}

// Strings already in the list are written over, keeping their memory, so
// formatting into the same list again needs little new memory.
void WriteIndentedXml(const TxdataNode& node, std::vector<std::string>& lines) {
    std::size_t count = 0;
    WriteIndentedXml(node, [&](std::string_view line) {
        if (count < lines.size()) {
            lines[count].assign(line);
        } else {
            lines.emplace_back(line);
        }
        ++count;
    });
    lines.resize(count);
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

std::vector<std::string> TxdataNode::FormatXml() const { return WriteIndentedXml(*this); }

}  // namespace kvr
