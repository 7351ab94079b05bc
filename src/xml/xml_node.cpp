/*
 * Implements the node: its text, its children made from read records on demand, tree edits,
 * attributes, and freeing without recursion. Name, value and structure are views into an arena or
 * into strings in OwnedTexts; Spelled copies a view into its owned string on first use and points
 * the view there. A node read from text keeps its record in source_ while its children are still
 * records. MadeChild turns one record into a node and links it through the record's node field.
 * Realize makes them all, and must run before any change to List. FreeChildren and OwnSubtree walk
 * a subtree with a vector used as a stack instead of recursion.
 */
#include "xml/xml_node.h"

#include <algorithm>

#include "support/codepage.h"
#include "support/file_io.h"
#include "support/numtext.h"
#include "xml/attribute_entry.h"
#include "xml/document_arena.h"
#include "xml/element_view.h"
#include "xml/node_pool.h"
#include "xml/xml_datetime.h"
#include "xml/xml_errors.h"
#include "xml/xml_text.h"

namespace kvr {

// Pairs with the sized operator delete; FreeChildren returns blocks of read nodes through a
// NodeBlockBatch instead of this delete.
void* TxdataNode::operator new(std::size_t size) { return AllocateNodeBlock(size); }

void TxdataNode::operator delete(void* block, std::size_t size) noexcept { FreeNodeBlock(block, size); }

// What a node holds itself. The views of the node point into these strings
// (or elsewhere); each string is valid only while its view points into it.
struct TxdataNode::OwnedTexts {
    std::string name;
    std::string value;
    std::string structure;
    // Destroyed with owned_ after the destructor body, so it outlives the child nodes that view
    // it.
    std::unique_ptr<DocumentArena> arena;
};

TxdataNode::TxdataNode() = default;

TxdataNode::TxdataNode(std::string AName) { SetName(std::move(AName)); }

// Delegates so the name is set first; the text is then stored with type xtString.
TxdataNode::TxdataNode(std::string AName, std::string_view AValue) : TxdataNode(std::move(AName)) { SetAsString(AValue); }

TxdataNode::TxdataNode(std::string AName, XmlDateTime AValue) : TxdataNode(std::move(AName)) { SetAsDateTime(AValue.Value); }

TxdataNode::TxdataNode(std::string AName, double AValue) : TxdataNode(std::move(AName)) { SetAsFloat(AValue); }

TxdataNode::TxdataNode(std::string AName, std::int32_t AValue) : TxdataNode(std::move(AName)) { SetAsInteger(AValue); }

// The arena, if this node keeps one, goes after the children that view it.
TxdataNode::~TxdataNode() { FreeChildren(); }

namespace {

// Is view the whole of text, in text's own memory?
bool Views(std::string_view view, const std::string& text) {
    // Pointer and size must both match: a view of an equal string elsewhere, or of only part of
    // text, does not count.
    return view.data() == text.data() && view.size() == text.size();
}

// text, made to hold what view shows, and view made to show text.
const std::string& Spelled(std::string_view& view, std::string& text) {
    // After assign, text may sit in a new buffer, so the view is pointed at it again; later calls
    // find Views true and copy nothing.
    if (!Views(view, text)) {
        text.assign(view);
        view = text;
    }
    return text;
}

}  // namespace

// A response can nest a million elements deep, so the subtree is taken apart
// with a heap stack instead of letting each destructor free its children.
// Children still go last to first, each after its own descendants.
void TxdataNode::FreeChildren() {
    std::vector<TxdataNode*> pending;
    TakeChildren(pending);
    NodeBlockBatch batch;
    while (!pending.empty()) {
        TxdataNode* top = pending.back();
        // A node that still has children pushes them on top and stays. It is popped on a later
        // turn, once its descendants are gone, so its own destructor finds no children left.
        if (top->source_ != nullptr || !top->List.empty()) {
            top->TakeChildren(pending);
            continue;
        }
        pending.pop_back();
        // Nodes made by MadeChild are always plain TxdataNode, so a qualified non-virtual
        // destructor call is enough and the block goes to the batch. Other nodes may be subclasses
        // and go through virtual delete.
        if (top->read_) {
            top->TxdataNode::~TxdataNode();
            batch.Free(top, sizeof(TxdataNode));
        } else {
            delete top;
        }
    }
}

void TxdataNode::TakeChildren(std::vector<TxdataNode*>& into) {
    if (source_ != nullptr) {
        // Only records whose node is set are nodes. The scan stops once all madeChildren_ of them
        // are found, so a tree that was never walked costs one check.
        for (std::size_t i = 0; i < source_->count && madeChildren_ > 0; ++i) {
            source_->PrefetchChild(i + kLookAhead);
            if (TxdataNode* made = source_->children[i]->node) {
                into.push_back(made);
                --madeChildren_;
            }
        }
        source_ = nullptr;
        madeChildren_ = 0;
        return;
    }
    into.insert(into.end(), List.begin(), List.end());
    // Swapping with an empty vector also gives back the capacity, which clear would keep.
    std::vector<TxdataNode*>().swap(List);
}

void TxdataNode::TakeRead(ReadElement& element, bool keepName) {
    if (!keepName) FName = element.name;
    FValue = element.value;
    const std::string_view structure = element.Structure();
    // structured_ is false when the record's structure is the very same bytes as its value.
    structured_ = structure.data() != FValue.data() || structure.size() != FValue.size();
    FStructure = structured_ ? structure : std::string_view();
    if (element.extras != nullptr) {
        for (std::size_t i = 0; i < element.extras->attributeCount; ++i) Attrib.emplace_back(element.extras->attributes[i]);
    }
    // Only a record with children is kept, so a leaf's Count comes from its empty List. The back
    // link lets MadeChild and TakeChildren find this node.
    source_ = element.count > 0 ? &element : nullptr;
    element.node = this;
}

TxdataNode* TxdataNode::MadeChild(std::size_t index) const {
    ReadElement& element = *source_->children[index];
    // A record already made returns its node, so repeated lookups give the same pointer.
    if (element.node != nullptr) return element.node;
    auto child = std::make_unique<TxdataNode>();
    child->read_ = true;
    child->FParent = const_cast<TxdataNode*>(this);
    child->TakeRead(element, false);
    // The released child is owned only through element.node; this count is how TakeChildren knows
    // to look for it.
    ++madeChildren_;
    return child.release();
}

void TxdataNode::Realize() {
    if (source_ == nullptr) return;
    std::vector<TxdataNode*> made;
    made.reserve(source_->count);
    // Every child comes from MadeChild, so nodes already handed out keep their place and identity
    // in List.
    for (std::size_t i = 0; i < source_->count; ++i) made.push_back(MadeChild(i));
    List.swap(made);
    source_ = nullptr;
    madeChildren_ = 0;
}

TxdataNode::OwnedTexts& TxdataNode::Owned() const {
    if (owned_ == nullptr) owned_ = std::make_unique<OwnedTexts>();
    return *owned_;
}

// Const, yet it changes the view: the copy is made on first call and reused while FName views it.
const std::string& TxdataNode::Name() const { return Spelled(const_cast<TxdataNode*>(this)->FName, Owned().name); }

void TxdataNode::SetName(std::string AName) {
    OwnedTexts& owned = Owned();
    owned.name = std::move(AName);
    FName = owned.name;
}

const std::string& TxdataNode::Value() const { return Spelled(const_cast<TxdataNode*>(this)->FValue, Owned().value); }

const std::string& TxdataNode::Structure() const {
    if (!structured_) return Value();
    return Spelled(const_cast<TxdataNode*>(this)->FStructure, Owned().structure);
}

TxdataNode* TxdataNode::GetDocument() const {
    // The search starts at the parent. A document answers for itself through its override of
    // GetDocument.
    for (const TxdataNode* node = FParent; node != nullptr; node = node->FParent) {
        if (dynamic_cast<const TxdataDocument*>(node) != nullptr) return const_cast<TxdataNode*>(node);
    }
    return nullptr;
}

void TxdataNode::AssignText(std::string text, TxdataType type) {
    OwnedTexts& owned = Owned();
    owned.value = std::move(text);
    FValue = owned.value;
    // The old structure, with the markers of any children, is dropped; the children stay in List
    // but are no longer written.
    FStructure = {};
    structured_ = false;
    FType = type;
}

std::string TxdataNode::AsString() const { return std::string(AsStringView()); }

std::string_view TxdataNode::AsStringView() const { return Trim(FValue, IsXmlBlank); }

void TxdataNode::SetAsString(std::string_view AValue) { AssignText(std::string(AValue), xtString); }

std::int32_t TxdataNode::AsInteger() const {
    const std::string_view text = Trim(FValue, IsXmlBlank);
    std::int32_t value = 0;
    if (!TryParseInt32(text, value)) RaiseNotAnInteger(text);
    return value;
}

void TxdataNode::SetAsInteger(std::int32_t AValue) { AssignText(std::to_string(AValue), xtInteger); }

// Unlike AsInteger, FValue goes to the parser untrimmed.
double TxdataNode::AsFloat() const {
    double value = 0;
    if (!TryParseFloat(FValue, value)) {
        throw EConvertError("'" + std::string(FValue) + "' is not a valid floating point value");
    }
    return value;
}

void TxdataNode::SetAsFloat(double AValue) { AssignText(FloatToStr(AValue), xtNumber); }

TDateTime TxdataNode::AsDateTime() const { return ParseXmlDateTime(FValue); }

void TxdataNode::SetAsDateTime(TDateTime AValue) { AssignText(FormatXmlDateTime(AValue), xtDateTime); }

bool TxdataNode::LoadXml(std::string_view AText) {
    // SetXML throws on text it cannot read, so this returns true or throws.
    SetXML(AText);
    return true;
}

bool TxdataNode::LoadXml(std::u16string_view AText) { return LoadXml(Utf16ToAnsi(AText)); }

TxdataNode* TxdataNode::AddChild(std::unique_ptr<TxdataNode> Nx) {
    TxdataNode* child = Nx.get();
    if (child == nullptr) return nullptr;
    // Realize comes first so that List is the child list before it changes.
    Realize();
    List.push_back(child);
    try {
        OwnedTexts& owned = Owned();
        // The structure is copied into owned memory so the marker can be appended, e.g. value "ab"
        // gives structure "ab\0".
        if (!structured_) {
            owned.structure.assign(FValue);
        } else if (!Views(FStructure, owned.structure)) {
            owned.structure.assign(FStructure);
        }
        owned.structure.push_back('\0');
        FStructure = owned.structure;
        structured_ = true;
    } catch (...) {
        // On failure the child leaves List again and Nx still owns it, so the node and the caller
        // are as before.
        List.pop_back();
        throw;
    }
    child->FParent = this;
    Nx.release();
    return child;
}

int TxdataNode::ReplaceChild(TxdataNode* Ox, std::unique_ptr<TxdataNode>& Nx, bool FreeOldOne,
                             std::unique_ptr<TxdataNode>* Detached) {
    if (Nx == nullptr) return 0;
    Realize();
    for (std::size_t i = 0; i < List.size(); ++i) {
        if (List[i] != Ox) continue;
        // The old node is handed out only when it is kept and there is somewhere to put it;
        // otherwise old frees it on return.
        const bool handedOut = !FreeOldOne && Detached != nullptr;
        // The one step that can fail comes before anything changes.
        if (handedOut) Ox->OwnSubtree();
        Nx->FParent = this;
        List[i] = Nx.release();
        std::unique_ptr<TxdataNode> old(Ox);
        if (handedOut) {
            old->FParent = nullptr;
            *Detached = std::move(old);
        }
        return static_cast<int>(i) + 1;
    }
    return 0;
}

void TxdataNode::AddValue(std::string_view AValue) {
    // The piece may view this node's own strings, which the appends move.
    const std::string piece(AValue);
    OwnedTexts& owned = Owned();
    // Texts that view an arena are copied into owned strings first, e.g. "ab" in the arena becomes
    // an owned "ab", then "abc".
    if (!Views(FValue, owned.value)) owned.value.assign(FValue);
    if (structured_ && !Views(FStructure, owned.structure)) owned.structure.assign(FStructure);
    owned.value.append(piece);
    FValue = owned.value;
    if (structured_) {
        owned.structure.append(piece);
        FStructure = owned.structure;
    }
}

void TxdataNode::Clear() {
    // The owned strings stay allocated; only the views are emptied.
    FValue = {};
    FStructure = {};
    structured_ = false;
    FreeChildren();
}

// Each node copies its own views; a node that keeps an arena is the top of a
// tree read into it, whose views all stay within it.
void TxdataNode::OwnSubtree() {
    std::vector<TxdataNode*> pending{this};
    while (!pending.empty()) {
        TxdataNode* node = pending.back();
        pending.pop_back();
        // The node that keeps the arena is skipped with its descendants, because their views
        // already lie in memory the node holds.
        if (node->owned_ != nullptr && node->owned_->arena != nullptr) continue;
        node->Realize();
        node->OwnViews();
        pending.insert(pending.end(), node->List.begin(), node->List.end());
    }
}

// Each accessor copies its view into an owned string through Spelled.
void TxdataNode::OwnViews() {
    (void)Name();
    (void)Value();
    (void)Structure();
}

void TxdataNode::AdoptArena(std::unique_ptr<DocumentArena> arena) { Owned().arena = std::move(arena); }

std::unique_ptr<DocumentArena> TxdataNode::TakeArena() {
    // Moves the arena out, leaving none; null when no OwnedTexts was ever made.
    return owned_ != nullptr ? std::move(owned_->arena) : nullptr;
}

std::string TxdataNode::GetAttribute(std::string_view AName) const {
    const std::ptrdiff_t index = FindAttributeEntry(Attrib, AName);
    // A missing attribute and an empty value both give an empty string.
    if (index < 0) return {};
    return DecodedAttributeValue(Attrib[static_cast<std::size_t>(index)]);
}

void TxdataNode::SetAttribute(std::string_view AName, std::string_view AValue) {
    const std::ptrdiff_t index = FindAttributeEntry(Attrib, AName);
    if (index >= 0) {
        // An attribute can never be stored with an empty value: the entry is removed, or none is
        // added.
        if (AValue.empty()) {
            Attrib.erase(Attrib.begin() + index);
        } else {
            Attrib[static_cast<std::size_t>(index)] = MakeAttributeEntry(AName, AValue);
        }
    } else if (!AValue.empty()) {
        Attrib.push_back(MakeAttributeEntry(AName, AValue));
    }
}

void TxdataNode::RemoveAttribute(std::string_view AName) {
    const std::ptrdiff_t index = FindAttributeEntry(Attrib, AName);
    if (index >= 0) Attrib.erase(Attrib.begin() + index);
}

void TxdataNode::RaiseBadIndex(int I) { throw EListError(static_cast<std::int64_t>(I) - 1); }

TxdataNode* TxdataDocument::GetDocument() const { return const_cast<TxdataDocument*>(this); }

void TxdataDocument::SaveToFile(const std::string& AFileName) const {
    ReplaceFileAtomically(AFileName, "<?xml version=\"1.0\" ?>\r\n" + XML());
}

}  // namespace kvr
