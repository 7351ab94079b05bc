// Field-list texts, field definitions from them, and value copying.
#include "tables/util_table.h"

#include <unordered_set>
#include <vector>

#include "support/collation.h"
#include "support/errors.h"
#include "support/numtext.h"

namespace kvr {

namespace {

// Comma lists: an item holding a blank, a comma or a double quote is quoted,
// with embedded quotes doubled, so names such as "Last Name" read back unchanged.
std::string JoinCommaList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ',';
        const std::string& item = items[i];
        // Items without a blank, comma or quote go in bare, an empty item included, which leaves
        // nothing between its commas.
        if (item.find_first_of(" ,\"") == std::string::npos) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            // For example a"b is written as "a""b".
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> SplitCommaList(std::string_view text) {
    std::vector<std::string> items;
    // An empty text gives no items at all, not one empty item, so a list of a single empty name
    // does not survive a join and split.
    if (text.empty()) return items;
    std::string item;
    // quoted toggles at each lone double quote anywhere in an item, so a"b,c"d reads as the one
    // item ab,cd.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes yields one quote character, and the second is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                item += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                item += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            items.push_back(std::move(item));
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item is always pushed, so "a,b," gives a, b and an empty third item.
    items.push_back(std::move(item));
    return items;
}

void CopyValue(TField& target, const TField& source) {
    // Chosen by the target's type; every other type, Boolean and Variant included, goes through
    // the source's text.
    switch (target.DataType()) {
        case FieldType::Integer: target.SetAsInteger(source.AsInteger()); break;
        case FieldType::Float: target.SetAsFloat(source.AsFloat()); break;
        case FieldType::Currency: target.SetAsCurrency(source.AsCurrency()); break;
        case FieldType::DateTime: target.SetAsDateTime(source.AsDateTime()); break;
        default: target.SetAsString(source.AsString()); break;
    }
}

}  // namespace

TU_Table::TU_Table(std::function<void(const std::string&)> showMessage) : showMessage_(std::move(showMessage)) {}

std::string TU_Table::FieldTypeCode(const TField& field) {
    switch (field.DataType()) {
        // Strings carry their size, e.g. a 20-character field gives S20; SmallInt and AutoInc both
        // give I0 and so read back as Integer.
        case FieldType::String: return "S" + std::to_string(field.Size());
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: return "I0";
        case FieldType::Boolean: return "B0";
        case FieldType::Float: return "F0";
        case FieldType::Currency: return "C0";
        case FieldType::Date:
        case FieldType::DateTime: return "D0";
        case FieldType::Variant: return "V0";
        // An empty code marks a type with no code; GetFld_Defs leaves such fields out.
        default: return {};
    }
}

std::string TU_Table::GetFld_Defs(const TMemTable& dataset, bool includeLookups) {
    std::vector<std::string> names, codes;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TField& field = dataset.Fields(i);
        // Lookup fields are left out unless includeLookups is set; names and codes stay paired by
        // position.
        if (field.Kind == FieldKind::Lookup && !includeLookups) continue;
        std::string code = FieldTypeCode(field);
        if (code.empty()) continue;
        names.push_back(field.FieldName());
        codes.push_back(std::move(code));
    }
    // Names, a tilde, then codes, e.g. Id,"Last Name"~I0,S20; with no coded field the text is just
    // "~".
    return JoinCommaList(names) + "~" + JoinCommaList(codes);
}

std::string TU_Table::Chop(std::string& text, char separator) {
    const std::size_t at = text.find(separator);
    // Without the separator the whole text is returned and text is left empty.
    if (at == std::string::npos) {
        std::string all = std::move(text);
        text.clear();
        return all;
    }
    std::string head = text.substr(0, at);
    // Removes the head and the separator itself from text.
    text.erase(0, at + 1);
    return head;
}

void TU_Table::LoadFields(TMemTable& table, std::string_view names, std::string_view codes) const {
    const std::vector<std::string> nameList = SplitCommaList(names);
    const std::vector<std::string> codeList = SplitCommaList(codes);
    // Rows and field definitions are discarded before any field is added; the table is left
    // closed.
    table.EmptyTable();
    table.Close();
    table.FieldDefs.Clear();
    std::unordered_set<std::string> defined;  // folded names: a second field of one name is dropped
    for (std::size_t i = 0; i < nameList.size(); ++i) {
        // A name with no code at its position, or an empty code, makes no field.
        if (i >= codeList.size() || codeList[i].empty()) continue;
        std::string folded = nameList[i];
        for (char& c : folded) c = FoldCase(c);
        // Names are compared folded, so "ID" after "Id" is dropped and the first one kept.
        if (defined.contains(folded)) continue;
        const std::string& code = codeList[i];
        int size = 0;
        FieldType type;
        // The code's first letter picks the type in either case; only a String code reads a size,
        // from the digits after that letter.
        switch (FoldCase(code.front())) {
            case 'b': type = FieldType::Boolean; break;
            case 'c': type = FieldType::Currency; break;
            case 'd': type = FieldType::DateTime; break;
            case 'f': type = FieldType::Float; break;
            case 'i': type = FieldType::Integer; break;
            case 'v': type = FieldType::Variant; break;
            case 's': {
                std::int32_t parsed = 0;
                // A size that fails to parse or is negative makes no field, after the message when
                // a handler was given.
                if (!TryParseInt32(std::string_view(code).substr(1), parsed) || parsed < 0) {
                    if (showMessage_) showMessage_("Unknown data type for memory table :" + code);
                    continue;
                }
                type = FieldType::String;
                size = parsed;
                break;
            }
            default: type = FieldType::Unknown; break;
        }
        if (type == FieldType::Unknown) continue;  // a code of no known type makes no field
        // A name counts as defined only once its field is added, so a later entry of the same name
        // with a valid code still gets in.
        defined.insert(std::move(folded));
        table.FieldDefs.Add(nameList[i], type, size, false);
    }
}

void TU_Table::CopyTableFldDefs(const TMemTable& dataset, TMemTable& table, bool includeLookups) const {
    std::string text = GetFld_Defs(dataset, includeLookups);
    // The names may hold "~" themselves only inside quotes; split at the last one.
    const std::size_t tilde = text.rfind('~');
    // GetFld_Defs always writes a tilde, and codes hold only letters and digits, so the last tilde
    // is the separator.
    const std::string names = text.substr(0, tilde);
    const std::string codes = text.substr(tilde + 1);
    // With no coded field the codes are empty and the target table is left as it was.
    if (!codes.empty()) LoadFields(table, names, codes);
}

TU_Table::FieldPairs TU_Table::PairFields(TMemTable& target, const TMemTable& source) {
    FieldPairs pairs;
    for (int i = 0; i < target.FieldCount(); ++i) {
        TField& field = target.Fields(i);
        // Fields are matched by name, in the target's field order; target fields with no source
        // field of that name get no pair.
        if (const TField* from = source.FindField(field.FieldName())) pairs.emplace_back(&field, from);
    }
    return pairs;
}

void TU_Table::CopyPairedFields(const FieldPairs& pairs) {
    for (const auto& [to, from] : pairs) CopyValue(*to, *from);
}

bool TU_Table::PairsCopyWholeRows(const FieldPairs& pairs, const TMemTable& target, const TMemTable& source) {
    // True only when both tables share a layout and each target field is paired with the source
    // field at its own position.
    if (!target.SameLayoutAs(source) || static_cast<int>(pairs.size()) != target.FieldCount()) return false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [to, from] = pairs[i];
        if (to->Index() != static_cast<int>(i) || from->Index() != static_cast<int>(i)) return false;
        // Only the types listed below may pass.
        switch (to->DataType()) {
            case FieldType::String:
            case FieldType::Integer:
            case FieldType::Boolean:
            case FieldType::Float:
            case FieldType::Currency:
            case FieldType::DateTime: break;
            default: return false;  // a copy through its text may change the value
        }
    }
    return true;
}

std::vector<std::optional<TFieldValue>> TU_Table::NullsAfterCopy(const TMemTable& table) {
    // What CopyValue stores for a null value of each type that
    // PairsCopyWholeRows lets through: numbers and date-times read as 0,
    // texts as empty text, and a Boolean's empty text is null again.
    std::vector<std::optional<TFieldValue>> becomes;
    // One entry per field, in field order, so the result is indexed like the table's fields.
    for (int i = 0; i < table.FieldCount(); ++i) {
        switch (table.Fields(i).DataType()) {
            case FieldType::Integer:
            case FieldType::Currency: becomes.emplace_back(std::int64_t{0}); break;
            case FieldType::Float:
            case FieldType::DateTime: becomes.emplace_back(0.0); break;
            case FieldType::String: becomes.emplace_back(std::string()); break;
            default: becomes.emplace_back(std::nullopt); break;
        }
    }
    return becomes;
}

void TU_Table::CopyTableFields(TMemTable& target, const TMemTable& source, std::string_view fields) {
    // "ALL" copies every field the two tables share by name; otherwise each name in the comma
    // list, quoted as JoinCommaList writes it, is looked up in both tables.
    if (SameText(fields, "ALL")) return CopyPairedFields(PairFields(target, source));
    for (const std::string& name : SplitCommaList(fields)) {
        CopyValue(target.FieldByName(name), source.FieldByName(name));
    }
}

}  // namespace kvr
