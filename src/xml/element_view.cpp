/*
 * Walks the view's entries in order, from the node or the record alike, and decodes the first
 * whose name matches.
 */
#include "xml/element_view.h"

#include "xml/attribute_entry.h"
#include "xml/xml_text.h"

namespace kvr {

std::string ElementView::AttributeValue(std::string_view name) const {
    for (std::size_t i = 0; i < AttributeCount(); ++i) {
        const std::string_view entry = Attribute(i);
        if (SameXmlName(AttributeEntryName(entry), name)) return DecodedAttributeValue(entry);
    }
    return {};
}

}  // namespace kvr
