/*
 * Checks the parsers that turn text into numbers and the formatters that turn numbers back into
 * text. TryParseInt64 and TryParseInt32 accept only a sign and decimal digits. TryParseFloat and
 * TryParseCurrency also allow surrounding blanks and exponents, but refuse infinities, NaN and
 * overflow. CurrencyToStr, FloatToStr and FloatToShortest are checked for their exact text and for
 * reading back through the parsers. Currency amounts are int64 counts of ten-thousandths. Outputs
 * start at 99 so a test can tell whether a parser wrote them.
 */
#include "support/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/expect_refused.h"

namespace kvr {
namespace {

// Any number of leading zeros is accepted, and so is a sign on zero. Both int64 limits must be
// reached exactly, so reading min() must not overflow on the way there.
TEST(NumText, AcceptedIntegers) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"0042", 42},
        {"-17", -17},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"000000000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t value = 99;
        ASSERT_TRUE(TryParseInt64(c.text, value));
        EXPECT_EQ(value, c.value);
    }
}

// Refused inputs include a blank on either side, a point, an exponent, hex, doubled or trailing
// signs, a non-ASCII digit, and an embedded NUL (kept by the two-byte string_view). Values one
// past either int64 limit are refused too.
TEST(NumText, RefusedIntegers) {
    test::ExpectAllRefused<std::int64_t>({"", "+", "-", " 1", "1 ", "1.0", "1e3", "0x10", "--1", "+-1", "1-",
                                          "\xD9\xA1", "12a", std::string_view("1\0", 2), "9223372036854775808",
                                          "-9223372036854775809", "18446744073709551616", "99999999999999999999999"},
                                         TryParseInt64);
}

// A refused case expects the output to still hold 99, so TryParseInt32 must not write when it
// fails. -2147483647 - 1 spells the minimum without an out-of-range literal.
TEST(NumText, Int32Limits) {
    struct Case {
        const char* text;
        bool accepted;
        std::int32_t value;
    };
    const Case cases[] = {
        {"2147483647", true, 2147483647},  {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},          {"-2147483649", false, 0},
        {"4294967296", false, 0},          {"+2147483647", true, 2147483647},
        {"", false, 0},                    {"12 ", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t value = 99;
        EXPECT_EQ(TryParseInt32(c.text, value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 99);
    }
}

// Unlike the integer parsers, tabs and spaces around the number are accepted, and so is a bare
// leading or trailing point. Underflow gives zero rather than a refusal, keeping the sign: 1e-400
// reads as 0 and -1e-400 as -0.0.
TEST(NumText, AcceptedFloats) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5", 1.5},           {"-2", -2},          {".5", 0.5},         {"5.", 5},
        {"+3.25", 3.25},        {"3E-7", 3e-7},      {"3e7", 3e7},        {"1.5E+20", 1.5e20},
        {"  12.75  ", 12.75},   {"\t1\t", 1},        {"0", 0},            {"-0.0", -0.0},
        {"1.7976931348623157E308", std::numeric_limits<double>::max()},
        {"1e-400", 0},          {"-1e-400", -0.0},   {"4.9406564584124654E-324", 4.9406564584124654e-324},
        {"0.000000000000000000000000000000000001e-300", 0},
        {"12345678901234567890", 12345678901234567890.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 99;
        ASSERT_TRUE(TryParseFloat(c.text, value));
        EXPECT_EQ(value, c.value);
        // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign of a zero is checked separately.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

// Overflow is refused rather than turned into infinity. The last case is 1e335, written as 36
// digits before E300, so the check must cover the whole magnitude and not just the exponent.
TEST(NumText, RefusedFloats) {
    test::ExpectAllRefused<double>({"",      " ",     ".",      "-",       "+.",   "e5",   "1e",  "1e+",
                                    "1,5",   "1.5.2", "1 5",    "inf",     "-inf", "nan",  "NaN", "infinity",
                                    "0x1p3", "1e400", "-1e400", "1.8e308", "1d5",  "1.5f", "--1", "1e5.5",
                                    "100000000000000000000000000000000000e300"},
                                   TryParseFloat);
}

// The text FloatToStr gives the largest doubles rounds up past them; it
// still reads back, as the largest double, and nothing further out does.
TEST(NumText, TheLargestDoubleReadsBackFromItsFifteenDigits) {
    // The accepted cases place the point and the exponent differently, so the band is judged by
    // value and not by spelling. Even twenty-one digits that only just exceed the fifteen-digit
    // text are refused.
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    const double max = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"1.79769313486232E308", true, max},
        {"-1.79769313486232E308", true, -max},
        {"17976931348623.2E295", true, max},
        {"0.00179769313486232e311", true, max},
        {"1.7976931348623200E308", true, max},
        {"1.79769313486232000001E308", false, 0},
        {"1.79769313486233E308", false, 0},
        {"1.8E308", false, 0},
        {"1E309", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 99;
        EXPECT_EQ(TryParseFloat(c.text, value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 99);
    }
}

TEST(NumText, AcceptedCurrencies) {
    struct Case {
        const char* text;
        std::int64_t tenThousandths;
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"12.3456", 123456},
        {"-0.0005", -5},
        {"+7", 70000},
        {".5", 5000},
        {"5.", 50000},
        {"  2\t", 20000},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"000922337203685477.58070000", std::numeric_limits<std::int64_t>::max()},
        {"922337203685477.58074999", std::numeric_limits<std::int64_t>::max()},
        {"1.23456789", 12346},
        {"0.00015", 2},   // ties go to the even neighbour
        {"0.00025", 2},
        {"-0.00025", -2},
        {"0.000250001", 3},
        {"0.00004999", 0},
        {"1E-400", 0},
        {"1.5E3", 15000000},
        {"15E-5", 2},
        {"9.22337203685477E14", 9223372036854770000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t value = 99;
        ASSERT_TRUE(TryParseCurrency(c.text, value));
        EXPECT_EQ(value, c.tenThousandths);
    }
}

// 922337203685477.58075 is exactly half past max and ties to the even 5808, beyond int64, so it is
// refused. 1E15 would be 1e19 ten-thousandths, also out of range.
TEST(NumText, RefusedCurrencies) {
    test::ExpectAllRefused<std::int64_t>({"", " ", ".", "-", "1,5", "1.5.2", "inf", "nan", "0x10", "1e",
                                          "922337203685477.5808", "922337203685477.58075", "-922337203685477.5809",
                                          "1E15", "1E300", "1E1000000000000"},
                                         TryParseCurrency);
}

// A fraction drops its trailing zeros, and a whole amount is written without a point: 120000 gives
// 12. Each text is also parsed back, at both limits too.
TEST(NumText, CurrencyToStr) {
    struct Case {
        std::int64_t tenThousandths;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {123456, "12.3456"},
        {-5, "-0.0005"},
        {120000, "12"},
        {-1234500, "-123.45"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CurrencyToStr(c.tenThousandths), c.text);
        std::int64_t back = 0;
        ASSERT_TRUE(TryParseCurrency(CurrencyToStr(c.tenThousandths), back));
        EXPECT_EQ(back, c.tenThousandths);
    }
}

// At most 15 significant digits are kept, so 0.1 + 0.2 gives 0.3 and 1/3 gives 0.333333333333333.
// Plain form covers 1E-5 up to below 1E15; outside that, the E form is used with no plus sign and
// no padded exponent. Rounding happens before the form is chosen, so 0.0000099999999999999999
// gives 0.00001. Negative zero loses its sign, and non-finite values become INF, -INF and NAN.
TEST(NumText, FloatToStr) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {12.3456, "12.3456"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1234.5, "-1234.5"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {1.5e20, "1.5E20"},
        {-2.5e16, "-2.5E16"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {9.99999999999999999, "10"},
        {999999999999999.9, "1E15"},  // rounds to 16 digits before the point
        {0.0000099999999999999999, "0.00001"},
        {1e100, "1E100"},
        {1e-300, "1E-300"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

// Fifteen digits lose precision, so the round trip is checked within a relative 1e-14. For
// denorm_min that tolerance underflows to zero, so its text must read back exactly.
TEST(NumText, FloatToStrReadsBackWithinFifteenDigits) {
    const double samples[] = {12.3456, -0.000123, 98765.4321, 1.5e-7, 6.02214076e23, 42,
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
    for (double v : samples) {
        SCOPED_TRACE(v);
        double back = 0;
        ASSERT_TRUE(TryParseFloat(FloatToStr(v), back));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

// FloatToShortest writes the fewest digits that read back exactly, so 0.1 + 0.2 needs all 17.
// Exponents get a lowercase e, a sign and at least two digits, and any non-finite value becomes
// null. The second loop requires exact round trips, including 5e-324 and max.
TEST(NumText, FloatToShortest) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},          {1, "1"},         {-2, "-2"},       {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},  {1e20, "1e+20"},  {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToShortest(c.value), c.text);
    }
    const double samples[] = {0.1, 1.0 / 3, 123456.789, 5e-324, std::numeric_limits<double>::max(), -9.87e-10};
    for (double v : samples) {
        SCOPED_TRACE(v);
        double back = 0;
        ASSERT_TRUE(TryParseFloat(FloatToShortest(v), back));
        EXPECT_EQ(back, v);
    }
}

}  // namespace
}  // namespace kvr
