// The posting journal's record names and lines.
#include "payroll/posting_journal_format.h"

#include <array>
#include <utility>

namespace kvr {

namespace {

// The name each row state is written under; both lookups below walk this list in order, and the
// first pair that matches decides the result.
constexpr std::pair<JournalRowState, std::string_view> kStateNames[] = {
    {JournalRowState::Sending, "sending"},
    {JournalRowState::Accepted, "accepted"},
    {JournalRowState::Refused, "refused"},
    {JournalRowState::AnswerLost, "answer-lost"},
    {JournalRowState::AlreadyThere, "already-there"},
    {JournalRowState::Deleted, "deleted"},
    {JournalRowState::NotDeleted, "not-deleted"},
    {JournalRowState::EarningCodeError, "earning-code-error"},
    {JournalRowState::NotJoined, "not-joined"},
    {JournalRowState::Differs, "differs"},
    {JournalRowState::JoinedTwice, "joined-twice"},
    {JournalRowState::CodeOnTwoItems, "code-on-two-items"},
    {JournalRowState::NoDate, "no-date"},
};

// Builds the 256-entry lookup for a CRC taken one byte at a time: entry n is n put through eight
// shift steps, xored with the constant whenever the bit shifted out was set.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr std::size_t kChecksumDigits = 8;

// Fills the digits from the right, four bits per step, so leading zeros stay: 0x1f gives
// "0000001f". DecodeJournalLine compares this text exactly, so upper-case digits in a file do not
// match.
std::string HexChecksum(std::uint32_t crc) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(kChecksumDigits, '0');
    for (std::size_t i = kChecksumDigits; i-- > 0; crc >>= 4) text[i] = kHex[crc & 0xF];
    return text;
}

// Tab, CR and LF would split a field or a line, so they are escaped; the backslash is escaped too,
// so that Unescaped can tell an escape from a backslash that stands for itself.
void AppendEscaped(std::string& out, std::string_view field) {
    for (const char c : field) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
}

// Undoes AppendEscaped; a backslash at the end of the field, or before any letter but t, r, n or a
// second backslash, makes the whole field unreadable.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string_view JournalPassKindName(JournalPassKind kind) { return kind == JournalPassKind::Post ? "post" : "undo"; }

std::string_view JournalRowStateName(JournalRowState state) {
    for (const auto& [known, name] : kStateNames) {
        if (known == state) return name;
    }
    return {};
}

std::optional<JournalRowState> ParseJournalRowState(std::string_view name) {
    for (const auto& [state, known] : kStateNames) {
        if (known == name) return state;
    }
    return std::nullopt;
}

// Starts from all ones and inverts the result, with one table lookup per byte; the byte is read as
// unsigned so that characters above 127 still index inside the table.
std::uint32_t JournalChecksum(std::string_view text) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string EscapeJournalField(std::string_view field) {
    std::string out;
    AppendEscaped(out, field);
    return out;
}

// Escaping leaves the tabs added here as the only tabs in the line, so the last tab always comes
// just before the checksum.
std::string EncodeJournalLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        AppendEscaped(line, fields[i]);
    }
    const std::string checksum = HexChecksum(JournalChecksum(line));
    line.append("\t").append(checksum).append("\n");
    return line;
}

// The text after the last tab must be exactly eight digits that match the checksum of the text
// before it; that body is then split at every tab, so a body of a, tab, b gives two fields, and a
// body without a tab gives one.
std::optional<std::vector<std::string>> DecodeJournalLine(std::string_view line) {
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.size() - tab - 1 != kChecksumDigits) return std::nullopt;
    const std::string_view body = line.substr(0, tab);
    if (line.substr(tab + 1) != HexChecksum(JournalChecksum(body))) return std::nullopt;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        // When no tab is left, end is npos and end - start wraps around to a huge count, so substr
        // takes the rest of the body.
        const std::size_t end = body.find('\t', start);
        std::optional<std::string> field = Unescaped(body.substr(start, end - start));
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace kvr
