// The texts a time-tracking transaction carries its worked time and its date
// in: a qbXML duration and a qbXML date.
#pragma once

#include <cstdint>
#include <string>

#include "support/datetime.h"

namespace kvr {

// "PT", then the whole hours and "H" when above 0, then the remaining minutes
// and "M" when above 0: 510 is "PT8H30M", 480 "PT8H", 45 "PT45M". Zero and
// negative times give "PT" alone, which QuickBooks refuses.
std::string DurationText(std::int32_t minutes);

// "yyyy-mm-dd" whatever the machine's date settings. Raises the EConvertError
// of DecodeDateTime for a value outside the years 1 to 9999.
std::string QBDateText(TDateTime date);

}  // namespace kvr
