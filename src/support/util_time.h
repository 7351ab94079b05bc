// Clock-time text for worked time: a whole number of minutes shown and typed
// as hours and minutes separated by a colon ("  8:00").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

// Keeps no state; the main window owns one for the payroll grid's time column.
class TU_Time {
public:
    // Hours right-aligned with blanks to at least hoursLength characters (never
    // cut), ":", then the minutes as two digits. A negative value puts "-"
    // before the whole text, leading blanks included: -90 with 3 is "-  1:30".
    std::string GetTextTime(std::int32_t minutes, int hoursLength) const;

    // Reads hours ":" minutes, every blank ignored, each part a decimal integer
    // with an optional sign; the minutes part is not limited to 0-59 ("1:75"
    // is 135). A sign in front of the whole text applies to the whole value, so
    // whatever GetTextTime writes reads back unchanged ("-1:30" is -90); a sign
    // in the minutes part applies to that part only ("1:-30" is 30). Text
    // without a colon, empty text or a colon at the end gives 0. Raises
    // EConvertError "'<part>' is not a valid integer value" for the first part
    // that is not an integer (minutes before hours; an empty hours part
    // included), and names the whole text when the value passes the 32-bit range.
    std::int32_t SetTextTime(std::string_view text) const;
};

}  // namespace kvr
