// An element of a tree as the writers and lookups read it: a node, or the
// record of a read element that no node was made of yet (read_element.h).
// Reading through a view makes no node; a record that a node was made of is
// always seen through its node, which may have changed since.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xml/read_element.h"
#include "xml/xml_node.h"

namespace kvr {

class ElementView {
public:
    explicit ElementView(const TxdataNode& node) : node_(&node) {}
    explicit ElementView(const ReadElement& element) : node_(element.node), element_(&element) {}

    std::string_view Name() const { return node_ != nullptr ? node_->FName : element_->name; }
    std::string_view Value() const { return node_ != nullptr ? node_->FValue : element_->value; }
    std::string_view Structure() const { return node_ != nullptr ? node_->StructureView() : element_->Structure(); }

    std::size_t AttributeCount() const {
        if (node_ != nullptr) return node_->Attrib.size();
        return element_->extras != nullptr ? element_->extras->attributeCount : 0;
    }
    std::string_view Attribute(std::size_t index) const {
        return node_ != nullptr ? std::string_view(node_->Attrib[index]) : element_->extras->attributes[index];
    }
    // As GetAttribute: the decoded value of the first entry named name
    // without regard to ASCII case, empty when there is none.
    std::string AttributeValue(std::string_view name) const;

    std::size_t ChildCount() const {
        if (node_ == nullptr) return element_->count;
        return node_->source_ != nullptr ? node_->source_->count : node_->List.size();
    }
    // 0-based, unchecked.
    ElementView Child(std::size_t index) const {
        if (node_ == nullptr) return ElementView(*element_->children[index]);
        if (node_->source_ != nullptr) return ElementView(*node_->source_->children[index]);
        return ElementView(*node_->List[index]);
    }

    // See ReadElement::PrefetchChild; nothing for children that are nodes.
    void PrefetchChild(std::size_t index) const {
        if (node_ == nullptr) {
            element_->PrefetchChild(index);
        } else if (node_->source_ != nullptr) {
            node_->source_->PrefetchChild(index);
        }
    }

    // The node, or null for a record no node was made of.
    const TxdataNode* Node() const { return node_; }
    // The record no node was made of, or null.
    const ReadElement* Record() const { return node_ != nullptr ? nullptr : element_; }

private:
    const TxdataNode* node_ = nullptr;
    const ReadElement* element_ = nullptr;
};

// How many children on a walk asks for, with PrefetchChild.
inline constexpr std::size_t kLookAhead = 4;

// An element written as one tag ending in "/>".
inline bool IsEmptyElement(const ElementView& element) { return element.Value().empty() && element.ChildCount() == 0; }

}  // namespace kvr
