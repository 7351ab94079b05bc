// Lines, quoted values, escapes, the 6-bit byte code and definition items of
// the CSV table file.
#include "tables/csv_text.h"

#include <algorithm>
#include <cstdint>

#include "tables/csv_format_layout.h"

namespace kvr::csv {

namespace {

// NUL counts as a line end as well, so no line that LineReader gives ever holds a NUL byte.
bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Blanks and control characters separate the unquoted items of a definition.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// A run of line-end bytes before the line is skipped whole, so empty lines never come out, and
// lineNumber_ ends on the number of the line returned.
bool LineReader::Next(std::string_view& line) {
    // The first line starts at line 1 and every line end passed adds one;
    // NUL bytes end lines for the reader but not for an editor.
    if (lineNumber_ == 0) lineNumber_ = 1;
    while (pos_ < bytes_.size() && IsLineEnd(bytes_[pos_])) {
        const char c = bytes_[pos_++];
        // The CR of a CR LF pair is left uncounted here; the LF after it adds the one when the
        // loop takes it on its next turn.
        const bool crOfCrLf = c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n';
        if ((c == '\n' || c == '\r') && !crOfCrLf) ++lineNumber_;
    }
    // Only line ends were left, so there is no further line and line keeps its old value.
    if (pos_ >= bytes_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && !IsLineEnd(bytes_[pos_])) ++pos_;
    // line is a view into bytes_, so it stays valid only as long as the viewed bytes do.
    line = bytes_.substr(start, pos_ - start);
    return true;
}

bool EndsInsideQuotes(std::string_view line) {
    // Example: `"x""y` has three quotes, an odd count, so it ends inside quotes; `"x""y"` has four
    // and does not.
    return std::count(line.begin(), line.end(), kQuote) % 2 != 0;
}

// Example: for the line `"a,b",c` the first call switches quoted mode on, copies a,b whole,
// switches the mode off at the next quote, stops at the comma and returns a,b; the second call
// returns c. A quote in mid-value also switches the mode, so x"y,z"w gives xy,zw.
std::string ValueReader::Next() {
    // Both stop sets are C strings for find_first_of, which stops reading them at the NUL, so the
    // NUL itself is not searched for.
    static constexpr char kQuoteOnly[] = {kQuote, '\0'};
    static constexpr char kUnquotedStops[] = {kQuote, kFieldDelimiter, kRecordDelimiter, '\0'};
    std::string value;
    bool quoted = false;
    while (pos_ < line_.size()) {
        // Plain stretches are copied whole; only quotes and delimiters are looked at one by one.
        std::size_t stop = line_.find_first_of(quoted ? kQuoteOnly : kUnquotedStops, pos_);
        if (stop == std::string_view::npos) stop = line_.size();
        value.append(line_.substr(pos_, stop - pos_));
        pos_ = stop;
        // The line ran out without a delimiter, so the value ends here and AtEnd becomes true.
        if (pos_ >= line_.size()) break;
        const char c = line_[pos_++];
        if (c != kQuote) break;  // a delimiter outside quoted mode
        // A doubled quote is a literal quote only in quoted mode; outside it, each of the two
        // quotes switches the mode, so "" adds nothing.
        if (quoted && pos_ < line_.size() && line_[pos_] == kQuote) {
            value += kQuote;
            ++pos_;
        } else {
            quoted = !quoted;
        }
    }
    return value;
}

std::string Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += kQuote;
    for (const char c : text) {
        // Doubling lets ValueReader and SplitDefinitionItems read the text back unchanged, e.g.
        // a"b becomes "a""b".
        if (c == kQuote) out += kQuote;
        out += c;
    }
    out += kQuote;
    return out;
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\0': out += kEscape; out += kEscapedNul; break;
            case '\n': out += kEscape; out += kEscapedLineFeed; break;
            case '\r': out += kEscape; out += kEscapedCarriageReturn; break;
            case kEscape: out += kEscape; out += kEscape; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != kEscape) {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) break;
        const char next = text[++i];
        switch (next) {
            case kEscapedNul: out += '\0'; break;
            case kEscapedLineFeed: out += '\n'; break;
            case kEscapedCarriageReturn: out += '\r'; break;
            case kEscape: out += kEscape; break;
            // EscapeText never writes such a pair, so any text it produced comes back byte for
            // byte.
            default: out += kEscape; out += next;
        }
    }
    return out;
}

std::string EncodeSixBit(std::string_view bytes) {
    std::string out;
    // The reserve is the exact count: 8n bits make ceil(8n/6) characters, so one byte gives two
    // and three bytes give four.
    out.reserve((4 * bytes.size() + 2) / 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char b : bytes) {
        // count is below 6 before each byte is added, so bits never holds more than 13 bits.
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << count;
        count += 8;
        while (count >= 6) {
            out += static_cast<char>(kSixBitOffset + (bits & 0x3F));
            bits >>= 6;
            count -= 6;
        }
    }
    // The last group is filled with zero bits at the top, e.g. the byte 0xFF gives the groups 0x3F
    // and then 0x03.
    if (count > 0) out += static_cast<char>(kSixBitOffset + (bits & 0x3F));
    return out;
}

std::string DecodeSixBit(std::string_view text) {
    std::string out;
    out.reserve(3 * text.size() / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        // The subtraction can go negative for a character below the offset; after the cast only
        // its low six bits remain.
        const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(c) - kSixBitOffset) & 0x3F;
        bits |= group << count;
        count += 6;
        // count is at most 13 after six bits are added, so one byte per character is enough. Bits
        // left over at the end are the encoder's zero fill and are dropped, e.g. two characters
        // give 12 bits and one byte.
        if (count >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    return out;
}

// Example: a, "b""c" ,x gives a, then b"c marked Quoted, then x.
std::vector<DefinitionItem> SplitDefinitionItems(std::string_view text) {
    std::vector<DefinitionItem> items;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        DefinitionItem item;
        // A quote left open takes the rest of the text into the item.
        if (text[pos] == kQuote) {
            item.Quoted = true;
            ++pos;
            while (pos < text.size()) {
                const char c = text[pos++];
                if (c != kQuote) {
                    item.Text += c;
                } else if (pos < text.size() && text[pos] == kQuote) {
                    item.Text += kQuote;
                    ++pos;
                } else {
                    break;
                }
            }
        } else {
            // An unquoted item stops at a blank or a comma; a quote inside it is kept as ordinary
            // text.
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != kFieldDelimiter) {
                item.Text += text[pos++];
            }
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (pos < text.size() && text[pos] == kFieldDelimiter) {
            ++pos;
            // Only a comma that is the very last character adds the empty item; with a blank after
            // it, as in "a, ", no item is added. Two commas in a row give an empty item between
            // them, because the unquoted loop stops at once.
            if (pos >= text.size()) items.emplace_back();
            skipBlanks();
        }
    }
    return items;
}

}  // namespace kvr::csv
