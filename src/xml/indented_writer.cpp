// The indented form: one line per start tag, text run and end tag, two
// blanks of indent per level. A response becomes hundreds of thousands of
// lines, so each line is put together in place at the end of a line list,
// with room made once per piece instead of once per byte.
#include <cstdint>
#include <cstring>

#include "xml/byte_scan.h"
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

// True when every byte of text is written as itself; false also for a few
// texts that are, which only costs them the slower way. Eight bytes at a
// time: " & ' (and #) are the bytes that give 0x27 when or-ed with 0x05,
// < and > those that give 0x3E when or-ed with 0x02.
bool IsPlain(std::string_view text) {
    const auto marked = [](std::uint64_t word) {
        return BytesBelow(word, 1) | BytesEqual(word | EachByte(0x05), 0x27) | BytesEqual(word | EachByte(0x02), 0x3E);
    };
    const auto special = [](char c) { return kTextBytes.special[static_cast<unsigned char>(c)] != 0; };
    return Scan(text, 0, marked, special) == text.size();
}

// The bytes of a line break in a line list.
constexpr std::size_t kBreak = 2;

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

inline char* PutBlanks(char* out, std::size_t count) {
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

    // The start tag of an element with children and without attributes.
    void StartTag(std::string_view name, std::size_t indent) {
        char* out = PutBlanks(lines_.Room(indent + name.size() + 2), indent);
        *out++ = '<';
        out = Put(out, name);
        *out++ = '>';
        lines_.Commit(out);
        EndLine();
    }

    void EndTag(std::string_view name, std::size_t indent) {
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
        if (IsPlain(run)) {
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
        if (element.AttributeCount() == 0 && PlainLeaf(element.Name(), element.Structure(), indent)) return;
        StartTag(element, indent);
        if (IsEmptyElement(element)) return;
        AddText(element.Structure(), indent + 2);
        CloseText();
        EndTag(element.Name(), indent);
    }

    // Most childless elements have no attributes and a text to copy as it
    // is; their three lines are written with room made once. False, having
    // written nothing, for any other.
    bool PlainLeaf(std::string_view name, std::string_view text, std::size_t indent) {
        if (text.empty() || !IsPlain(text)) return false;
        const bool visible = HasVisibleChar(text);
        // "<name>" and "</name>", each indented and ended.
        const std::size_t tagLines = 2 * (indent + name.size() + kBreak) + 5;
        char* out = lines_.Room(tagLines + (visible ? indent + 2 + text.size() + kBreak : 0));
        out = PutBlanks(out, indent);
        *out++ = '<';
        out = Put(out, name);
        *out++ = '>';
        out = LineDone(out);
        if (visible) out = LineDone(Put(PutBlanks(out, indent + 2), text));
        out = PutBlanks(out, indent);
        *out++ = '<';
        *out++ = '/';
        out = Put(out, name);
        *out++ = '>';
        LineDone(out);
        return true;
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

    // Ends the open line at end, inside room made before, and returns where
    // the next line goes: after it in the list, or over it once it is
    // handed on.
    char* LineDone(char* end) {
        if (emit_ == nullptr) return lines_.EndLineAt(end);
        lines_.Commit(end);
        EndLine();
        return lines_.Room(0);
    }
};

// The walk through the open elements, without recursion. A record that no
// node was made of, with children and neither attributes nor text (the
// shape of most elements of a response that hold others), is walked child
// by child instead of through its structure, and its childless children
// without attributes take the shortest way.
class IndentedWalk {
public:
    explicit IndentedWalk(IndentedText& out) : out_(out) {}

    void Write(const TxdataNode& node) {
        const ElementView top(node);
        if (top.ChildCount() == 0) {
            out_.Childless(top, 0);
            return;
        }
        out_.StartTag(top, 0);
        open_.push_back({StructureCursor{top}, nullptr, 0, 0});
        while (!open_.empty()) {
            Level& level = open_.back();
            const std::size_t childIndent = level.indent + 2;
            if (level.record != nullptr) {
                if (level.next == level.record->count) {
                    out_.EndTag(level.record->name, level.indent);
                    open_.pop_back();
                } else {
                    level.record->PrefetchChild(level.next + kLookAhead);
                    Visit(ElementView(*level.record->children[level.next++]), childIndent);
                }
                continue;
            }
            const auto child = level.cursor.Advance([&](std::string_view run) { out_.AddText(run, childIndent); });
            out_.CloseText();
            if (child) {
                Visit(*child, childIndent);
            } else {
                out_.EndTag(level.cursor.element.Name(), level.indent);
                open_.pop_back();
            }
        }
    }

private:
    struct Level {
        StructureCursor cursor;
        // Set for a record walked child by child; the cursor is not used then.
        const ReadElement* record;
        std::size_t next;
        std::size_t indent;
    };

    IndentedText& out_;
    std::vector<Level> open_;

    void Visit(const ElementView& element, std::size_t indent) {
        const ReadElement* record = element.Record();
        if (record != nullptr && record->extras == nullptr) {
            if (record->count > 0) {
                out_.StartTag(record->name, indent);
                open_.push_back({StructureCursor{element}, record, 0, indent});
                return;
            }
            if (out_.PlainLeaf(record->name, record->value, indent)) return;
        }
        if (element.ChildCount() == 0) {
            out_.Childless(element, indent);
            return;
        }
        out_.StartTag(element, indent);
        open_.push_back({StructureCursor{element}, nullptr, 0, indent});
    }
};

}  // namespace

void WriteIndentedXml(const TxdataNode& node, const IndentedLineSink& emit) {
    XmlLines scratch;
    IndentedText out(scratch, &emit);
    IndentedWalk(out).Write(node);
}

void WriteIndentedXml(const TxdataNode& node, XmlLines& lines) {
    lines.clear();
    IndentedText out(lines, nullptr);
    IndentedWalk(out).Write(node);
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
