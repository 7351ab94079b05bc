// Paths and lookups of the node tree. A path is a sequence of steps separated
// by "/", relative to the node it is used on (one leading "/" is dropped):
//   name          the first child of that name
//   name:n        the n-th child of that name (1-based), none when fewer
//   :n            the n-th child whatever its name (EListError outside 1..Count)
//   name[@a=v]    the first child of that name whose attribute a, or else whose
//                 child element a, has the text v (NodeByPath, SetValue)
//   ..            the parent (NodeByPath, SetValue)
//   .             the start node (NodeByPath only)
// Steps are trimmed of blanks and names compared without regard to ASCII case.
#include <optional>

#include "xml/element_view.h"
#include "xml/path_step.h"
#include "xml/xml_node.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

std::string_view WithoutLeadingSlash(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return path;
}

// Takes the text up to the next "/" off the front of path, with that "/".
std::string_view TakeStep(std::string_view& path) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    return step;
}

// Splits at the last "/": the steps before it and the last step.
void SplitLastStep(std::string_view path, std::string_view& parentPath, std::string_view& last) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        parentPath = {};
        last = path;
    } else {
        parentPath = path.substr(0, slash);
        last = path.substr(slash + 1);
    }
}

// NodeByPath's walk over views, making no node. Returns false, having found
// nothing, when it meets a "." or ".." step: those need the nodes' parents.
bool WalkViews(const TxdataNode& start, std::string_view path, std::optional<ElementView>& found) {
    path = WithoutLeadingSlash(path);
    ElementView current(start);
    found.reset();
    while (!path.empty()) {
        const std::string_view step = TakeStep(path);
        if (step == "." || step == "..") return false;
        const std::size_t index = FindChildByStep(current, step);
        if (index == kNoChild) return true;
        current = current.Child(index);
    }
    found = current;
    return true;
}

// The element at path, as NodeByPath finds it; nodes are made only for a
// path that goes up.
std::optional<ElementView> ViewAt(const TxdataNode& start, std::string_view path) {
    std::optional<ElementView> found;
    if (WalkViews(start, path, found)) return found;
    if (const TxdataNode* node = start.NodeByPath(path)) return ElementView(*node);
    return std::nullopt;
}

}  // namespace

TxdataNode* TxdataNode::ChildByName(std::string_view Step) const {
    const std::size_t index = FindChildByName(ElementView(*this), Step);
    return index == kNoChild ? nullptr : Child(index);
}

TxdataNode* TxdataNode::ChildByStep(std::string_view Step) const {
    const std::size_t index = FindChildByStep(ElementView(*this), Step);
    return index == kNoChild ? nullptr : Child(index);
}

TxdataNode* TxdataNode::NodeByPath(std::string_view Path) const {
    TxdataNode* const start = const_cast<TxdataNode*>(this);
    std::string_view path = WithoutLeadingSlash(Path);
    TxdataNode* current = start;
    while (current != nullptr && !path.empty()) {
        const std::string_view step = TakeStep(path);
        if (step == "..") {
            current = current->FParent;
        } else if (step == ".") {
            current = start;
        } else {
            current = current->ChildByStep(step);
        }
    }
    return current;
}

bool TxdataNode::Exists(std::string_view Path) const {
    std::string_view path = WithoutLeadingSlash(Path);
    ElementView current(*this);
    while (!path.empty()) {
        const std::size_t index = FindChildByName(current, TakeStep(path));
        if (index == kNoChild) return false;
        current = current.Child(index);
    }
    return true;
}

std::string TxdataNode::ValueByPath(std::string_view Path) const {
    if (const auto found = ViewAt(*this, Path)) return std::string(Trim(found->Value(), IsXmlBlank));
    std::string_view parentPath;
    std::string_view attribute;
    SplitLastStep(Path, parentPath, attribute);
    if (const auto owner = ViewAt(*this, parentPath)) return owner->AttributeValue(attribute);
    return {};
}

TxdataNode* TxdataNode::Insert(std::string_view Path, std::unique_ptr<TxdataNode>& Nx) {
    TxdataNode* target = NodeByPath(Path);
    if (target == nullptr || Nx == nullptr) return nullptr;
    return target->AddChild(std::move(Nx));
}

// Walks as far as the path exists; without AsAttribute it creates the rest,
// one element per remaining step. With AsAttribute the step the walk stopped
// at names the attribute of the deepest node reached.
void TxdataNode::SetValue(std::string_view APath, std::string_view AValue, bool AsAttribute) {
    std::string_view path = WithoutLeadingSlash(APath);
    TxdataNode* current = this;
    TxdataNode* reached = this;
    std::string_view step;
    while (current != nullptr && !path.empty()) {
        step = TakeStep(path);
        current = step == ".." ? current->FParent : current->ChildByStep(step);
        if (current != nullptr) reached = current;
    }
    if (AsAttribute) {
        reached->SetAttribute(step, AValue);
        return;
    }
    if (current == nullptr) {
        while (!step.empty()) {
            current = reached->AddChild(std::make_unique<TxdataNode>(std::string(step)));
            reached = current;
            step = path.empty() ? std::string_view() : TakeStep(path);
        }
    }
    // An empty step that found nothing ("A//") names no element to create.
    if (current != nullptr) current->SetAsString(AValue);
}

std::unique_ptr<TxdataList> TxdataNode::FindNodes(std::string_view APath) const {
    std::string_view parentPath;
    std::string_view name;
    SplitLastStep(APath, parentPath, name);
    const TxdataNode* parent = NodeByPath(parentPath);
    if (parent == nullptr) return nullptr;
    auto found = std::make_unique<TxdataList>();
    const ElementView view(*parent);
    for (std::size_t i = 0; i < view.ChildCount(); ++i) {
        if (!SameXmlName(view.Child(i).Name(), name)) continue;
        TxdataNode* child = parent->Child(i);
        found->Add(std::string(child->FName), child);
    }
    return found;
}

void TxdataNode::ForEach(std::string_view APath, std::string_view AName, const TxdataNodeAction& Action) const {
    const TxdataNode* parent = NodeByPath(APath);
    if (parent == nullptr) return;
    const int count = parent->Count();
    // The bound is checked again on every turn: a callback that empties the
    // list must not send the walk past its end.
    for (int i = 1; i <= count && i <= parent->Count(); ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        const ElementView view(*parent);
        view.PrefetchChild(index + kLookAhead);
        if (SameXmlName(view.Child(index).Name(), AName)) Action(parent->Child(index));
    }
}

}  // namespace kvr
