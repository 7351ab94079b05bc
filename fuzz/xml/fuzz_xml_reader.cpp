// libFuzzer target: any bytes read as a qbXML response, then written back in
// both forms and walked the way the imports walk a response; then the tree
// read is edited (texts and attributes set, children added, replaced, moved
// and cleared) as the input's bytes choose, and written again. The indented
// form goes into a string list and into a line list kept in buffers, which
// must hold the same lines and the same text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_errors.h"
#include "xml/xml_lines.h"
#include "xml/xml_node.h"

namespace {

// The input's bytes taken again from the start, one choice at a time.
class Choices {
public:
    explicit Choices(std::string_view bytes) : bytes_(bytes) {}
    unsigned Next() {
        if (bytes_.empty()) return 0;
        return static_cast<unsigned char>(bytes_[at_++ % bytes_.size()]);
    }
    // A short piece of the input: names, texts and paths out of the fuzzer's
    // own bytes, markup characters included.
    std::string_view Piece() {
        if (bytes_.empty()) return {};
        const std::size_t start = Next() * 7 % bytes_.size();
        return bytes_.substr(start, Next() % 12);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void Written(const kvr::TxdataNode& node, kvr::XmlLines& lines) {
    (void)node.XML();
    const std::vector<std::string> strings = node.FormatXml();
    node.FormatXml(&lines);
    if (lines.size() != strings.size()) __builtin_trap();
    std::string text;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (lines[i] != strings[i]) __builtin_trap();
        text.append(strings[i]).append("\r\n");
    }
    if (lines.Text() != text) __builtin_trap();
    std::string pieces;
    for (const std::string_view piece : lines.Pieces()) pieces.append(piece);
    if (pieces != text) __builtin_trap();
}

// Every node reached is one of the tree's, visited before it is edited; an
// edit frees only nodes below or beside the one at hand, never one visited
// later, since the walk takes each node's children afresh.
void Edit(kvr::TxdataNode& node, Choices& choices, int& budget) {
    if (--budget < 0) return;
    switch (choices.Next() % 9) {
        case 0:
            node.SetAsString(choices.Piece());
            break;
        case 1:
            node.SetAttribute(choices.Piece(), choices.Piece());
            break;
        case 2:
            node.RemoveAttribute(choices.Piece());
            break;
        case 3:
            node.AddChild(std::make_unique<kvr::TxdataNode>(std::string(choices.Piece()), choices.Piece()));
            break;
        case 4:
            try {
                node.SetValue(choices.Piece(), choices.Piece(), choices.Next() % 2 == 0);
            } catch (const std::exception&) {
                // Paths made of the fuzzer's bytes may name steps that do not read.
            }
            break;
        case 5:
            if (node.Count() > 0) {
                auto fresh = std::make_unique<kvr::TxdataNode>(std::string(choices.Piece()));
                std::unique_ptr<kvr::TxdataNode> removed;
                kvr::TxdataNode* const old = node.ChildAt(static_cast<int>(choices.Next() % node.Count()) + 1);
                if (node.ReplaceChild(old, fresh, false, &removed) == 0) __builtin_trap();
                // The child taken out goes back at the end of the same node.
                if (removed && choices.Next() % 2 == 0) node.AddChild(std::move(removed));
            }
            break;
        case 6:
            if (choices.Next() % 4 == 0) node.Clear();
            break;
        case 7:
            node.AddValue(choices.Piece());
            break;
        default:
            break;
    }
    for (int i = 1; i <= node.Count() && budget > 0; ++i) Edit(*node.ChildAt(i), choices, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kvr::TxdataNode node;
    try {
        node.LoadXml(text);
    } catch (const kvr::ExmlParseException& e) {
        if (e.Position < 1 || e.Position > static_cast<std::int64_t>(size) + 1) __builtin_trap();
    }
    kvr::XmlLines lines;
    Written(node, lines);
    node.ForEach("QBXMLMsgsRs/EmployeeQueryRs", "EmployeeRet", [](kvr::TxdataNode* x) {
        (void)x->ValueByPath("ListID");
        (void)x->ValueByPath("EmployeeAddress/Addr1");
    });
    (void)node.ValueByPath("QBXMLMsgsRs/TimeTrackingAddRs/statusCode");

    Choices choices(text);
    int budget = 64;
    Edit(node, choices, budget);
    // The same list written into again, as the exchange does with each answer.
    Written(node, lines);
    return 0;
}
