// The texts a time-tracking transaction carries its worked time and its date
// in: a qbXML duration (written, and read back from QuickBooks' answers) and
// a qbXML date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/datetime.h"

namespace kvr {

// "PT", then the whole hours and "H" when above 0, then the remaining minutes
// and "M" when above 0: 510 is "PT8H30M", 480 "PT8H", 45 "PT45M". Zero and
// negative times give "PT" alone, which QuickBooks refuses.
std::string DurationText(std::int32_t minutes);

// Reads a duration as QuickBooks answers it, [+-]?PT([0-9]+H)?([0-9]+M)?([0-9]+S)?
// with at least one part ("PT8H30M0S"), into seconds. False for any other
// text and for totals far beyond any payroll row's time.
bool ParseDurationText(std::string_view text, std::int64_t& seconds);

// "yyyy-mm-dd" whatever the machine's date settings. Raises the EConvertError
// of DecodeDateTime for a value outside the years 1 to 9999.
std::string QBDateText(TDateTime date);

}  // namespace kvr
