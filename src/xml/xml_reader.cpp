#include "xml/xml_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "xml/byte_scan.h"
#include "xml/document_arena.h"
#include "xml/name_table.h"
#include "xml/read_element.h"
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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

// Each element becomes a record in the document's arena (read_element.h),
// not a node; only the node reading was called on takes what its element
// holds. Names are kept once per document, text runs copied into the arena
// when their element closes. An element's children, text and structure are
// gathered while it is open and given to it when it closes: the children on
// one shared stack, the text as a view of its only run in the text being
// read or as a count of markers, and only the rare mixed content joined in
// scratch strings, which are shared as a stack too.
class XmlReader {
public:
    // See ReadXml. What the node held goes as reading starts, but is freed
    // only once reading is over: the text may be part of it.
    static void ReadInto(TxdataNode& node, std::string_view text) {
        TxdataNode previous;
        previous.List.swap(node.List);
        std::swap(previous.source_, node.source_);
        std::swap(previous.madeChildren_, node.madeChildren_);
        previous.Attrib.swap(node.Attrib);
        // The node keeps its name when the text holds no element; the name
        // must not view the arena that goes.
        (void)node.Name();
        if (auto arena = node.TakeArena()) previous.AdoptArena(std::move(arena));
        node.FValue = {};
        node.FStructure = {};
        node.structured_ = false;
        auto arena = std::make_unique<DocumentArena>();
        DocumentArena& kept = *arena;
        node.AdoptArena(std::move(arena));
        XmlReader(text, kept).Read(node);
    }

private:
    struct OpenElement {
        OpenElement(ReadElement* record, std::size_t children) : element(record), firstChild(children) {}

        ReadElement* element;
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
    TxdataNode* root_ = nullptr;
    std::vector<OpenElement> open_;
    std::vector<ReadElement*> children_;
    // The attribute entries of the start tag being read.
    std::vector<std::string_view> attributes_;
    std::string structure_;
    std::string value_;

    XmlReader(std::string_view text, DocumentArena& arena) : text_(text), arena_(arena), names_(arena) {}

    void Read(TxdataNode& root) {
        SkipProlog();
        ++pos_;
        root_ = &root;
        ReadElement& element = *NewElement();
        open_.emplace_back(&element, 0);
        try {
            const TagEnd end = ReadStartTag(element, true);
            if (end == TagEnd::kPre) AddPreContent();
            if (end != TagEnd::kOpen || ReadContent()) Close();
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

    ReadElement* NewElement() { return new (arena_.Allocate<ReadElement>(1)) ReadElement(); }

    enum class TagEnd { kEmpty, kOpen, kPre };

    // From the first character of the element's name to past its tag: an
    // empty element ("/") is complete then; the content of "pre" is still to
    // be taken (AddPreContent). The node reading was called on takes its
    // name and attribute entries at once, so that it keeps them when an
    // error comes.
    TagEnd ReadStartTag(ReadElement& element, bool atRoot) {
        const std::size_t nameStart = pos_;
        pos_ = FindTokenEnd();
        if (AtEnd()) FailAtEnd();
        element.name = names_.Intern(text_.substr(nameStart, pos_ - nameStart));
        if (atRoot) root_->FName = element.name;
        if (text_[pos_] != '>') {
            attributes_.clear();
            ReadAttributes(atRoot);
            if (!atRoot && !attributes_.empty()) element.extras = KeepAttributes();
        }
        if (text_[pos_] == '/') {
            MoveTo(pos_ + 2);
            return TagEnd::kEmpty;
        }
        ++pos_;
        return SameXmlName(element.name, "PRE") ? TagEnd::kPre : TagEnd::kOpen;
    }

    // The raw content of the "pre" element on top, up to its end tag.
    void AddPreContent() {
        const std::size_t end = FindPreEnd();
        if (end > pos_) AddRun(open_.back(), text_.substr(pos_, end - pos_));
        MoveTo(end + 6);
    }

    // From the end of the name to the "/" or ">" that ends the tag; the
    // entries go to attributes_, or straight to the node reading was called
    // on.
    void ReadAttributes(bool atRoot) {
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
            const std::string_view entry = text_.substr(tokenStart, pos_ - tokenStart);
            if (atRoot) {
                root_->Attrib.emplace_back(entry);
            } else {
                attributes_.push_back(entry);
            }
            SkipBlanksInTag();
        }
    }

    const ReadElementExtras* KeepAttributes() {
        auto* entries = arena_.Allocate<std::string_view>(attributes_.size());
        for (std::size_t i = 0; i < attributes_.size(); ++i) entries[i] = arena_.Keep(attributes_[i]);
        auto* extras = new (arena_.Allocate<ReadElementExtras>(1)) ReadElementExtras();
        extras->attributes = entries;
        extras->attributeCount = attributes_.size();
        return extras;
    }

    std::size_t FindPreEnd() const {
        for (std::size_t at = text_.find('<', pos_); at != std::string_view::npos; at = text_.find('<', at + 1)) {
            if (SameXmlName(text_.substr(at, 6), "</PRE>")) return at;
        }
        return text_.size();
    }

    // On the "</" at tag: does the element's name follow, in any ASCII case?
    bool EndTagMatches(std::size_t tag, std::string_view name) const {
        return SameXmlName(text_.substr(std::min(tag + 2, text_.size()), name.size()), name);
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
                const std::string_view name = open_.back().element->name;
                if (!EndTagMatches(pos_, name)) Fail(xeCloseTagExpected, pos_);
                MoveTo(pos_ + 2 + name.size() + 1);
                if (open_.size() == 1) return true;
                Close();
            } else if (next == '!' || next == '?') {
                SkipMarkup();
            } else {
                ++pos_;
                ReadChild();
            }
        }
        return false;
    }

    // A child of the element on top, from its name on: attached at once
    // when it is complete after its start tag or is a leaf written as
    // <name>text</name>, the most of a response; opened otherwise.
    void ReadChild() {
        ReadElement& element = *NewElement();
        switch (ReadStartTag(element, false)) {
            case TagEnd::kEmpty:
                Attach(element);
                return;
            case TagEnd::kPre:
                open_.emplace_back(&element, children_.size());
                AddPreContent();
                Close();
                return;
            case TagEnd::kOpen:
                if (FinishLeaf(element)) {
                    Attach(element);
                } else {
                    open_.emplace_back(&element, children_.size());
                }
                return;
        }
    }

    // Reads text and end tag when the next tag is the element's end tag;
    // false, having read nothing, otherwise. The text is kept unless it is
    // blanks only, as the content loop would keep it.
    bool FinishLeaf(ReadElement& element) {
        const std::size_t tag = FindTagStart();
        if (tag + 1 >= text_.size() || text_[tag + 1] != '/' || !EndTagMatches(tag, element.name)) return false;
        std::size_t first = pos_;
        while (first < tag && kBytes.Is(text_[first], kSpaceBetween)) ++first;
        if (first < tag) element.value = arena_.Keep(text_.substr(pos_, tag - pos_));
        MoveTo(tag + 2 + element.name.size() + 1);
        return true;
    }

    // A completed child of the element on top.
    void Attach(ReadElement& element) {
        AddMarker(open_.back());
        children_.push_back(&element);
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

    // The element on top gets what it gathered and goes to its parent; the
    // outermost one gives it to the node reading was called on.
    void Close() {
        Finish(open_.back());
        ReadElement* element = open_.back().element;
        open_.pop_back();
        if (open_.empty()) {
            root_->TakeRead(*element, true);
            return;
        }
        Attach(*element);
    }

    // Everything that can fail is done before the record changes.
    void Finish(const OpenElement& open) {
        ReadElement& element = *open.element;
        const std::size_t count = children_.size() - open.firstChild;
        ReadElement** items = nullptr;
        if (count > 0) {
            items = arena_.Allocate<ReadElement*>(count);
            std::memcpy(items, children_.data() + open.firstChild, count * sizeof(ReadElement*));
        }
        std::string_view value;
        std::string_view structure;
        if (open.Joined()) {
            if (count > 0) structure = arena_.Keep(std::string_view(structure_).substr(open.structureStart));
            value = arena_.Keep(open.runs > 1 ? std::string_view(value_).substr(open.valueStart) : open.run);
        } else if (open.runs == 1) {
            value = arena_.Keep(open.run);
        } else if (count > ReadElement::kMostMarkers) {
            structure = arena_.Zeros(count);
        }
        if (!structure.empty()) {
            auto* extras = new (arena_.Allocate<ReadElementExtras>(1)) ReadElementExtras();
            if (element.extras != nullptr) *extras = *element.extras;
            extras->structure = structure;
            element.extras = extras;
        }
        element.children = items;
        element.count = count;
        element.value = value;
        children_.resize(open.firstChild);
        Unjoin(open);
    }

    void Unjoin(const OpenElement& open) {
        if (open.structureStart != kNone) structure_.resize(open.structureStart);
        if (open.valueStart != kNone) value_.resize(open.valueStart);
    }

    // After an error: the elements still open below the node reading was
    // called on are dropped with the children they completed (records in the
    // arena, which go with it); that node keeps what it gathered.
    void Abandon() noexcept {
        while (open_.size() > 1) {
            children_.resize(open_.back().firstChild);
            Unjoin(open_.back());
            open_.pop_back();
        }
        if (open_.empty()) return;
        try {
            Close();
        } catch (...) {
            // Out of memory: the node keeps no content.
        }
        children_.clear();
        open_.clear();
    }
};

void ReadXml(TxdataNode& node, std::string_view text) {
    if (text.size() > 1) XmlReader::ReadInto(node, text);
}

}  // namespace kvr
