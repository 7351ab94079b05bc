// Colours the program decides itself (grid cells); everything else keeps the
// look the window gives it.
#pragma once

#include <cstdint>

namespace kvr {

struct TColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const TColor&, const TColor&) = default;
};

inline constexpr TColor clYellow{255, 255, 0};

}  // namespace kvr
