// qbXML duration and date texts.
#include "payroll/qb_value_text.h"

#include <cstdio>

namespace kvr {

std::string DurationText(std::int32_t minutes) {
    // Division truncates toward zero, so a negative time has no positive part.
    const std::int32_t hours = minutes / 60;
    const std::int32_t rest = minutes % 60;
    // With 90 minutes, hours is 1 and rest 30, giving "PT1H30M"; with 60, rest is 0 and the text
    // is "PT1H"; with -90 both parts are negative and neither is written.
    std::string text = "PT";
    if (hours > 0) text += std::to_string(hours) + "H";
    if (rest > 0) text += std::to_string(rest) + "M";
    return text;
}

bool ParseDurationText(std::string_view text, std::int64_t& seconds) {
    // Above every time a payroll row can hold (2^31 minutes), far below overflow.
    constexpr std::int64_t kMaxSeconds = 10'000'000'000'000LL;
    bool negative = false;
    // The sign is taken before "PT" and applies to the whole total: "-PT1H" gives -3600.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!text.starts_with("PT")) return false;
    text.remove_prefix(2);
    static constexpr struct {
        char unit;
        std::int64_t factor;
    } kParts[] = {{'H', 3600}, {'M', 60}, {'S', 1}};
    std::int64_t total = 0;
    bool anyPart = false;
    // The units are tried once each, in the order H, M, S, so "PT30M8H" takes 30M and leaves "8H",
    // which then fails the empty-text check below.
    for (const auto& part : kParts) {
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // Digits not followed by this part's unit stay in text for the next part; digits at the
        // very end have no unit and make the parse fail.
        if (digits == 0 || digits == text.size() || text[digits] != part.unit) continue;
        std::int64_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            value = value * 10 + (text[i] - '0');
            // Checked per digit, value never exceeds ten times the limit plus 9 before this test,
            // well inside int64.
            if (value > kMaxSeconds) return false;
        }
        total += value * part.factor;
        if (total > kMaxSeconds) return false;
        anyPart = true;
        text.remove_prefix(digits + 1);
    }
    if (!text.empty() || !anyPart) return false;
    seconds = negative ? -total : total;
    return true;
}

std::string QBDateText(TDateTime date) {
    const DateTimeParts parts = DecodeDateTime(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

}  // namespace kvr
