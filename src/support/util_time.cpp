// Conversions between minutes and clock-time text.
#include "support/util_time.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "support/errors.h"
#include "support/numtext.h"

namespace kvr {

namespace {

// Blanks or an empty part fail here, and the error names only this part, not the whole text.
std::int32_t PartToInt(std::string_view part) {
    std::int32_t value = 0;
    if (!TryParseInt32(part, value)) {
        throw EConvertError(FormatMessage("'%s' is not a valid integer value", {part}));
    }
    return value;
}

}  // namespace

// 605 with hoursLength 0 gives "10:05"; a zero or negative hoursLength adds no padding.
std::string TU_Time::GetTextTime(std::int32_t minutes, int hoursLength) const {
    // Widened first: the magnitude of the smallest 32-bit value does not fit in 32 bits.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(minutes));
    const std::string hours = std::to_string(magnitude / 60);
    const auto rest = static_cast<int>(magnitude % 60);

    std::string text;
    if (minutes < 0) text.push_back('-');
    if (hoursLength > 0 && static_cast<std::size_t>(hoursLength) > hours.size()) {
        text.append(static_cast<std::size_t>(hoursLength) - hours.size(), ' ');
    }
    text += hours;
    text.push_back(':');
    text.push_back(static_cast<char>('0' + rest / 10));
    text.push_back(static_cast<char>('0' + rest % 10));
    return text;
}

std::int32_t TU_Time::SetTextTime(std::string_view text) const {
    std::string compact(text);
    // Blanks are removed before the colon is sought, so "- 1 : 30" reads as "-1:30".
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());

    const std::size_t colon = compact.find(':');
    // Only the first colon splits the text; a further colon stays in the minutes part and fails to
    // parse there.
    if (colon == std::string::npos || colon + 1 == compact.size()) return 0;

    const std::string_view whole = compact;
    // Minutes are parsed before hours, so when both parts are bad the error names the minutes
    // part.
    const std::int64_t minutesPart = PartToInt(whole.substr(colon + 1));
    const std::string_view hoursText = whole.substr(0, colon);
    const std::int64_t hoursPart = PartToInt(hoursText);

    // The hours part carries the sign of the whole value; "-0:30" is -30 as well.
    const bool negative = hoursText.front() == '-';
    // The 64-bit sum cannot overflow, since a 32-bit hours value times 60 fits in 64 bits. The
    // range is checked below.
    const std::int64_t value = negative ? hoursPart * 60 - minutesPart : hoursPart * 60 + minutesPart;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw EConvertError(FormatMessage("'%s' is not a valid integer value", {whole}));
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace kvr
