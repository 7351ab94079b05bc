// Decoding the escapes of QuickBooks' response texts.
#include <gtest/gtest.h>

#include "quickbooks/exchange/response_values.h"

namespace kvr::test {
namespace {

// The cases show that decoding runs a single pass, so "&amp;amp;" gives "&amp;". Decimal and hex
// references, with x or X and with leading zeros, all reach the same code point. A code point the
// Windows-1252 text cannot hold comes out as "?".
TEST(DecodeXmlReferences, NamedAndNumericReferencesBecomeTheirCharacters) {
    const struct {
        const char* sent;
        const char* stored;  // Windows-1252
    } cases[] = {
        {"Smith &amp; Jones", "Smith & Jones"},
        {"l&apos;\xc9glise &quot;&lt;x&gt;&quot;", "l'\xc9glise \"<x>\""},
        {"&amp;amp;", "&amp;"},
        {"Jos&#233; Jos&#xE9; Jos&#Xe9;", "Jos\xe9 Jos\xe9 Jos\xe9"},
        {"&#8364;&#x20AC;&#0000000065;", "\x80\x80" "A"},
        {"&#x141;ukasz &#128512;", "?ukasz ?"},
        {"&#x10FFFF;", "?"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(DecodeXmlReferences(c.sent), c.stored);
    }
}

// Each text has the shape of a reference but breaks a rule the decoder keeps: the name is unknown
// or not lowercase, the number is missing, malformed, signed, zero or beyond 0x10FFFF, or the ";"
// is missing. Each must come back byte for byte.
TEST(DecodeXmlReferences, WhatIsNoReferenceStaysAsItStands) {
    const char* const kept[] = {
        "AT&T",          "&",        "&;",           "&amp",           "&AMP;",           "&nbsp;",
        "&#;",           "&#x;",     "&#12a;",       "&#x110000;",     "&#99999999999;",  "&#0;",
        "&# 65;",        "a & b; c", "&#-65;",
    };
    for (const char* text : kept) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeXmlReferences(text), text);
    }
    // A ";" far beyond the "&" ends no reference.
    const std::string far = "&#" + std::string(40, '0') + "65;";
    // Read as a number, the forty zeros and "65" would give 65, which is a valid character, so
    // only the distance between "&" and ";" can cause the refusal.
    EXPECT_EQ(DecodeXmlReferences(far), far);
}

}  // namespace
}  // namespace kvr::test
