// Locale-free number parsing and formatting for the field conversions and table files.
#include "support/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "support/trim.h"

namespace kvr {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True iff text is [+-]digits[.digits][(e|E)[+-]digits] with at least one
// mantissa digit; from_chars alone would also take "inf", "nan" and hex forms.
bool IsDecimalNumber(std::string_view text) {
    // Accepts forms such as "1.", ".5" and "-2.5E+3" and refuses "." and "1e": the sign, the point
    // and the exponent marker never count as digits.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    // Anything left over, such as a blank or "1x", refuses the whole text, since nothing is
    // trimmed here.
    return i == text.size();
}

// A decimal number (already checked by IsDecimalNumber) as its significant
// digits, without leading or trailing zeros, and the power of ten that puts
// the decimal point before the first of them: the value is
// 0.digits x 10^exponent. Zero has no digits.
struct DecimalParts {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

// Worked example: "-0.00120e3" gives negative, digits "12" (the trailing zero is dropped), pointAt
// -2 from the two zeros after the point, exponent 3, so 0.12 x 10^1 = -1.2.
DecimalParts SplitDecimal(std::string_view text) {
    // Exponents beyond this decide nothing, and stopping here keeps the sum from overflowing.
    constexpr long long kExponentCap = 1'000'000;
    DecimalParts parts;
    std::size_t i = 0;
    // The text has passed IsDecimalNumber, so it holds a digit and indexing its first character is
    // in range.
    if (text[i] == '+' || text[i] == '-') parts.negative = text[i++] == '-';
    long long pointAt = 0;
    bool afterPoint = false;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else if (parts.digits.empty() && text[i] == '0') {
            if (afterPoint) --pointAt;
        } else {
            parts.digits += text[i];
            // Once a significant digit is seen, zeros inside the number are kept as digits, and
            // each digit before the point moves the point one place right.
            if (!afterPoint) ++pointAt;
        }
    }
    while (!parts.digits.empty() && parts.digits.back() == '0') parts.digits.pop_back();
    long long exponent = 0;
    // After the digits and the point only an exponent can remain, because the text was validated.
    if (i < text.size()) {
        ++i;  // the 'e'
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
        for (; i < text.size(); ++i) {
            // Once the exponent reaches the cap, further digits are ignored, so
            // "1e99999999999999999999" cannot overflow long long.
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    parts.exponent = pointAt + exponent;
    return parts;
}

// FloatToStr rounds the largest double, 1.7976931348623157E308, up to this
// text, 0.179769313486232 x 10^309, which lies beyond it.
constexpr std::string_view kLargestDoubleDigits = "179769313486232";
constexpr long long kLargestDoubleExponent = 309;

// With a nonzero first digit, a smaller exponent means a smaller value, and at equal exponents
// comparing digit strings without trailing zeros orders them by value.
bool IsAtMostLargestDoubleText(const DecimalParts& parts) {
    return parts.exponent < kLargestDoubleExponent ||
           (parts.exponent == kLargestDoubleExponent && parts.digits <= kLargestDoubleDigits);
}

}  // namespace

// No blanks are trimmed. For a negative number the limit is 2^63, so "-9223372036854775808" parses
// even though its magnitude exceeds the int64 maximum.
bool TryParseInt64(std::string_view text, std::int64_t& result) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // value*10+digit stays within the limit exactly when value <= (limit-digit)/10. For
        // example, 922337203685477580 with digit 8 exceeds (limit-8)/10 and is refused.
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // The unsigned negation wraps, so a magnitude of 2^63 becomes the int64 minimum.
    result = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

// The text is parsed at 64 bits and then range-checked, so "2147483648" is refused while
// "-2147483648" is accepted.
bool TryParseInt32(std::string_view text, std::int32_t& result) {
    std::int64_t wide = 0;
    if (!TryParseInt64(text, wide)) return false;
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) return false;
    result = static_cast<std::int32_t>(wide);
    return true;
}

bool TryParseFloat(std::string_view text, double& result) {
    text = Trim(text, IsBlankOrTab);
    if (!IsDecimalNumber(text)) return false;
    std::string_view digits = text;
    // A leading "+" is dropped because from_chars does not accept one.
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    // from_chars reports both overflow and underflow this way; the split digits decide which one
    // it is.
    if (ec == std::errc::result_out_of_range) {
        const DecimalParts parts = SplitDecimal(text);
        // An exponent at or below zero means a magnitude below 0.1, so an out-of-range value here
        // is too small and becomes a signed zero; "1e-400" gives 0.
        const bool underflow = parts.digits.empty() || parts.exponent <= 0;
        if (underflow) {
            result = parts.negative ? -0.0 : 0.0;
            return true;
        }
        // Worked example: "1.79769313486232E308" gives digits 179769313486232 at exponent 309 and
        // reads as the largest double, while "1.8e308" gives "18", which sorts above it, and is
        // refused.
        if (!IsAtMostLargestDoubleText(parts)) return false;
        const double largest = std::numeric_limits<double>::max();
        result = parts.negative ? -largest : largest;
        return true;
    }
    if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
    result = value;
    return true;
}

// The text is rounded to ten-thousandths, with ties going to the even count.
bool TryParseCurrency(std::string_view text, std::int64_t& tenThousandths) {
    constexpr long long kDecimals = 4;  // of kCurrencyScale
    constexpr long long kMostDigits = 19;  // of a 64-bit count
    text = Trim(text, IsBlankOrTab);
    if (!IsDecimalNumber(text)) return false;
    const DecimalParts parts = SplitDecimal(text);
    // The digits of the count before its decimal point.
    const long long whole = parts.exponent + kDecimals;
    // When whole is below zero, the value is under 0.00001, less than half a unit, so it is 0.
    // When whole is exactly 0, the rounding step below still decides; 0.00006 gives 1.
    if (parts.digits.empty() || whole < 0) {
        tenThousandths = 0;
        return true;
    }
    if (whole > kMostDigits) return false;
    const std::uint64_t limit =
        parts.negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const auto count = static_cast<std::size_t>(whole);
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Positions past the significant digits are zeros: "100" has digits "1" at exponent 3, so
        // whole is 7 and the count is 1000000.
        const std::uint64_t digit = i < parts.digits.size() ? static_cast<std::uint64_t>(parts.digits[i] - '0') : 0;
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (count < parts.digits.size()) {
        // The digits have no trailing zeros, so any after the first dropped one make it more than a tie.
        const char dropped = parts.digits[count];
        const bool beyondTie = parts.digits.size() > count + 1;
        if (dropped > '5' || (dropped == '5' && (beyondTie || (magnitude & 1) != 0))) {
            // Rounding up from the limit would leave the 64-bit range, so the text is refused.
            if (magnitude == limit) return false;
            ++magnitude;
        }
    }
    tenThousandths = parts.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

std::string CurrencyToStr(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic also handles the int64 minimum.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
    const auto scale = static_cast<std::uint64_t>(kCurrencyScale);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / scale);
    // Adding the scale before taking the text and dropping its first character keeps the leading
    // zeros of the decimals: 10050 gives "0050", then "005", so the result is "1.005".
    std::string decimals = std::to_string(magnitude % scale + scale).substr(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    if (!decimals.empty()) text += '.' + decimals;
    return text;
}

// Infinities and NaN give fixed words. Other values give 15 significant digits, written plainly
// for decimal exponents -5 to 14 and otherwise as digits, "E" and the exponent, so 1e15 gives
// "1E15".
std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // Rounding to 15 significant digits first decides both the digits and the
    // exponent, so 0.1 + 0.2 shows as "0.3" and 9.99999999999999999 as "10".
    char buf[64];
    // A precision of 14 digits after the point yields 15 significant digits in the form
    // d.dddddddddddddde±x.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const std::size_t ePos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (IsDigit(c)) digits.push_back(c);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent >= -5 && exponent < 15) {
        // Example: 0.0015 has digits "15" and exponent -3, which gives "0." plus two zeros plus
        // "15".
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (count <= exponent + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out.append(digits, static_cast<std::size_t>(exponent + 1));
        }
        return out;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
}

// Gives the shortest text that from_chars reads back as the same double; NaN and the infinities
// give "null".
std::string FloatToShortest(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

}  // namespace kvr
