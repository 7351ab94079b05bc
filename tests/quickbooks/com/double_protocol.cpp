/*
 * Turns lists of fields into single lines and back, with escapes that let tabs and line ends sit
 * inside a field, and cuts a text into its lines; the script reader and the journal writer both
 * use these.
 */
#include "double_protocol.h"

namespace kvr::comdouble {

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        for (char c : fields[i]) {
            switch (c) {
                case '\t': line += "\\t"; break;
                case '\r': line += "\\r"; break;
                case '\n': line += "\\n"; break;
                // Escaping the backslash too lets SplitFields tell a written backslash-t from an
                // escaped tab, so it undoes exactly what this writes.
                case '\\': line += "\\\\"; break;
                default: line += c;
            }
        }
    }
    return line;
}

std::vector<std::string> SplitFields(std::string_view line) {
    // Starting with one empty field makes an empty line one empty field and "a\t" two fields, "a"
    // and an empty one.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            switch (line[i + 1]) {
                case 't': fields.back() += '\t'; ++i; break;
                case 'r': fields.back() += '\r'; ++i; break;
                case 'n': fields.back() += '\n'; ++i; break;
                case '\\': fields.back() += '\\'; ++i; break;
                default: fields.back() += c;
            }
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Stopping on empty text means "a\nb" and "a\nb\n" both give two lines, and an empty text
    // gives none.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace kvr::comdouble
