// The JSON form of a memory table.
#include "table_json.h"

#include <cstdint>
#include <string_view>

#include "json_text.h"
#include "support/codepage.h"
#include "support/numtext.h"

namespace kvr::tool {

namespace {

// Two lowercase hex digits per byte, high half first: byte 165 gives "a" from 165 >> 4 = 10 and
// "5" from 165 & 15; empty bytes give an empty string.
std::string HexBytes(std::string_view bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Through unsigned char, so that bytes above 127 index 0 to 15 and not below the digit
        // table.
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

std::string JsonValue(const TField& field) {
    // A null field is JSON null whatever its type.
    if (field.IsNull()) return "null";
    const TFieldValue value = field.Value();
    switch (ValueClassOf(field.DataType())) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: return std::to_string(std::get<std::int64_t>(value));
        case ValueClass::Boolean: return JsonBool(std::get<bool>(value));
        case ValueClass::Float:
        // A date and time is printed as its plain floating number, not as a date text.
        case ValueClass::DateTime: return FloatToShortest(std::get<double>(value));
        case ValueClass::Currency:
            // Currency is kept as an integer in ten-thousandths: 125000 prints as 12.5.
            return FloatToShortest(static_cast<double>(std::get<std::int64_t>(value)) / 10000.0);
        case ValueClass::Text: return JsonString(AnsiToUtf8(std::get<std::string>(value)));
        // Bytes become a JSON string of hex digits, since JSON has no byte type.
        case ValueClass::Bytes: return JsonString(HexBytes(std::get<std::string>(value)));
    }
    return "null";
}

std::string Text(std::string_view ansi) { return JsonString(AnsiToUtf8(ansi)); }

}  // namespace

// Fields, indexes and rows are written in that order into one string that is returned whole.
std::string TableJson(TMemTable& table) {
    std::string out = "{\"fields\":[";
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField& f = table.Fields(i);
        if (i > 0) out += ',';
        out += "{\"name\":" + Text(f.FieldName()) + ",\"type\":" + JsonString(FieldTypeName(f.DataType())) +
               ",\"size\":" + std::to_string(f.Size()) + ",\"label\":" + Text(f.DisplayLabel) +
               ",\"mask\":" + Text(f.EditMask) + ",\"width\":" + std::to_string(f.DisplayWidth) +
               ",\"required\":" + JsonBool(f.Required) + ",\"readonly\":" + JsonBool(f.ReadOnly) +
               ",\"visible\":" + JsonBool(f.Visible) + ",\"kind\":" + JsonString(FieldKindName(f.Kind)) +
               ",\"default\":" + Text(f.DefaultExpression) + "}";
    }
    out += "],\"indexes\":[";
    for (int i = 0; i < table.IndexDefs.Count(); ++i) {
        const TIndexDef& d = table.IndexDefs[i];
        if (i > 0) out += ',';
        // Each option is one flag of Options, read by a bitwise and.
        out += "{\"name\":" + Text(d.Name) + ",\"fields\":" + Text(d.Fields) +
               ",\"descending\":" + JsonBool(d.Options & ixDescending) +
               ",\"caseInsensitive\":" + JsonBool(d.Options & ixCaseInsensitive) +
               ",\"nonMaintained\":" + JsonBool(d.Options & ixNonMaintained) +
               ",\"unique\":" + JsonBool(d.Options & ixUnique) + "}";
    }
    out += "],\"rows\":[";
    if (table.Active()) {
        bool firstRow = true;
        for (table.First(); !table.Eof(); table.Next()) {
            if (!firstRow) out += ',';
            firstRow = false;
            // Each row carries its RecordStatus as a number, then its values in field order, so
            // they line up with the fields array.
            out += "{\"status\":" + std::to_string(table.RecordStatus()) + ",\"values\":[";
            for (int i = 0; i < table.FieldCount(); ++i) {
                if (i > 0) out += ',';
                out += JsonValue(table.Fields(i));
            }
            out += "]}";
        }
    }
    out += "]}\n";
    return out;
}

}  // namespace kvr::tool
