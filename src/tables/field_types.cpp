// The type table of the table file formats and the classes of values.
#include "tables/field_types.h"

#include <array>
#include <limits>

namespace kvr {

namespace {

// Indexed by type code, with kFieldTypeCount entries so every enumerator has a name; an entry's
// position is the code stored in files, so reordering entries would change what files read back
// as.
constexpr std::array<std::string_view, kFieldTypeCount> kTypeNames = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency",
    "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo",
    "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar",
    "WideString", "LargeInt", "ADT", "Array", "Reference", "DataSet", "HugeBlob", "HugeClob",
    "Variant", "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField", "FixedWideChar",
    "WideMemo", "SQLTimeStamp", "String", "LongWord", "ShortInt", "Byte", "Extended",
    "Connection", "Params", "Stream", "SQLTimeStampOffset", "Object", "Single",
};

constexpr std::array<std::string_view, 5> kKindNames = {"Data", "Calculated", "Lookup", "InternalCalc",
                                                        "Aggregate"};

// Widens a type's limits to 64 bits, which every type used here fits: std::uint32_t gives {0,
// 4294967295} and std::int8_t gives {-128, 127}.
template <typename T>
constexpr IntegerRange FullRange() {
    using Limits = std::numeric_limits<T>;
    return {static_cast<std::int64_t>(Limits::min()), static_cast<std::int64_t>(Limits::max())};
}

}  // namespace

// The enum's byte can hold codes up to 255, so a code past the table reads as "Unknown" instead of
// indexing out of bounds.
std::string_view FieldTypeName(FieldType type) {
    const auto code = static_cast<std::size_t>(type);
    return code < kTypeNames.size() ? kTypeNames[code] : kTypeNames[0];
}

// A linear scan from code 0, so the first of repeated names wins: a String2 field, written under
// the name "String", reads back as String.
std::optional<FieldType> FieldTypeFromName(std::string_view name) {
    for (std::size_t code = 0; code < kTypeNames.size(); ++code) {
        if (kTypeNames[code] == name) return static_cast<FieldType>(code);
    }
    return std::nullopt;
}

// The gaps are Cursor (22), Reference and DataSet (28, 29), Variant, Interface and IDispatch (32
// to 34), and every code from Connection (46) up, Single included.
bool IsLoadableFieldType(FieldType type) {
    const int code = static_cast<int>(type);
    return (code >= 1 && code <= 21) || (code >= 23 && code <= 27) || code == 30 || code == 31 ||
           (code >= 35 && code <= 45);
}

// Any type not listed falls to Text through the default branch: Unknown, Memo, WideString, Guid,
// ADT and Array among them.
ValueClass ValueClassOf(FieldType type) {
    switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::ShortInt:
        case FieldType::Byte:
        case FieldType::LongWord:
            return ValueClass::Integer;
        case FieldType::LargeInt:
            return ValueClass::LargeInt;
        case FieldType::Boolean:
            return ValueClass::Boolean;
        case FieldType::Float:
        case FieldType::Extended:
        case FieldType::Single:
            return ValueClass::Float;
        case FieldType::Currency:
        case FieldType::BCD:
        case FieldType::FMTBcd:
            return ValueClass::Currency;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
        case FieldType::SQLTimeStamp:
        case FieldType::SQLTimeStamp2:
            return ValueClass::DateTime;
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
        case FieldType::HugeBlob:
            return ValueClass::Bytes;
        default:
            return ValueClass::Text;
    }
}

// String2 counts alongside String, as both carry the stored name "String"; Memo and WideMemo are
// not sized text.
bool IsSizedTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::String2 || type == FieldType::FixedChar ||
           type == FieldType::WideString || type == FieldType::FixedWideChar;
}

// Every type not listed gets the 32-bit signed range, AutoInc and Integer but also non-integer
// types; Word, for instance, gives {0, 65535}.
IntegerRange IntegerRangeOf(FieldType type) {
    switch (type) {
        case FieldType::SmallInt: return FullRange<std::int16_t>();
        case FieldType::Word: return FullRange<std::uint16_t>();
        case FieldType::ShortInt: return FullRange<std::int8_t>();
        case FieldType::Byte: return FullRange<std::uint8_t>();
        case FieldType::LongWord: return FullRange<std::uint32_t>();
        case FieldType::LargeInt: return FullRange<std::int64_t>();
        default: return FullRange<std::int32_t>();
    }
}

// Calculated, Lookup and Aggregate fields are left out of what a table holds and writes.
bool IsStoredKind(FieldKind kind) { return kind == FieldKind::Data || kind == FieldKind::InternalCalc; }

// Indexes kKindNames by the enum value, so the array's order must follow the FieldKind
// enumerators.
std::string_view FieldKindName(FieldKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// Matching is exact, so "lookup" gives Data, not Lookup; a caller cannot tell an unknown name from
// "Data".
FieldKind FieldKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (kKindNames[i] == name) return static_cast<FieldKind>(i);
    }
    return FieldKind::Data;
}

}  // namespace kvr
