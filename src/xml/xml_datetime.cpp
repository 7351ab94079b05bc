/*
 * Converts date texts in two shapes into a TDateTime through DateTimeParts and EncodeDateTime. One
 * shape is month/day/year, with an optional time after a blank. The other is the fixed
 * 19-character "yyyy-mm-dd hh:mm:ss". A bad date part or an unknown shape yields 0, while a time
 * part that is not a number raises. FormatXmlDateTime writes values back in the dashed shape.
 */
#include "xml/xml_datetime.h"

#include <cstdint>
#include <cstdio>

#include "support/numtext.h"
#include "xml/xml_text.h"

namespace kvr {

namespace {

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A date part: digits only and within [low, high]; a number too long for the
// range simply fails the check.
bool ReadDatePart(std::string_view text, int low, int high, int& result) {
    std::int64_t value = 0;
    // AllDigits rejects empty text and anything but ASCII digits. At most nine digits keeps the
    // value inside int, so "0" fails only the low bound.
    if (!AllDigits(text) || text.size() > 9 || !TryParseInt64(text, value)) return false;
    if (value < low || value > high) return false;
    result = static_cast<int>(value);
    return true;
}

int ReadTimePart(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParseInt32(text, value)) RaiseNotAnInteger(text);
    return value;
}

// Characters 1-2, 4-5 and 7-8 of the time text; shorter texts leave empty
// parts, which are not numbers.
void ReadTime(std::string_view text, DateTimeParts& parts) {
    auto piece = [&](std::size_t from) { return from < text.size() ? text.substr(from, 2) : std::string_view(); };
    parts.hour = ReadTimePart(piece(0));
    parts.minute = ReadTimePart(piece(3));
    parts.second = ReadTimePart(piece(6));
}

TDateTime ParseSlashed(std::string_view text) {
    const std::size_t slash1 = text.find('/');
    const std::size_t slash2 = text.find('/', slash1 + 1);
    // A single slash is not a date and gives 0.
    if (slash2 == std::string_view::npos) return 0;
    const std::size_t blank = text.find(' ', slash2 + 1);
    DateTimeParts parts;
    // For "3/14/2024 10:20:30", the slashes are at 1 and 4 and the blank is at 9, so the year is
    // "2024". Without a blank, the year runs to the end.
    const std::string_view year = text.substr(slash2 + 1, blank == std::string_view::npos ? std::string_view::npos : blank - slash2 - 1);
    if (!ReadDatePart(text.substr(0, slash1), 1, 12, parts.month) ||
        !ReadDatePart(text.substr(slash1 + 1, slash2 - slash1 - 1), 1, 31, parts.day) ||
        !ReadDatePart(year, 1, 999999999, parts.year)) {
        return 0;
    }
    if (blank != std::string_view::npos) {
        const std::string_view time = Trim(text.substr(blank + 1), IsXmlBlank);
        // Blanks alone after the date leave the time parts unset by the text.
        if (!time.empty()) ReadTime(time, parts);
    }
    return EncodeDateTime(parts);
}

TDateTime ParseDashed(std::string_view text) {
    DateTimeParts parts;
    // Positions are fixed by IsDashedShape. In "2024-03-14 10:20:30", the year is at 0 to 3, the
    // month at 5 to 6, the day at 8 to 9, and the time starts at 11.
    if (!ReadDatePart(text.substr(0, 4), 1, 9999, parts.year) ||
        !ReadDatePart(text.substr(5, 2), 1, 12, parts.month) ||
        !ReadDatePart(text.substr(8, 2), 1, 31, parts.day)) {
        return 0;
    }
    // This time part is not range-checked here, and a non-number raises rather than giving 0.
    ReadTime(text.substr(11, 8), parts);
    return EncodeDateTime(parts);
}

bool IsDashedShape(std::string_view text) {
    return text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':' &&
           text[16] == ':';
}

}  // namespace

TDateTime ParseXmlDateTime(std::string_view text) {
    // Any slash chooses the slashed reading, even when the rest looks dashed.
    if (text.find('/') != std::string_view::npos) return ParseSlashed(text);
    if (IsDashedShape(text)) return ParseDashed(text);
    // Empty text and other shapes give the same 0 as a failed date.
    return 0;
}

std::string FormatXmlDateTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buffer[64];
    // Fields are zero-padded, so year 99 with month 3 prints as "0099-03".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buffer;
}

}  // namespace kvr
