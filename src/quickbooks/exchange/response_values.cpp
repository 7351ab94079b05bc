// Decoding of the texts QuickBooks escapes.
#include "quickbooks/exchange/response_values.h"

#include <optional>

#include "support/codepage.h"

namespace kvr {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

std::optional<char32_t> NumericReference(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    char32_t value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * base + static_cast<char32_t>(digit);
        // Checked at every digit, so that a long run of digits cannot wrap.
        if (value > kLastCodePoint) return std::nullopt;
    }
    // Not a character XML can carry.
    if (value == 0) return std::nullopt;
    return value;
}

// The character the reference between "&" and ";" stands for.
std::optional<char> ReferencedChar(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        char character;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& named : kNamed)
        if (named.name == name) return named.character;
    if (name.size() > 1 && name[0] == '#') {
        if (const std::optional<char32_t> code = NumericReference(name.substr(1))) return CodePointToAnsi(*code);
    }
    return std::nullopt;
}

}  // namespace

std::string DecodeXmlReferences(std::string_view text) {
    // The longest reference worth looking at: "&#x10FFFF;" with leading zeros
    // to spare; a ";" further on ends something else.
    constexpr std::size_t kLongestReference = 32;
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) break;
        decoded.append(text.substr(pos, amp - pos));
        const std::size_t semicolon = text.substr(amp, kLongestReference).find(';');
        const std::optional<char> character =
            semicolon == std::string_view::npos ? std::nullopt : ReferencedChar(text.substr(amp + 1, semicolon - 1));
        if (character) {
            decoded += *character;
            pos = amp + semicolon + 1;
        } else {
            decoded += '&';
            pos = amp + 1;
        }
    }
    decoded.append(text.substr(pos));
    return decoded;
}

std::string ResponseValue(const TxdataNode& record, std::string_view path) {
    return DecodeXmlReferences(record.ValueByPath(path));
}

}  // namespace kvr
