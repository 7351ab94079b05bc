// Reader and writer of the CSV table file: optional definitions, a header
// line of column titles and one line per row.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/collation.h"
#include "support/datetime.h"
#include "support/errors.h"
#include "support/numtext.h"
#include "tables/csv_format_layout.h"
#include "tables/csv_text.h"
#include "tables/memtable.h"
#include "tables/read_progress.h"
#include "tables/table_formats.h"

namespace kvr {

namespace {

using csv::DefinitionItem;
using csv::LineReader;
using csv::Quote;
using csv::ValueReader;

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldCase(c);
    return out;
}

// ---------------------------------------------------------------- reading

// A Size or display width: a decimal number, never negative.
int ParseCount(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParseInt32(text, value) || value < 0) {
        throw EConvertError(FormatMessage("''%s'' is not a valid integer value", {text}));
    }
    return value;
}

bool HasOption(const std::vector<DefinitionItem>& items, std::size_t first, std::string_view word) {
    for (std::size_t i = first; i < items.size(); ++i) {
        if (!items[i].Quoted && items[i].Text == word) return true;
    }
    return false;
}

std::string_view ItemText(const std::vector<DefinitionItem>& items, std::size_t i) {
    return i < items.size() ? std::string_view(items[i].Text) : std::string_view();
}

// The name before the first "=", and the items after it.
struct Definition {
    std::string_view Name;
    std::vector<DefinitionItem> Items;
};

Definition SplitDefinition(std::string_view text) {
    const std::size_t end = text.find(csv::kDefinitionNameEnd);
    if (end == std::string_view::npos) return {text, {}};
    return {text.substr(0, end), csv::SplitDefinitionItems(text.substr(end + 1))};
}

bool IsDefinitionMarker(std::string_view value) {
    for (const std::string_view marker : {csv::kFileVersionMarker, csv::kTableDefStart, csv::kTableDefEnd,
                                          csv::kIndexDefStart, csv::kIndexDefEnd}) {
        if (value == marker) return true;
    }
    return false;
}

// A line is never taken in part: a quote left open at its end means the
// file was cut short or damaged there, and a value read up to the end of
// the line (the "4" of a "450") would be stored as if it were whole.
bool NextWholeLine(LineReader& lines, std::string_view& line) {
    if (!lines.Next(line)) return false;
    if (csv::EndsInsideQuotes(line)) {
        throw EDatabaseError(FormatMessage("Line %s ends inside a quoted value; the file is cut short or damaged.",
                                           {std::to_string(lines.LineNumber())}));
    }
    return true;
}

class CsvTableReader {
public:
    CsvTableReader(TMemTable& table, std::string_view bytes) : table_(table), bytes_(bytes), lines_(bytes) {}

    void Read() {
        std::string_view header;
        const bool hasHeader = ReadDefinitions(header);
        if (!table_.Active() && table_.FieldDefs.Count() > 0) table_.Open();
        if (!hasHeader) {
            if (table_.FieldCount() == 0) FailFieldCount();
            return;
        }
        const std::vector<int> columns = table_.FieldCount() > 0 ? MapColumns(header) : CreateTextFields(header);
        ReadRows(columns);
    }

private:
    [[noreturn]] static void FailFieldCount() {
        throw EDatabaseError("Couldnt determine field count for load.");
    }

    // Runs through the definition lines; true with the header line when one follows.
    bool ReadDefinitions(std::string_view& header) {
        bool inTable = false;
        bool inIndexes = false;
        std::string_view line;
        while (NextWholeLine(lines_, line)) {
            const std::string first = ValueReader(line).Next();
            if (first == csv::kFileVersionMarker) continue;
            if (first == csv::kTableDefStart) {
                table_.Close();
                table_.FieldDefs.Clear();
                inTable = true;
                inIndexes = false;
            } else if (first == csv::kTableDefEnd) {
                if (!table_.Active()) table_.Open();
                inTable = false;
                inIndexes = false;
            } else if (first == csv::kIndexDefStart) {
                table_.IndexDefs.Clear();
                if (table_.Active()) table_.UpdateIndexes();
                inIndexes = true;
            } else if (first == csv::kIndexDefEnd) {
                // An inactive table creates its indexes when it opens.
                if (table_.Active()) table_.UpdateIndexes();
                inIndexes = false;
            } else if (inTable) {
                if (inIndexes) {
                    ReadIndexDefinition(first);
                } else {
                    ReadFieldDefinition(first);
                }
            } else {
                header = line;
                return true;
            }
        }
        return false;
    }

    // Items: type, Size, display label, edit mask, display width, then the
    // flags, the kind and the default expression.
    void ReadFieldDefinition(std::string_view text) {
        const Definition def = SplitDefinition(text);
        const std::vector<DefinitionItem>& items = def.Items;
        const std::string_view typeName = ItemText(items, 0);
        const std::optional<FieldType> type = FieldTypeFromName(typeName);
        if (!type || !IsLoadableFieldType(*type)) {
            throw EDatabaseError(FormatMessage("Unknown field type (%s) in CSV file. (%s)", {typeName, text}));
        }
        const int size = ParseCount(ItemText(items, 1));
        const int width = ParseCount(ItemText(items, 4));
        constexpr std::size_t kFirstFlag = 5;
        std::string_view kind;
        std::string_view defaultExpression;
        if (items.size() > 6) {
            kind = items[items.size() - 2].Text;
            defaultExpression = items.back().Text;
        } else if (items.size() == 6) {
            kind = items[5].Text;
        }
        TFieldDef& field = table_.FieldDefs.Add(std::string(def.Name), *type, size,
                                                HasOption(items, kFirstFlag, csv::kRequiredFlag));
        field.DisplayLabel = ItemText(items, 2);
        field.EditMask = ItemText(items, 3);
        field.DisplayWidth = width;
        field.ReadOnly = HasOption(items, kFirstFlag, csv::kReadOnlyFlag);
        field.Visible = !HasOption(items, kFirstFlag, csv::kInvisibleFlag);
        field.Kind = FieldKindFromName(kind);
        field.DefaultExpression = defaultExpression;
    }

    // Items: field list, display name, then the options.
    void ReadIndexDefinition(std::string_view text) {
        const Definition def = SplitDefinition(text);
        constexpr std::size_t kFirstOption = 2;
        TIndexOptions options = 0;
        if (HasOption(def.Items, kFirstOption, csv::kDescendingOption)) options |= ixDescending;
        if (HasOption(def.Items, kFirstOption, csv::kCaseInsensitiveOption)) options |= ixCaseInsensitive;
        if (HasOption(def.Items, kFirstOption, csv::kNonMaintainedOption)) options |= ixNonMaintained;
        if (HasOption(def.Items, kFirstOption, csv::kUniqueOption)) options |= ixUnique;
        TIndexDef& index =
            table_.IndexDefs.Add(std::string(def.Name), std::string(ItemText(def.Items, 0)), options);
        if (def.Items.size() > 1) index.DisplayName = def.Items[1].Text;
    }

    // Field position per column, -1 for a column no field's title matches.
    std::vector<int> MapColumns(std::string_view header) const {
        std::unordered_map<std::string, int> byTitle;
        for (int i = 0; i < table_.FieldCount(); ++i) byTitle.emplace(Folded(table_.Fields(i).DisplayName()), i);
        std::vector<int> columns;
        ValueReader titles(header);
        while (!titles.AtEnd()) {
            const auto found = byTitle.find(Folded(titles.Next()));
            columns.push_back(found == byTitle.end() ? -1 : found->second);
        }
        return columns;
    }

    // A table without fields gets one text field per distinct column title;
    // an empty title names no field and its column is ignored.
    std::vector<int> CreateTextFields(std::string_view header) {
        std::unordered_map<std::string, int> byTitle;
        std::vector<int> columns;
        ValueReader titles(header);
        while (!titles.AtEnd()) {
            const std::string title = titles.Next();
            if (title.empty()) {
                columns.push_back(-1);
                continue;
            }
            const auto [entry, added] = byTitle.emplace(Folded(title), table_.FieldDefs.Count());
            if (added) table_.FieldDefs.Add(title, FieldType::String, csv::kDefaultTextFieldSize);
            columns.push_back(entry->second);
        }
        if (table_.FieldDefs.Count() == 0) FailFieldCount();
        table_.Open();
        return columns;
    }

    // A line gives values while titles remain and at least two characters are
    // unread, so neither the final delimiter nor an empty last value is taken.
    void ReadRows(const std::vector<int>& columns) {
        TRowsRead rowsRead(bytes_.size());
        std::string_view line;
        while (NextWholeLine(lines_, line)) {
            // A row that fails is left pending; the table abandons it when the load ends.
            table_.Append();
            ValueReader values(line);
            for (std::size_t column = 0; column < columns.size() && values.Remaining() >= 2; ++column) {
                const std::string value = values.Next();
                if (columns[column] < 0) continue;
                TField& field = table_.Fields(columns[column]);
                if (field.Kind == FieldKind::Data) Assign(field, value);
            }
            table_.Post();
            rowsRead.RowRead(static_cast<std::size_t>(line.data() - bytes_.data()) + line.size());
        }
        rowsRead.Finished();
    }

    static void Assign(TField& field, const std::string& value) {
        switch (ValueClassOf(field.DataType())) {
            case ValueClass::Text:
                field.SetAsString(csv::UnescapeText(value));
                break;
            case ValueClass::Bytes:
                field.SetValue(TFieldValue(csv::DecodeSixBit(value)));
                break;
            case ValueClass::Boolean:
                field.SetAsBoolean(value == csv::kTrueText);
                break;
            default:
                field.SetAsString(value);
        }
    }

    TMemTable& table_;
    std::string_view bytes_;
    LineReader lines_;
};

// ---------------------------------------------------------------- writing

[[noreturn]] void FailUnwritable(std::string_view owner, std::string_view name, std::string_view reason) {
    throw EStreamError(
        FormatMessage("%s '%s' cannot be written to a CSV table file: %s", {owner, name, reason}));
}

// A definition is one line and its name ends at the first "=": line-end
// bytes anywhere, or "=" in a name, would make the file read back differently.
void CheckDefinitionText(std::string_view owner, std::string_view name,
                         std::initializer_list<std::string_view> attributes) {
    const auto breaksLine = [](std::string_view text) {
        return text.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos;
    };
    if (name.find(csv::kDefinitionNameEnd) != std::string_view::npos) FailUnwritable(owner, name, "its name holds \"=\"");
    bool breaks = breaksLine(name);
    for (const std::string_view attribute : attributes) breaks = breaks || breaksLine(attribute);
    if (breaks) FailUnwritable(owner, name, "its definition holds a line break or NUL byte");
}

// The reader takes a header line whose first title is a marker for that
// marker, and the rows would then be read as definitions.
void CheckFirstTitle(const TField& field) {
    if (IsDefinitionMarker(field.DisplayName())) {
        FailUnwritable("Field", field.FieldName(), "its display label is a definition marker");
    }
}

// The reader resolves the type name and reads Size and display width as
// counts, never negative.
void CheckFieldDefinition(const TField& field) {
    CheckDefinitionText("Field", field.FieldName(), {field.DisplayName(), field.EditMask, field.DefaultExpression});
    if (!IsLoadableFieldType(field.DataType())) {
        FailUnwritable("Field", field.FieldName(),
                       FormatMessage("its type (%s) cannot be loaded", {FieldTypeName(field.DataType())}));
    }
    if (field.Size() < 0 || field.DisplayWidth < 0) {
        FailUnwritable("Field", field.FieldName(), "its size or display width is negative");
    }
}

std::string FieldDefinitionText(const TField& field) {
    CheckFieldDefinition(field);
    std::string text = field.FieldName();
    text += csv::kDefinitionNameEnd;
    text += FieldTypeName(field.DataType());
    text += ',' + std::to_string(field.Size());
    text += ',' + Quote(field.DisplayName());
    text += ',' + Quote(field.EditMask);
    text += ',' + std::to_string(field.DisplayWidth);
    if (field.Required) (text += ',') += csv::kRequiredFlag;
    if (field.ReadOnly) (text += ',') += csv::kReadOnlyFlag;
    if (!field.Visible) (text += ',') += csv::kInvisibleFlag;
    (text += ',') += FieldKindName(field.Kind);
    text += ',' + Quote(field.DefaultExpression);
    return text;
}

std::string IndexDefinitionText(const TIndexDef& index) {
    CheckDefinitionText("Index", index.Name, {index.Fields, index.DisplayName});
    std::string text = index.Name;
    text += csv::kDefinitionNameEnd;
    text += Quote(index.Fields);
    text += ',' + Quote(index.DisplayName);
    if (index.Options & ixDescending) (text += ',') += csv::kDescendingOption;
    if (index.Options & ixCaseInsensitive) (text += ',') += csv::kCaseInsensitiveOption;
    if (index.Options & ixNonMaintained) (text += ',') += csv::kNonMaintainedOption;
    if (index.Options & ixUnique) (text += ',') += csv::kUniqueOption;
    return text;
}

// No number text reads as an infinity or NaN.
std::string FloatText(const TField& field, double value) {
    if (!std::isfinite(value)) FailUnwritable("Field", field.FieldName(), "its value is not a finite number");
    return FloatToStr(value);
}

// The text forms hold only the dates the reader can encode.
std::string DateTimeText(const TField& field, double value) {
    try {
        switch (field.DataType()) {
            case FieldType::Date: return FormatDate(value);
            case FieldType::Time: return FormatTime(value);
            default: return FormatDateTime(value);
        }
    } catch (const EConvertError&) {
        FailUnwritable("Field", field.FieldName(), "its value is not a date from 01/01/0001 to 31/12/9999");
    }
}

// The unquoted text of a non-null value.
std::string ValueText(const TField& field, const TFieldValue& value) {
    switch (ValueClassOf(field.DataType())) {
        case ValueClass::Text: return csv::EscapeText(std::get<std::string>(value));
        case ValueClass::Bytes: return csv::EncodeSixBit(std::get<std::string>(value));
        case ValueClass::Boolean: return std::string(std::get<bool>(value) ? csv::kTrueText : csv::kFalseText);
        case ValueClass::Integer:
        case ValueClass::LargeInt: return std::to_string(std::get<std::int64_t>(value));
        case ValueClass::Float: return FloatText(field, std::get<double>(value));
        case ValueClass::Currency: return CurrencyToStr(std::get<std::int64_t>(value));
        case ValueClass::DateTime: return DateTimeText(field, std::get<double>(value));
    }
    return {};
}

void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += csv::kLineEnd;
}

}  // namespace

void ReadCsvTable(TMemTable& table, std::string_view bytes) { CsvTableReader(table, bytes).Read(); }

std::optional<std::vector<std::string>> CsvHeaderTitles(std::string_view bytes) {
    LineReader lines(bytes);
    std::string_view header;
    if (!lines.Next(header)) return std::vector<std::string>{};
    ValueReader values(header);
    std::vector<std::string> titles;
    while (!values.AtEnd()) titles.push_back(values.Next());
    if (!titles.empty() && IsDefinitionMarker(titles.front())) return std::nullopt;
    return titles;
}

std::string WriteCsvTable(const TMemTable& table) {
    std::vector<const TField*> stored;
    for (int i = 0; i < table.FieldCount(); ++i) {
        if (IsStoredKind(table.Fields(i).Kind)) stored.push_back(&table.Fields(i));
    }

    if (!stored.empty()) CheckFirstTitle(*stored.front());

    std::string out;
    AppendLine(out, Quote(csv::kFileVersionMarker) + csv::kFieldDelimiter + Quote(csv::kFileVersion));
    AppendLine(out, Quote(csv::kTableDefStart));
    for (const TField* field : stored) AppendLine(out, Quote(FieldDefinitionText(*field)));
    AppendLine(out, Quote(csv::kIndexDefStart));
    for (int i = 0; i < table.IndexDefs.Count(); ++i) AppendLine(out, Quote(IndexDefinitionText(table.IndexDefs[i])));
    AppendLine(out, Quote(csv::kIndexDefEnd));
    AppendLine(out, Quote(csv::kTableDefEnd));

    // Every value, the last included, is followed by a delimiter: the field
    // delimiter between values and the record delimiter after the last.
    const auto appendValue = [&](std::string_view text, bool last) {
        out += text;
        out += last ? csv::kRecordDelimiter : csv::kFieldDelimiter;
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        appendValue(Quote(stored[i]->DisplayName()), i + 1 == stored.size());
    }
    out += csv::kLineEnd;

    table.ForEachStoredRow([&](RowStatus, const std::function<TFieldValue(int)>& value) {
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const TFieldValue v = value(stored[i]->Index());
            appendValue(IsNullValue(v) ? std::string() : Quote(ValueText(*stored[i], v)),
                        i + 1 == stored.size());
        }
        out += csv::kLineEnd;
    });
    return out;
}

}  // namespace kvr
