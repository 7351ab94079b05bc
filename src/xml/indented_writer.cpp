// The indented form: one line per start tag, text run and end tag, two
// blanks of indent per level. A response becomes hundreds of thousands of
// lines, so each line is put together in place at the end of a line list,
// with room made once per piece instead of once per byte.
#include <cstdint>
#include <cstring>

#include "xml/structure_cursor.h"
#include "xml/xml_text.h"
#include "xml/xml_writer.h"

namespace kvr {

namespace {

// What the indented form writes for one byte of text: the byte itself, the
// reference of the five it escapes, or nothing for U+0000 (a marker that
// stands for no child). Eight bytes, so that an entry is copied whole.
struct TextByte {
    char text[7] = {};
    std::uint8_t length = 1;
};

struct TextBytes {
    TextByte of[256];
    // 1 for the bytes that are not written as themselves.
    unsigned char special[256] = {};

    constexpr TextBytes() {
        for (int c = 0; c < 256; ++c) of[c].text[0] = static_cast<char>(c);
        of[0].length = 0;
        special[0] = 1;
        for (const char c : {'"', '&', '<', '>', '\''}) {
            const std::string_view entity = XmlEscapeOf(c, true);
            TextByte& entry = of[static_cast<unsigned char>(c)];
            for (std::size_t i = 0; i < entity.size(); ++i) entry.text[i] = entity[i];
            entry.length = static_cast<std::uint8_t>(entity.size());
            special[static_cast<unsigned char>(c)] = 1;
        }
    }
};
constexpr TextBytes kTextBytes;
static_assert(sizeof(TextByte) == 8);


// Text is escaped in pieces of at most this many bytes, for each of which
// room for the longest escape of every byte is made.
constexpr std::size_t kTextPiece = 4096;
constexpr std::size_t kLongestEscape = 6;

// The first and the last Word of from, overlapping when n is shorter than
// two, cover all n bytes.
template <class Word>
void CopyEnds(char* out, const char* from, std::size_t n) {
    std::memcpy(out, from, sizeof(Word));
    std::memcpy(out + n - sizeof(Word), from + n - sizeof(Word), sizeof(Word));
}

// Copies a name or text of a few bytes without a library call: such pieces
// are mostly shorter than 16 bytes.
char* Put(char* out, std::string_view piece) {
    const std::size_t n = piece.size();
    if (n > 16) {
        std::memcpy(out, piece.data(), n);
    } else if (n >= 8) {
        CopyEnds<std::uint64_t>(out, piece.data(), n);
    } else if (n >= 4) {
        CopyEnds<std::uint32_t>(out, piece.data(), n);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = piece[i];
    }
    return out + n;
}

char* PutBlanks(char* out, std::size_t count) {
    static constexpr std::string_view kBlanks = "                                ";
    if (count <= kBlanks.size()) return Put(out, kBlanks.substr(0, count));
    std::memset(out, ' ', count);
    return out + count;
}

// The lines as they are written: each is put together as the open line of a
// line list and then either ends there or is handed on whole.
class IndentedText {
public:
    IndentedText(XmlLines& lines, const IndentedLineSink* emit) : lines_(lines), emit_(emit) {}

    void StartTag(const ElementView& element, std::size_t indent) {
        const std::string_view name = element.Name();
        const std::size_t attributes = element.AttributeCount();
        std::size_t length = indent + name.size() + 3;
        for (std::size_t i = 0; i < attributes; ++i) length += element.Attribute(i).size() + 1;
        char* out = PutBlanks(lines_.Room(length), indent);
        *out++ = '<';
        out = Put(out, name);
        for (std::size_t i = 0; i < attributes; ++i) {
            *out++ = ' ';
            out = Put(out, element.Attribute(i));
        }
        if (IsEmptyElement(element)) *out++ = '/';
        *out++ = '>';
        lines_.Commit(out);
        EndLine();
    }

    void EndTag(const ElementView& element, std::size_t indent) {
        const std::string_view name = element.Name();
        char* out = PutBlanks(lines_.Room(indent + name.size() + 3), indent);
        *out++ = '<';
        *out++ = '/';
        out = Put(out, name);
        *out++ = '>';
        lines_.Commit(out);
        EndLine();
    }

    // Text runs of one element up to its next child (or its end) make one
    // line; no other line is written until CloseText. Most runs hold no
    // byte to escape or drop, and are copied whole.
    void AddText(std::string_view run, std::size_t indent) {
        if (!textOpen_) {
            lines_.Commit(PutBlanks(lines_.Room(indent), indent));
            textOpen_ = true;
        }
        textVisible_ = textVisible_ || HasVisibleChar(run);
        unsigned char special = 0;
        for (const char c : run) special |= kTextBytes.special[static_cast<unsigned char>(c)];
        if (special == 0) {
            lines_.Commit(Put(lines_.Room(run.size()), run));
            return;
        }
        while (!run.empty()) {
            const std::string_view piece = run.substr(0, kTextPiece);
            run.remove_prefix(piece.size());
            char* out = lines_.Room(piece.size() * kLongestEscape + sizeof(TextByte));
            for (const char c : piece) {
                const TextByte& entry = kTextBytes.of[static_cast<unsigned char>(c)];
                std::memcpy(out, &entry, sizeof entry);
                out += entry.length;
            }
            lines_.Commit(out);
        }
    }

    // A text line of blanks only is dropped.
    void CloseText() {
        if (!textOpen_) return;
        if (textVisible_) {
            EndLine();
        } else {
            lines_.DropOpenLine();
        }
        textOpen_ = false;
        textVisible_ = false;
    }

    // An element without children: start tag, text and end tag, or the one
    // tag of an empty element. Its markers, if any, stand for no child, and
    // the escape drops them.
    void Childless(const ElementView& element, std::size_t indent) {
        StartTag(element, indent);
        if (IsEmptyElement(element)) return;
        AddText(element.Structure(), indent + 2);
        CloseText();
        EndTag(element, indent);
    }

private:
    XmlLines& lines_;
    const IndentedLineSink* emit_;
    bool textOpen_ = false;
    bool textVisible_ = false;

    void EndLine() {
        if (emit_ == nullptr) {
            lines_.EndLine();
            return;
        }
        (*emit_)(lines_.OpenLine());
        lines_.DropOpenLine();
    }
};

void WriteIndentedText(const TxdataNode& node, IndentedText& out) {
    struct Level {
        StructureCursor cursor;
        std::size_t indent;
    };
    const ElementView top(node);
    if (top.ChildCount() == 0) {
        out.Childless(top, 0);
        return;
    }
    out.StartTag(top, 0);
    std::vector<Level> open;
    open.push_back({StructureCursor{top}, 0});
    while (!open.empty()) {
        Level& level = open.back();
        const std::size_t textIndent = level.indent + 2;
        const auto child = level.cursor.Advance([&](std::string_view run) { out.AddText(run, textIndent); });
        out.CloseText();
        if (!child) {
            out.EndTag(level.cursor.element, level.indent);
            open.pop_back();
        } else if (child->ChildCount() == 0) {
            out.Childless(*child, textIndent);
        } else {
            out.StartTag(*child, textIndent);
            open.push_back({StructureCursor{*child}, textIndent});
        }
    }
}

}  // namespace

void WriteIndentedXml(const TxdataNode& node, const IndentedLineSink& emit) {
    XmlLines scratch;
    IndentedText out(scratch, &emit);
    WriteIndentedText(node, out);
}

void WriteIndentedXml(const TxdataNode& node, XmlLines& lines) {
    lines.clear();
    IndentedText out(lines, nullptr);
    WriteIndentedText(node, out);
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

}  // namespace kvr
