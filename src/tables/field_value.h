// A field value as it crosses between a memory table and a table file reader
// or writer. Which alternative a field uses follows its ValueClass:
//   Integer, LargeInt        -> std::int64_t
//   Currency                 -> std::int64_t, in ten-thousandths
//   Float, DateTime          -> double (date-times as day counts)
//   Boolean                  -> bool
//   Text, Bytes              -> std::string (Windows-1252 text, raw bytes)
//   null                     -> std::monostate
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tables/field_types.h"

namespace kvr {

using TFieldValue = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

inline bool IsNullValue(const TFieldValue& value) { return std::holds_alternative<std::monostate>(value); }

// The value that assigning text (AsString) stores in a field of the type:
// empty text is null for every type but the text and byte types, which take
// text as it stands (uncut). Text that does not convert, and a number beyond
// what the type holds, fail with the type's conversion message, naming the
// field as fieldName.
TFieldValue ValueFromText(FieldType type, std::string_view text, std::string_view fieldName);

// Fails with the conversion message of a field of the type, naming the
// field as fieldName, for a value it cannot hold, shown as valueText: text
// that is no value of the type, or a number beyond what it holds. The same
// message serves both, so a number never wraps into range.
[[noreturn]] void FailNotConvertible(FieldType type, std::string_view valueText, std::string_view fieldName);

}  // namespace kvr
