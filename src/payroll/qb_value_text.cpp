// qbXML duration and date texts.
#include "payroll/qb_value_text.h"

#include <cstdio>

namespace kvr {

std::string DurationText(std::int32_t minutes) {
    // Division truncates toward zero, so a negative time has no positive part.
    const std::int32_t hours = minutes / 60;
    const std::int32_t rest = minutes % 60;
    std::string text = "PT";
    if (hours > 0) text += std::to_string(hours) + "H";
    if (rest > 0) text += std::to_string(rest) + "M";
    return text;
}

std::string QBDateText(TDateTime date) {
    const DateTimeParts parts = DecodeDateTime(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

}  // namespace kvr
