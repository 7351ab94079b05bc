#include "xml/xml_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "xml/document_arena.h"
#include "xml/name_table.h"
#include "xml/xml_errors.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

// What the scans ask of a byte, looked up once instead of compared thrice.
enum ByteClass : unsigned char {
    // Blanks between items: U+0001..U+0020. A U+0000 there is text.
    kSpaceBetween = 1,
    // Where a name or an unquoted attribute token ends inside a tag.
    kEndsToken = 2,
};

struct ByteClasses {
    unsigned char of[256] = {};

    constexpr ByteClasses() {
        for (int c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            if (IsXmlBlank(byte) && c != 0) of[c] |= kSpaceBetween;
            if (IsXmlBlank(byte) || byte == '/' || byte == '>') of[c] |= kEndsToken;
        }
    }

    bool Is(char c, ByteClass what) const { return (of[static_cast<unsigned char>(c)] & what) != 0; }
};
constexpr ByteClasses kBytes;

// Eight bytes at a time: each of these has the top bit set in the bytes
// that are zero, below n, or equal to c. A bit can be set wrongly only above
// a byte rightly marked, so the lowest one marked is always right.
constexpr std::uint64_t EachByte(unsigned char b) { return 0x0101010101010101u * b; }
constexpr std::uint64_t kTopBits = EachByte(0x80);
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char n) { return (word - EachByte(n)) & ~word & kTopBits; }
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
    return BytesBelow(word ^ EachByte(static_cast<unsigned char>(c)), 1);
}
constexpr bool kWordScan = std::endian::native == std::endian::little;

// The first byte at or after at for which Marked(word) marks or IsIt(byte)
// holds (the same bytes), or the end of text.
template <class Marked, class IsIt>
std::size_t Scan(std::string_view text, std::size_t at, Marked marked, IsIt isIt) {
    if constexpr (kWordScan) {
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (const std::uint64_t hits = marked(word)) return at + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        }
    }
    while (at < text.size() && !isIt(text[at])) ++at;
    return at;
}

// The structure of an element that holds children and no text is one marker
// per child; most such elements have fewer than this many.
constexpr char kMarkers[256] = {};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

// Names are kept once per document, text runs copied into the document's
// arena when their element closes. An element's children, text and
// structure are gathered while it is open and given to it when it closes:
// the children on one shared stack, the text as a view of its only run in
// the text being read or as a count of markers, and only the rare mixed
// content joined in scratch strings, which are shared as a stack too.
class XmlReader {
public:
    // See ReadXml.
    static void ReadInto(TxdataNode& node, std::string_view text) {
        node.Clear();
        node.Attrib.clear();
        // The node keeps its name when the text holds no element; the name
        // must not view the arena it is about to let go of.
        (void)node.Name();
        auto arena = std::make_unique<DocumentArena>();
        DocumentArena& kept = *arena;
        node.AdoptArena(std::move(arena));
        XmlReader(text, kept).Read(node);
    }

private:
    struct OpenElement {
        OpenElement(TxdataNode* element, std::size_t children) : node(element), firstChild(children) {}

        TxdataNode* node;
        // Its completed children are children_[firstChild...].
        std::size_t firstChild;
        std::size_t runs = 0;
        std::size_t markers = 0;
        // The text run, while there is one.
        std::string_view run;
        // Where its structure starts in structure_ once its content is more
        // than one run or markers alone, and its text in value_ once it has
        // more than one run; kNone before.
        std::size_t structureStart = kNone;
        std::size_t valueStart = kNone;

        bool Joined() const { return structureStart != kNone; }
    };

    std::string_view text_;
    std::size_t pos_ = 0;
    DocumentArena& arena_;
    NameTable names_;
    std::vector<OpenElement> open_;
    std::vector<TxdataNode*> children_;
    std::string structure_;
    std::string value_;

    XmlReader(std::string_view text, DocumentArena& arena) : text_(text), arena_(arena), names_(arena) {}

    void Read(TxdataNode& root) {
        SkipProlog();
        ++pos_;
        open_.emplace_back(&root, 0);
        try {
            if (ReadStartTag(root) || ReadContent()) Close();
            // Elements still open when the text ends are accepted as they are.
            while (!open_.empty()) Close();
        } catch (...) {
            Abandon();
            throw;
        }
    }

    [[noreturn]] static void Fail(int code, std::size_t index) {
        throw ExmlParseException(code, static_cast<std::int64_t>(index) + 1);
    }
    [[noreturn]] void FailAtEnd() const { Fail(xeTagExpected, text_.size()); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char At(std::size_t index) const { return index < text_.size() ? text_[index] : '\0'; }
    void MoveTo(std::size_t index) { pos_ = std::min(index, text_.size()); }

    void SkipSpaceBetween() {
        while (pos_ < text_.size() && kBytes.Is(text_[pos_], kSpaceBetween)) ++pos_;
    }

    // Inside a tag the text must go on: ending there is error 1003.
    void SkipBlanksInTag() {
        while (pos_ < text_.size() && IsXmlBlank(text_[pos_])) ++pos_;
        if (AtEnd()) FailAtEnd();
    }

    // On the "<" of "<!" or "<?". A comment ends at the first ">" from its
    // sixth character, so "-->" is not looked for; a processing instruction
    // ends one character after its first "?".
    void SkipMarkup() {
        std::size_t end;
        if (At(pos_ + 1) == '!') {
            const std::size_t from = text_.compare(pos_, 4, "<!--") == 0 ? pos_ + 5 : pos_ + 1;
            end = text_.find('>', from);
            if (end == std::string_view::npos) FailAtEnd();
            MoveTo(end + 1);
        } else {
            end = text_.find('?', pos_ + 2);
            if (end == std::string_view::npos) FailAtEnd();
            MoveTo(end + 2);
        }
    }

    // Leaves the position on the "<" of the first element.
    void SkipProlog() {
        for (;;) {
            SkipSpaceBetween();
            if (AtEnd()) FailAtEnd();
            if (text_[pos_] != '<') Fail(xeTagExpected, pos_);
            const char next = At(pos_ + 1);
            if (next == '!' || next == '?') {
                SkipMarkup();
            } else if (next == '/') {
                Fail(xeOpenTagMissed, pos_);
            } else {
                return;
            }
        }
    }

    // The next "<" from the position, or the end of the text.
    std::size_t FindTagStart() const {
        return Scan(
            text_, pos_, [](std::uint64_t word) { return BytesEqual(word, '<'); }, [](char c) { return c == '<'; });
    }

    // The end of the name or attribute token at the position.
    std::size_t FindTokenEnd() const {
        return Scan(
            text_, pos_,
            [](std::uint64_t word) { return BytesBelow(word, 0x21) | BytesEqual(word, '/') | BytesEqual(word, '>'); },
            [](char c) { return kBytes.Is(c, kEndsToken); });
    }

    // From the first character of the name of the open element on top to
    // past its tag. Returns true when the element is complete already: empty
    // ("/") or raw "pre" content.
    bool ReadStartTag(TxdataNode& node) {
        const std::size_t nameStart = pos_;
        pos_ = FindTokenEnd();
        if (AtEnd()) FailAtEnd();
        node.FName = names_.Intern(text_.substr(nameStart, pos_ - nameStart));
        if (text_[pos_] != '>') ReadAttributes(node);
        if (text_[pos_] == '/') {
            MoveTo(pos_ + 2);
            return true;
        }
        ++pos_;
        if (SameXmlName(node.FName, "PRE")) {
            const std::size_t end = FindPreEnd();
            if (end > pos_) AddRun(open_.back(), text_.substr(pos_, end - pos_));
            MoveTo(end + 6);
            return true;
        }
        return false;
    }

    // From the end of the name to the "/" or ">" that ends the tag.
    void ReadAttributes(TxdataNode& node) {
        SkipBlanksInTag();
        while (text_[pos_] != '/' && text_[pos_] != '>') {
            const std::size_t tokenStart = pos_;
            bool quoted = false;
            for (; pos_ < text_.size(); ++pos_) {
                const char c = text_[pos_];
                if (c == '"') {
                    quoted = !quoted;
                } else if (!quoted && kBytes.Is(c, kEndsToken)) {
                    break;
                }
            }
            if (AtEnd()) FailAtEnd();
            node.Attrib.emplace_back(text_.substr(tokenStart, pos_ - tokenStart));
            SkipBlanksInTag();
        }
    }

    std::size_t FindPreEnd() const {
        for (std::size_t at = text_.find('<', pos_); at != std::string_view::npos; at = text_.find('<', at + 1)) {
            if (SameXmlName(text_.substr(at, 6), "</PRE>")) return at;
        }
        return text_.size();
    }

    // On "</": does the element's name follow, in any ASCII case?
    bool EndTagMatches(const TxdataNode& node) const {
        const std::string_view name = node.FName;
        return SameXmlName(text_.substr(std::min(pos_ + 2, text_.size()), name.size()), name);
    }

    // The content of the open elements, without recursion: they are kept on
    // a heap stack. Returns true on the end tag of the outermost one, with
    // that element still open; false at the end of the text.
    bool ReadContent() {
        while (!AtEnd()) {
            const std::size_t runStart = pos_;
            SkipSpaceBetween();
            if (AtEnd()) break;
            if (text_[pos_] != '<') {
                const std::size_t runEnd = FindTagStart();
                AddRun(open_.back(), text_.substr(runStart, runEnd - runStart));
                pos_ = runEnd;
                continue;
            }
            const char next = At(pos_ + 1);
            if (next == '/') {
                const TxdataNode& node = *open_.back().node;
                if (!EndTagMatches(node)) Fail(xeCloseTagExpected, pos_);
                MoveTo(pos_ + 2 + node.FName.size() + 1);
                if (open_.size() == 1) return true;
                Close();
            } else if (next == '!' || next == '?') {
                SkipMarkup();
            } else {
                ++pos_;
                if (ReadStartTag(OpenChild())) Close();
            }
        }
        return false;
    }

    TxdataNode& OpenChild() {
        auto child = std::make_unique<TxdataNode>();
        child->read_ = true;
        child->FParent = open_.back().node;
        // Closing the child puts it on children_; the room is made now, so
        // that closing cannot fail half way.
        if (children_.size() == children_.capacity()) children_.reserve(std::max<std::size_t>(64, children_.size() * 2));
        open_.emplace_back(child.get(), children_.size());
        return *child.release();
    }

    void AddRun(OpenElement& element, std::string_view run) {
        if (element.runs == 0 && element.markers == 0) {
            element.run = run;
            element.runs = 1;
            return;
        }
        if (!element.Joined()) StartJoining(element);
        structure_.append(run);
        if (element.runs == 0) {
            element.run = run;
        } else {
            if (element.runs == 1) {
                element.valueStart = value_.size();
                value_.append(element.run);
            }
            value_.append(run);
        }
        ++element.runs;
    }

    void AddMarker(OpenElement& element) {
        if (!element.Joined() && element.runs == 0) {
            ++element.markers;
            return;
        }
        if (!element.Joined()) StartJoining(element);
        structure_.push_back('\0');
        ++element.markers;
    }

    // Until now the element held one run or only markers.
    void StartJoining(OpenElement& element) {
        const std::size_t start = structure_.size();
        if (element.runs == 1) {
            structure_.append(element.run);
        } else {
            structure_.append(element.markers, '\0');
        }
        element.structureStart = start;
    }

    // The element on top gets what it gathered and, unless it is the node
    // reading was called on, goes to its parent.
    void Close() {
        Finish(open_.back());
        TxdataNode* node = open_.back().node;
        open_.pop_back();
        if (open_.empty()) return;
        children_.push_back(node);
        AddMarker(open_.back());
    }

    // Everything that can fail is done before the node changes.
    void Finish(const OpenElement& element) {
        TxdataNode& node = *element.node;
        const std::size_t count = children_.size() - element.firstChild;
        TxdataNode** items = nullptr;
        if (count > 0) {
            items = arena_.Allocate<TxdataNode*>(count);
            std::memcpy(items, children_.data() + element.firstChild, count * sizeof(TxdataNode*));
        }
        std::string_view value;
        std::string_view structure;
        if (element.Joined()) {
            structure = arena_.Keep(std::string_view(structure_).substr(element.structureStart));
            value = arena_.Keep(element.runs > 1 ? std::string_view(value_).substr(element.valueStart) : element.run);
        } else if (element.runs == 1) {
            value = arena_.Keep(element.run);
        } else if (element.markers > 0) {
            structure = element.markers <= sizeof kMarkers ? std::string_view(kMarkers, element.markers)
                                                           : arena_.Zeros(element.markers);
        }
        if (count > 0) node.List.Borrow(items, count);
        children_.resize(element.firstChild);
        node.FValue = value;
        if (!structure.empty()) {
            node.FStructure = structure;
            node.structured_ = true;
        }
        Unjoin(element);
    }

    void Unjoin(const OpenElement& element) {
        if (element.structureStart != kNone) structure_.resize(element.structureStart);
        if (element.valueStart != kNone) value_.resize(element.valueStart);
    }

    // After an error: the elements still open below the node reading was
    // called on are dropped with the children they completed; that node
    // keeps what it gathered.
    void Abandon() noexcept {
        while (open_.size() > 1) {
            const OpenElement& element = open_.back();
            for (std::size_t i = element.firstChild; i < children_.size(); ++i) delete children_[i];
            children_.resize(element.firstChild);
            Unjoin(element);
            delete element.node;
            open_.pop_back();
        }
        if (open_.empty()) return;
        try {
            Finish(open_.back());
        } catch (...) {
            // Out of memory: the completed children cannot be attached.
            for (TxdataNode* child : children_) delete child;
        }
        children_.clear();
        open_.clear();
    }
};

void ReadXml(TxdataNode& node, std::string_view text) {
    if (text.size() > 1) XmlReader::ReadInto(node, text);
}

}  // namespace kvr
