// The 80-bit extended float conversions: known byte patterns, round trips of
// doubles, rounding of the 64-bit significand, the edges of the double range,
// and the exact paths for 64-bit integers and currency counts.
#include "tables/extended_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kvr {
namespace {

using extended::Bytes;

Bytes Make(std::uint64_t significand, std::uint16_t signExponent) {
    Bytes b{};
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand >> (8 * i));
    b[8] = static_cast<std::uint8_t>(signExponent & 0xFF);
    b[9] = static_cast<std::uint8_t>(signExponent >> 8);
    return b;
}

// Prints each byte as two uppercase hex digits, in array order, with single spaces between them
// and none at the end, so the bytes 0x00, 0x3F become "00 3F".
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (const auto byte : b) {
        if (!s.empty()) s += ' ';
        s += digits[byte >> 4];
        s += digits[byte & 15];
    }
    return s;
}

// Comparing bit patterns rather than values tells -0.0 from 0.0, which EXPECT_EQ on doubles would
// treat as equal.
std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

constexpr double kMinDenormal = std::numeric_limits<double>::denorm_min();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ExtendedFloat, KnownBytePatterns) {
    struct Case {
        double value;
        const char* bytes;
    };
    const Case cases[] = {
        {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
        {-1.0, "00 00 00 00 00 00 00 80 FF BF"},
        {2.0, "00 00 00 00 00 00 00 80 00 40"},
        {0.5, "00 00 00 00 00 00 00 80 FE 3F"},
        {0.1, "00 D0 CC CC CC CC CC CC FB 3F"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 80"},
        {kInf, "00 00 00 00 00 00 00 80 FF 7F"},
        {-kInf, "00 00 00 00 00 00 00 80 FF FF"},
        {kMax, "00 F8 FF FF FF FF FF FF FE 43"},
        {kMinNormal, "00 00 00 00 00 00 00 80 01 3C"},
        {kMinDenormal, "00 00 00 00 00 00 00 80 CD 3B"},
    };
    // Each case checks both the encoded bytes and that decoding them gives back the same double
    // bit for bit, including the sign of zero and of infinity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Hex(extended::FromDouble(c.value)), c.bytes);
        EXPECT_EQ(Bits(extended::ToDouble(extended::FromDouble(c.value))), Bits(c.value));
    }
}

TEST(ExtendedFloat, EveryKindOfDoubleComesBackExactly) {
    const double values[] = {
        3.141592653589793, -12.3456, 12.3456, 45000.75, 1e300, -1e-300, 1e-310, -4.9e-320,
        kMinNormal - kMinDenormal,  // largest denormal
        std::nextafter(1.0, 2.0), std::nextafter(kMax, 0.0), 123456789012345678.0,
        44927.999988425923,  // a date-time near midnight
    };
    // The values cover normals of both signs, denormals, the neighbours of 1.0 and of the largest
    // double, and an integer above 2^53.
    for (const double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Bits(extended::ToDouble(extended::FromDouble(v))), Bits(v));
    }
}

TEST(ExtendedFloat, NaNStaysNaNWithItsSign) {
    // NaN compares unequal to everything, so NaN results are checked with isnan and signbit
    // instead of by bits. Writing -nan flips only the sign bit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double back = extended::ToDouble(extended::FromDouble(nan));
    EXPECT_TRUE(std::isnan(back));
    EXPECT_TRUE(std::signbit(extended::ToDouble(extended::FromDouble(-nan))));
    // A NaN whose payload lives only below the bits a double keeps is still a NaN.
    EXPECT_TRUE(std::isnan(extended::ToDouble(Make(0x8000000000000001ull, 0x7FFF))));
}

TEST(ExtendedFloat, SignificandIsRoundedToNearestEven) {
    struct Case {
        const char* what;
        std::uint64_t significand;
        std::uint16_t exponent;
        double expected;
    };
    const Case cases[] = {
        {"tie, even stays", 0x8000000000000400ull, 0x3FFF, 1.0},
        {"above tie rounds up", 0x8000000000000401ull, 0x3FFF, 1.0 + 0x1p-52},
        {"below tie rounds down", 0x80000000000003FFull, 0x3FFF, 1.0},
        {"tie, odd rounds up", 0x8000000000000C00ull, 0x3FFF, 1.0 + 0x1p-51},
        {"all ones carry into the exponent", 0xFFFFFFFFFFFFFFFFull, 0x3FFF, 2.0},
        {"just below overflow", 0xFFFFFFFFFFFFFBFFull, 0x43FE, kMax},
        {"tie at the top overflows", 0xFFFFFFFFFFFFFC00ull, 0x43FE, kInf},
        {"beyond the double range", 0x8000000000000000ull, 0x7FFE, kInf},
        {"largest denormal rounds up to the smallest normal", 0xFFFFFFFFFFFFF800ull, 0x3C00, kMinNormal},
        {"half the smallest denormal ties to zero", 0x8000000000000000ull, 0x3BCC, 0.0},
        {"just above half the smallest denormal", 0x8000000000000001ull, 0x3BCC, kMinDenormal},
        {"three quarters of the smallest denormal", 0xC000000000000000ull, 0x3BCC, kMinDenormal},
        {"far below the range", 0x8000000000000000ull, 0x0001, 0.0},
        {"extended denormal", 0x0000000000000001ull, 0x0000, 0.0},
        {"unnormal takes the value of its bits", 0x4000000000000000ull, 0x3FFF, 0.5},
        {"pseudo-infinity", 0x0000000000000000ull, 0x7FFF, kInf},
        {"negative overflow", 0x8000000000000000ull, 0xFFFE, -kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bits(extended::ToDouble(Make(c.significand, c.exponent))), Bits(c.expected));
    }
    // Setting the top bit of the word 0x0001 gives a negative value far below the double range,
    // which must become a zero that keeps its minus sign.
    EXPECT_TRUE(std::signbit(extended::ToDouble(Make(0x8000000000000000ull, 0x8001))));
}

TEST(ExtendedFloat, IntegersTravelExactly) {
    // The value (1 << 53) + 1 and the two int64 ends cannot pass through a double unchanged, so
    // they show that the integer path never goes through one.
    const std::int64_t values[] = {0, 1, -1, 255, -40000, (std::int64_t{1} << 53) + 1, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t v : values) {
        SCOPED_TRACE(v);
        // Starting the output at 42 makes a call that reports success without writing the result
        // show up as a mismatch for every value here.
        std::int64_t back = 42;
        ASSERT_TRUE(extended::ToInt64(extended::FromInt64(v), back));
        EXPECT_EQ(back, v);
    }
    // For integers that a double holds exactly, the integer path must produce the same bytes as
    // the double path.
    EXPECT_EQ(extended::FromInt64(1), extended::FromDouble(1.0));
    EXPECT_EQ(extended::FromInt64(-40000), extended::FromDouble(-40000.0));
}

TEST(ExtendedFloat, RoundingToIntegers) {
    struct Case {
        double value;
        bool fits;
        std::int64_t expected;
    };
    // ToInt64 rounds half to even, so 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and -0.5 gives 0.
    // The value -2^63 fits, while 2^63, 1e300, infinity and NaN return false, and their result is
    // not checked.
    const Case cases[] = {
        {2.5, true, 2},   {3.5, true, 4},     {-2.5, true, -2},   {0.49, true, 0}, {-0.5, true, 0},
        {0.5000001, true, 1}, {1e-300, true, 0}, {-9223372036854775808.0, true, std::numeric_limits<std::int64_t>::min()},
        {9223372036854775808.0, false, 0}, {1e300, false, 0}, {kInf, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::int64_t result = 0;
        EXPECT_EQ(extended::ToInt64(extended::FromDouble(c.value), result), c.fits);
        if (c.fits) {
            EXPECT_EQ(result, c.expected);
        }
    }
    // Just below 2^63, exactly representable in 64 bits but not in a double.
    std::int64_t result = 0;
    // The value is built from raw bytes because no double holds it; success shows that all 64
    // significand bits reach the integer.
    EXPECT_TRUE(extended::ToInt64(Make(0xFFFFFFFFFFFFFFFCull, 0x403D), result));
    EXPECT_EQ(result, std::numeric_limits<std::int64_t>::max() - 1);
}

TEST(ExtendedFloat, QuotientIsTheNearestExtendedFloat) {
    EXPECT_EQ(Hex(extended::FromQuotient(123456, 10000)), "6B 2B F6 97 DD 93 87 C5 02 40");
    EXPECT_EQ(Hex(extended::FromQuotient(-123400, 10000)), "A4 70 3D 0A D7 A3 70 C5 02 C0");
    EXPECT_EQ(Hex(extended::FromQuotient(1, 3)), "AB AA AA AA AA AA AA AA FD 3F");  // ...AAAA|AAA rounds up
    EXPECT_EQ(Hex(extended::FromQuotient(2, 3)), "AB AA AA AA AA AA AA AA FE 3F");
    // Quotients that are exact must match the integer and double encodings, and 0 over a positive
    // divisor must give the same zero as FromInt64(0).
    EXPECT_EQ(extended::FromQuotient(0, 10000), extended::FromInt64(0));
    EXPECT_EQ(extended::FromQuotient(-40000, 1), extended::FromInt64(-40000));
    EXPECT_EQ(extended::FromQuotient(5, 10), extended::FromDouble(0.5));
    EXPECT_EQ(Hex(extended::FromQuotient(std::numeric_limits<std::int64_t>::max(), 1)), "FE FF FF FF FF FF FF FF 3D 40");
}

// Every count of ten-thousandths written as an amount comes back as itself,
// which a double in between could not carry beyond 2^53.
TEST(ExtendedFloat, CurrencyCountsComeBackExactly) {
    // Fixed edge counts come first, including both int64 ends and their neighbours; the loop below
    // appends 2000 pseudo-random ones.
    std::vector<std::int64_t> counts = {0, 1, -1, 5, 9999, 10001, 123456, (std::int64_t{1} << 53) + 1,
                                        std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max() - 1,
                                        std::numeric_limits<std::int64_t>::min() + 1};
    // A fixed seed and a 64-bit multiply-add step, which wraps around as unsigned, make the
    // sequence the same on every run, so a failing count can be reproduced from its trace.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Shifting the signed value right by 0 to 62 bits keeps its sign and spreads the
        // magnitudes from the full 64-bit width down to the range -2 to 1.
        counts.push_back(static_cast<std::int64_t>(state) >> (i % 63));
    }
    for (const std::int64_t count : counts) {
        SCOPED_TRACE(count);
        std::int64_t back = 42;
        // ToInt64Scaled multiplies by the factor before rounding, so count / 10000 scaled back by
        // 10000 must land exactly on count.
        ASSERT_TRUE(extended::ToInt64Scaled(extended::FromQuotient(count, 10000), 10000, back));
        EXPECT_EQ(back, count);
    }
}

TEST(ExtendedFloat, ScaledRoundingToIntegers) {
    struct Case {
        double value;
        std::uint32_t factor;
        bool fits;
        std::int64_t expected;
    };
    // Worked edge: 922337203685477.5 × 10000 = 9223372036854775000, which is the int64 maximum
    // minus 807. The .625 values scale past either end of int64 and return false. With a factor of
    // 1, 2.5 still ties to even 2, and a factor of 0 yields 0 and succeeds.
    const Case cases[] = {
        {2.5, 1, true, 2},
        {0.75, 10, true, 8},   // a tie, rounded to even, with the rest a whole low half
        {0.25, 10, true, 2},   // a tie with the rest reaching into the high half
        {0.35, 10, true, 3},   // the double nearest 0.35 is a little below it
        {-0.25, 10, true, -2},
        {1.23456789, 10000, true, 12346},
        {12.3456, 10000, true, 123456},
        {1e-20, 10000, true, 0},
        {1e-300, 4000000000u, true, 0},
        {922337203685477.5, 10000, true, std::numeric_limits<std::int64_t>::max() - 807},
        {922337203685477.625, 10000, false, 0},
        {-922337203685477.5, 10000, true, std::numeric_limits<std::int64_t>::min() + 808},
        {-922337203685477.625, 10000, false, 0},
        {1e300, 10000, false, 0},
        {kInf, 10000, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), 10000, false, 0},
        {7.0, 0, true, 0},
    };
    for (const Case& c : cases) {
        // Each case is labelled with its value and factor, so a failure names the pair.
        SCOPED_TRACE(std::to_string(c.value) + " x " + std::to_string(c.factor));
        // Starting the output at 42 means a succeeding case that never writes its result fails the
        // comparison.
        std::int64_t result = 42;
        EXPECT_EQ(extended::ToInt64Scaled(extended::FromDouble(c.value), c.factor, result), c.fits);
        if (c.fits) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

}  // namespace
}  // namespace kvr
