/*
 * Checks TU_Time's conversion between signed minute counts and clock text. GetTextTime writes
 * hours:minutes, right-aligning the hours to a width, and puts a minus in front of negative
 * values. SetTextTime reads such text back, ignoring spaces. When a part cannot be read, it throws
 * EConvertError naming that part, and ConvertErrorOf turns the throw into its message so cases can
 * compare the text.
 */
#include "support/util_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/errors.h"

namespace kvr {
namespace {

constexpr std::int32_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

std::string ConvertErrorOf(std::string_view text) {
    try {
        TU_Time().SetTextTime(text);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no EConvertError";
}

// The minus comes before the padding, so -90 at width 3 is "-  1:30". A width of zero, a negative
// width, or one smaller than the digits gives no padding. At the limits the split is exact:
// 2147483647 is 35791394 hours (2147483640 minutes) plus 7, and the minimum is the same hours plus
// 8.
TEST(UtilTime, GetTextTime) {
    struct Case {
        std::int32_t minutes;
        int hoursLength;
        const char* text;
    };
    const Case cases[] = {
        {480, 3, "  8:00"},     {75, 3, "  1:15"},        {0, 3, "  0:00"},
        {6000, 3, "100:00"},    {60000, 3, "1000:00"},    {-90, 3, "-  1:30"},
        {59, 3, "  0:59"},      {61, 3, "  1:01"},        {-1, 3, "-  0:01"},
        {480, 0, "8:00"},       {480, -5, "8:00"},        {480, 1, "8:00"},
        {480, 5, "    8:00"},   {kMaxInt32, 3, "35791394:07"}, {kMinInt32, 3, "-35791394:08"},
    };
    const TU_Time time;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " / " + std::to_string(c.hoursLength));
        EXPECT_EQ(time.GetTextTime(c.minutes, c.hoursLength), c.text);
    }
}

// Spaces anywhere are dropped, and minutes over 59 simply add, so 1:75 is 135. Text with no colon,
// or with nothing after it, reads as 0 whatever comes before. A sign on the minutes belongs to
// them: 1:-30 is 60 - 30, and -1:-30 is -(60 - 30).
TEST(UtilTime, SetTextTimeReadsClockText) {
    struct Case {
        const char* text;
        std::int32_t minutes;
    };
    const Case cases[] = {
        {"8:00", 480},        {"0:45", 45},      {"12:5", 725},     {"8 : 00", 480},   {" 1 2 : 0 5 ", 725},
        {"  8:00", 480},      {"1:75", 135},     {"1:-30", 30},     {"+1:30", 90},     {"1:+30", 90},
        {"0:00", 0},          {"007:007", 427},  {"", 0},           {"   ", 0},        {"8", 0},
        {"8.5", 0},           {"8:", 0},         {"x:", 0},         {":", 0},          {"8 :  ", 0},
        {"-1:30", -90},       {"-  1:30", -90},  {"-0:30", -30},    {"-0:00", 0},      {"-1:-30", -30},
        {"35791394:07", kMaxInt32},              {"-35791394:08", kMinInt32},
        {"0:2147483647", kMaxInt32},             {"0:-2147483648", kMinInt32},
    };
    const TU_Time time;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(time.SetTextTime(c.text), c.minutes);
    }
}

// A tab is not dropped the way a space is. Everything after the first colon is read as one part,
// so 1:2:3 fails on '2:3'. A result beyond int32 quotes the whole text, while hours that are
// themselves too large quote only the hours.
TEST(UtilTime, SetTextTimeNamesThePartThatIsNotAnInteger) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {":30", "'' is not a valid integer value"},
        {"8:3x", "'3x' is not a valid integer value"},
        {"x:3y", "'3y' is not a valid integer value"},  // the minutes part is read first
        {"x:30", "'x' is not a valid integer value"},
        {"1:2:3", "'2:3' is not a valid integer value"},
        {"--1:30", "'--1' is not a valid integer value"},
        {"-:30", "'-' is not a valid integer value"},
        {"1\t:30", "'1\t' is not a valid integer value"},
        {"$10:00", "'$10' is not a valid integer value"},
        {"8:0.5", "'0.5' is not a valid integer value"},
        {"2147483648:00", "'2147483648' is not a valid integer value"},
        {"35791394:08", "'35791394:08' is not a valid integer value"},
        {"-35791394:09", "'-35791394:09' is not a valid integer value"},
        {"1:2147483647", "'1:2147483647' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ConvertErrorOf(c.text), c.message);
    }
}

// Widths 0, 3 and 12 all read back, because SetTextTime ignores the padding spaces and the minus
// placed before them.
TEST(UtilTime, EveryWrittenTimeReadsBack) {
    const TU_Time time;
    const std::int32_t values[] = {0, 1, 59, 60, 61, 479, 480, 1439, 1440, 59999, 60000, 123456789,
                                   -1, -30, -59, -60, -61, -90, -6000, -123456789, kMaxInt32, kMinInt32};
    for (std::int32_t minutes : values) {
        for (int hoursLength : {0, 3, 12}) {
            const std::string text = time.GetTextTime(minutes, hoursLength);
            SCOPED_TRACE("\"" + text + "\"");
            EXPECT_EQ(time.SetTextTime(text), minutes);
        }
    }
}

}  // namespace
}  // namespace kvr
