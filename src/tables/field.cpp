// Field value reads and writes with the conversions between types.
#include <cmath>
#include <exception>
#include <limits>

#include "support/collation.h"
#include "support/errors.h"
#include "support/numtext.h"
#include "tables/extended_float.h"
#include "tables/memtable.h"

namespace kvr {

namespace {

// Sized text types use their full size and booleans get 5, the length of "False"; DateTime gets
// 18, while Date, Time and every other type get 10.
int DefaultDisplayWidth(FieldType type, int size) {
    if (IsSizedTextType(type)) return size;
    switch (ValueClassOf(type)) {
        case ValueClass::Boolean: return 5;
        case ValueClass::DateTime: return type == FieldType::DateTime ? 18 : 10;
        default: return 10;
    }
}

// The largest whole amount a Currency field holds, either sign.
constexpr std::int64_t kMaxWholeAmount = std::numeric_limits<std::int64_t>::max() / kCurrencyScale;

// Rounding goes through the extended float so that it is exact, ties to
// even, whatever the floating-point environment.
bool TryRoundToInt64(double value, std::int64_t& result) {
    // FromDouble is exact for every double, so the only rounding is the one inside ToInt64, ties
    // to even: 2.5 gives 2 and 3.5 gives 4. NaN, infinities and values outside int64 give false.
    return extended::ToInt64(extended::FromDouble(value), result);
}

bool TryAmountToTenThousandths(double amount, std::int64_t& result) {
    // The exact significand is multiplied by kCurrencyScale before the single rounding, so no
    // rounded double product comes between the amount and the stored count.
    return extended::ToInt64Scaled(extended::FromDouble(amount), kCurrencyScale, result);
}

double TenThousandthsToAmount(std::int64_t tenThousandths) {
    return static_cast<double>(tenThousandths) / static_cast<double>(kCurrencyScale);
}

std::int32_t NarrowToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        // AsInteger uses this, so a value outside the 32-bit range throws here instead of
        // wrapping.
        throw EConvertError(FormatMessage("%s is not a valid integer value", {std::to_string(value)}));
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t RoundToInt64(double value) {
    std::int64_t result = 0;
    if (!TryRoundToInt64(value, result)) {
        // The message shows the value before rounding.
        throw EConvertError(FormatMessage("%s is not a valid integer value", {FloatToStr(value)}));
    }
    return result;
}

// True iff text is a leading part (of its own length) of word, letter case ignored.
bool IsPrefixOf(std::string_view text, std::string_view word) {
    // An empty text is a prefix of every word, but ValueFromText returns null for empty text
    // before it gets here.
    return text.size() <= word.size() && SameText(text, word.substr(0, text.size()));
}

}  // namespace

void FailNotConvertible(FieldType type, std::string_view valueText, std::string_view fieldName) {
    // Float and Currency, like any class without its own case, keep this floating point message.
    std::string_view format = "'%s' is not a valid floating point value for field '%s'";
    switch (ValueClassOf(type)) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: format = "'%s' is not a valid integer value for field '%s'"; break;
        case ValueClass::Boolean: format = "'%s' is not a valid boolean value for field '%s'"; break;
        // These messages do not name the field.
        case ValueClass::DateTime:
            format = type == FieldType::Date   ? "''%s'' is not a valid date"
                     : type == FieldType::Time ? "''%s'' is not a valid time"
                                               : "''%s'' is not a valid date and time";
            break;
        default: break;
    }
    // Every path ends in this throw, so callers can use the function as a guard with no else
    // branch.
    throw EConvertError(FormatMessage(format, {valueText, fieldName}));
}

TFieldValue ValueFromText(FieldType type, std::string_view text, std::string_view fieldName) {
    // Text and Bytes keep the text as given, even when it is empty. For every other class, an
    // empty text means null rather than a conversion error.
    const ValueClass cls = ValueClassOf(type);
    if (cls == ValueClass::Text || cls == ValueClass::Bytes) return std::string(text);
    if (text.empty()) return std::monostate{};
    bool converted = false;
    TFieldValue result;
    switch (cls) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: {
            std::int64_t value = 0;
            // A value that parses but lies outside the type's range fails with the same message as
            // unparsable text.
            converted = TryParseInt64(text, value) && IntegerRangeOf(type).Holds(value);
            result = value;
            break;
        }
        case ValueClass::Float: {
            double value = 0;
            converted = TryParseFloat(text, value);
            result = value;
            break;
        }
        case ValueClass::Currency: {
            std::int64_t tenThousandths = 0;
            converted = TryParseCurrency(text, tenThousandths);
            // Currency comes back as the int64 count from TryParseCurrency, the form that SetValue
            // stores for Currency without scaling.
            result = tenThousandths;
            break;
        }
        case ValueClass::DateTime: {
            TDateTime value = 0;
            converted = type == FieldType::Date   ? TryParseDate(text, value)
                        : type == FieldType::Time ? TryParseTime(text, value)
                                                  : TryParseDateTime(text, value);
            result = value;
            break;
        }
        case ValueClass::Boolean: {
            // Any leading part of either word counts, in any case: "f", "FA" and "tRuE" convert,
            // while "yes" and "Falsey" do not.
            const bool isFalse = IsPrefixOf(text, "False");
            converted = isFalse || IsPrefixOf(text, "True");
            result = !isFalse;
            break;
        }
        // These classes have already returned above; they are listed so the switch names every
        // class.
        case ValueClass::Text:
        case ValueClass::Bytes: break;
    }
    // result holds a value only when converted is true; otherwise this throws a message naming the
    // field's display name.
    if (!converted) FailNotConvertible(type, text, fieldName);
    return result;
}

// The field keeps a pointer to table, so the table must outlive it. Display properties are copied
// from def once, so later changes to def do not reach the field.
TField::TField(TMemTable& table, int index, const TFieldDef& def)
    : Required(def.Required),
      ReadOnly(def.ReadOnly),
      Visible(def.Visible),
      DisplayLabel(def.DisplayLabel.empty() ? def.Name : def.DisplayLabel),
      EditMask(def.EditMask),
      DisplayWidth(def.DisplayWidth > 0 ? def.DisplayWidth : DefaultDisplayWidth(def.DataType, def.Size)),
      Kind(def.Kind),
      DefaultExpression(def.DefaultExpression),
      table_(&table),
      index_(index),
      name_(def.Name),
      type_(def.DataType),
      size_(def.Size) {}

// Which record is read is decided by the table's CurrentSource at each call.
const TRecord& TField::Source() const { return table_->CurrentSource(); }

// Counting uncaught exceptions at construction lets the destructor tell a write that threw from
// one that finished, even when the write runs during another unwinding.
TField::WriteAccess::WriteAccess(TMemTable& table, TRecord& record)
    : table_(table), record_(&record), exceptionsAtStart_(std::uncaught_exceptions()) {}

// May throw: a view's failure reaches the writer, as any failure of the write would.
TField::WriteAccess::~WriteAccess() noexcept(false) {
    // The table is notified only when no new exception is in flight, so a Set that throws leaves
    // the table unnotified.
    if (std::uncaught_exceptions() == exceptionsAtStart_) table_.NotifyValueWritten();
}

// The WriteAccess is a temporary, so in Target()->SetInt(...) its destructor, and with it
// NotifyValueWritten, runs after the Set, at the end of the full expression.
TField::WriteAccess TField::Target() { return WriteAccess(*table_, table_->WriteTarget(*this)); }

std::string_view TField::DisplayName() const {
    // DisplayLabel can be emptied after construction, so the name is the fallback here too.
    return DisplayLabel.empty() ? std::string_view(name_) : std::string_view(DisplayLabel);
}

bool TField::IsNull() const { return Source().IsNull(table_->layout_, index_); }

// Clearing goes through Target like any other write, so it also notifies the table.
void TField::Clear() { Target()->SetNull(table_->layout_, index_); }

// ---- reads

std::string TField::AsString() const {
    const TRecord& record = Source();
    const RecordLayout& layout = table_->layout_;
    // Null and an empty text both give an empty string; only IsNull tells them apart.
    if (record.IsNull(layout, index_)) return {};
    switch (ValueClassOf(type_)) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: return std::to_string(record.GetInt(layout, index_));
        case ValueClass::Float: return FloatToStr(record.GetDouble(layout, index_));
        // Currency is printed through the double amount, not through the exact count.
        case ValueClass::Currency: return FloatToStr(TenThousandthsToAmount(record.GetInt(layout, index_)));
        case ValueClass::Boolean: return record.GetBool(layout, index_) ? "True" : "False";
        case ValueClass::DateTime: {
            const double value = record.GetDouble(layout, index_);
            if (type_ == FieldType::Date) return FormatDate(value);
            if (type_ == FieldType::Time) return FormatTime(value);
            return FormatDateTime(value);
        }
        case ValueClass::Text:
        case ValueClass::Bytes: return std::string(record.GetVar(layout, index_));
    }
    return {};
}

std::int64_t TField::AsLargeInt() const {
    const TRecord& record = Source();
    const RecordLayout& layout = table_->layout_;
    // Null reads as 0, here and in the other numeric readers, with no error.
    if (record.IsNull(layout, index_)) return 0;
    switch (ValueClassOf(type_)) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: return record.GetInt(layout, index_);
        case ValueClass::Boolean: return record.GetBool(layout, index_) ? 1 : 0;
        // Rounds ties to even, so 2.5 gives 2; NaN or a value outside int64 throws.
        case ValueClass::Float: return RoundToInt64(record.GetDouble(layout, index_));
        // Only the whole days are kept, cut toward zero: 45000.75 gives 45000 and -1.5 gives -1.
        case ValueClass::DateTime: return RoundToInt64(std::trunc(record.GetDouble(layout, index_)));
        case ValueClass::Currency: return RoundToInt64(TenThousandthsToAmount(record.GetInt(layout, index_)));
        case ValueClass::Text:
        case ValueClass::Bytes: {
            const std::string text(record.GetVar(layout, index_));
            std::int64_t value = 0;
            if (!TryParseInt64(text, value)) {
                // Unlike the messages for field values, this message does not name the field.
                throw EConvertError(FormatMessage("''%s'' is not a valid integer value", {text}));
            }
            return value;
        }
    }
    return 0;
}

std::int32_t TField::AsInteger() const {
    if (ValueClassOf(type_) == ValueClass::Text || ValueClassOf(type_) == ValueClass::Bytes) {
        const std::string text = AsString();
        std::int32_t value = 0;
        // Only a null value skips parsing and gives 0; an empty text that is not null still goes
        // to TryParseInt32.
        if (!text.empty() || !IsNull()) {
            if (!TryParseInt32(text, value)) {
                throw EConvertError(FormatMessage("''%s'' is not a valid integer value", {text}));
            }
        }
        return value;
    }
    // Every other class goes through the 64-bit reader first and is then narrowed, so a LargeInt
    // of 3000000000 throws.
    return NarrowToInt32(AsLargeInt());
}

double TField::AsFloat() const {
    const TRecord& record = Source();
    const RecordLayout& layout = table_->layout_;
    if (record.IsNull(layout, index_)) return 0;
    switch (ValueClassOf(type_)) {
        case ValueClass::Integer:
        // Above 2^53, the conversion to double rounds to the nearest value a double can hold.
        case ValueClass::LargeInt: return static_cast<double>(record.GetInt(layout, index_));
        case ValueClass::Boolean: return record.GetBool(layout, index_) ? 1 : 0;
        case ValueClass::Float:
        case ValueClass::DateTime: return record.GetDouble(layout, index_);
        case ValueClass::Currency: return TenThousandthsToAmount(record.GetInt(layout, index_));
        case ValueClass::Text:
        case ValueClass::Bytes: {
            const std::string text(record.GetVar(layout, index_));
            double value = 0;
            if (!TryParseFloat(text, value)) {
                throw EConvertError(FormatMessage("''%s'' is not a valid floating point value", {text}));
            }
            return value;
        }
    }
    return 0;
}

double TField::AsCurrency() const {
    if (ValueClassOf(type_) == ValueClass::Currency) {
        // Currency skips the product below and returns the stored count divided once.
        return TenThousandthsToAmount(Source().GetInt(table_->layout_, index_));
    }
    const auto scale = static_cast<double>(kCurrencyScale);
    // nearbyint rounds in the current floating-point rounding mode, which is to nearest with ties
    // to even by default. This differs from the extended-float rounding used when writing. A Text
    // value that does not parse throws from AsFloat.
    return std::nearbyint(AsFloat() * scale) / scale;
}

TDateTime TField::AsDateTime() const {
    const TRecord& record = Source();
    const RecordLayout& layout = table_->layout_;
    if (record.IsNull(layout, index_)) return 0;
    const ValueClass cls = ValueClassOf(type_);
    if (cls == ValueClass::Text || cls == ValueClass::Bytes) {
        // Text is always parsed as a full date and time.
        const std::string text(record.GetVar(layout, index_));
        TDateTime value = 0;
        if (!TryParseDateTime(text, value)) {
            throw EConvertError(FormatMessage("''%s'' is not a valid date and time", {text}));
        }
        return value;
    }
    // Numbers pass through as day numbers, so an Integer 3 reads as 3.0.
    return AsFloat();
}

bool TField::AsBoolean() const {
    const TRecord& record = Source();
    const RecordLayout& layout = table_->layout_;
    if (record.IsNull(layout, index_)) return false;
    const ValueClass cls = ValueClassOf(type_);
    if (cls == ValueClass::Text || cls == ValueClass::Bytes) {
        const std::string_view text = record.GetVar(layout, index_);
        // Only the first character counts: "yes", "T" and "1" are true, while "no", "0", "False"
        // and empty text are false.
        return !text.empty() && std::string_view("YyTt1").find(text.front()) != std::string_view::npos;
    }
    // Any non-zero number is true, Currency included.
    return AsFloat() != 0;
}

// No conversion is done; the stored alternative comes back as Get gives it.
TFieldValue TField::Value() const { return Source().Get(table_->layout_, index_); }

// When OnGetText is set, it replaces the default text completely.
std::string TField::DisplayText() const { return OnGetText ? OnGetText(*this) : AsString(); }

// ---- writes

void TField::SetValue(const TFieldValue& value) {
    const RecordLayout& layout = table_->layout_;
    const ValueClass cls = ValueClassOf(type_);
    // A null value clears the field, whatever its type.
    if (IsNullValue(value)) return Clear();
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // For Currency, an int64 is already the stored count, the form ValueFromText produces, so
        // it is stored unscaled; SetAsLargeInt would multiply it by kCurrencyScale.
        if (cls == ValueClass::Currency) {
            Target()->SetInt(layout, index_, *integer);
            return;
        }
        return SetAsLargeInt(*integer);
    }
    if (const auto* number = std::get_if<double>(&value)) return SetAsFloat(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return SetAsBoolean(*flag);
    // Anything else must hold std::string; otherwise std::get throws std::bad_variant_access.
    const std::string& text = std::get<std::string>(value);
    if (cls == ValueClass::Text || cls == ValueClass::Bytes) {
        // The text is stored as given, with no cut to the field size, unlike in SetAsString.
        Target()->SetVar(layout, index_, text);
        return;
    }
    // Other classes parse the text, and an empty text becomes null.
    SetAsString(text);
}

void TField::SetDisplayText(std::string_view text) {
    if (OnSetText) {
        // The handler replaces the write entirely; nothing is stored unless the handler writes it.
        OnSetText(*this, text);
    } else {
        SetAsString(text);
    }
}

void TField::SetAsString(std::string_view text) {
    const ValueClass cls = ValueClassOf(type_);
    const auto size = static_cast<std::size_t>(size_);
    // Sized text longer than size_ is cut, so "Hello world" in a field of size 5 stores "Hello"; a
    // size of 0 means no limit.
    if (cls == ValueClass::Text && IsSizedTextType(type_) && size_ > 0 && text.size() > size) {
        text = text.substr(0, size);
    }
    if (cls == ValueClass::Text || cls == ValueClass::Bytes) {
        Target()->SetVar(table_->layout_, index_, text);
        return;
    }
    const TFieldValue value = ValueFromText(type_, text, DisplayName());
    Target()->Set(table_->layout_, index_, value);
}

void TField::SetAsLargeInt(std::int64_t value) {
    const RecordLayout& layout = table_->layout_;
    switch (ValueClassOf(type_)) {
        case ValueClass::Integer:
        case ValueClass::LargeInt: {
            // A value out of range fails with the same message as text that does not parse.
            if (!IntegerRangeOf(type_).Holds(value)) FailNotConvertible(type_, std::to_string(value), DisplayName());
            Target()->SetInt(layout, index_, value);
            return;
        }
        case ValueClass::Currency: {
            // kMaxWholeAmount bounds the value so that the multiplication below cannot overflow
            // int64.
            if (value < -kMaxWholeAmount || value > kMaxWholeAmount) {
                FailNotConvertible(type_, std::to_string(value), DisplayName());
            }
            Target()->SetInt(layout, index_, value * kCurrencyScale);
            return;
        }
        case ValueClass::Boolean: Target()->SetBool(layout, index_, value != 0); return;
        case ValueClass::Float:
        // Integers beyond 2^53 are rounded when converted to double.
        case ValueClass::DateTime: Target()->SetDouble(layout, index_, static_cast<double>(value)); return;
        case ValueClass::Text:
        // The digits go through SetAsString, so a short sized text field may cut them.
        case ValueClass::Bytes: SetAsString(std::to_string(value)); return;
    }
}

// The value is widened to 64 bits; all range checks happen in SetAsLargeInt.
void TField::SetAsInteger(std::int32_t value) { SetAsLargeInt(value); }

void TField::SetAsFloat(double value) {
    const RecordLayout& layout = table_->layout_;
    switch (ValueClassOf(type_)) {
        case ValueClass::Float:
        case ValueClass::DateTime: Target()->SetDouble(layout, index_, value); return;
        // For a Currency field, SetAsCurrency does not call back into this function, so there is
        // no loop.
        case ValueClass::Currency: SetAsCurrency(value); return;
        case ValueClass::Integer:
        case ValueClass::LargeInt: {
            // The message shows the value as given, not as rounded.
            std::int64_t rounded = 0;
            // Rounding is ties to even, so 2.5 stores 2. NaN, infinities and rounded values
            // outside the type's range fail.
            if (!TryRoundToInt64(value, rounded) || !IntegerRangeOf(type_).Holds(rounded)) {
                FailNotConvertible(type_, FloatToStr(value), DisplayName());
            }
            Target()->SetInt(layout, index_, rounded);
            return;
        }
        case ValueClass::Boolean: Target()->SetBool(layout, index_, value != 0); return;
        case ValueClass::Text:
        case ValueClass::Bytes: SetAsString(FloatToStr(value)); return;
    }
}

void TField::SetAsCurrency(double amount) {
    // Fields that are not Currency take the amount as a plain float.
    if (ValueClassOf(type_) != ValueClass::Currency) return SetAsFloat(amount);
    std::int64_t tenThousandths = 0;
    // Fails for NaN, infinities and amounts whose count does not fit in int64.
    if (!TryAmountToTenThousandths(amount, tenThousandths)) {
        FailNotConvertible(type_, FloatToStr(amount), DisplayName());
    }
    Target()->SetInt(table_->layout_, index_, tenThousandths);
}

void TField::SetAsDateTime(TDateTime value) {
    const RecordLayout& layout = table_->layout_;
    switch (ValueClassOf(type_)) {
        case ValueClass::DateTime: {
            // Date keeps the whole days; Time keeps only the fraction of a day, with the sign
            // dropped, so 2.75 stores 0.75 and -1.25 stores 0.25.
            if (type_ == FieldType::Date) value = std::trunc(value);
            if (type_ == FieldType::Time) value = std::fabs(value - std::trunc(value));
            Target()->SetDouble(layout, index_, value);
            return;
        }
        case ValueClass::Text:
        // The value is written as full date and time text, which SetAsString may then cut for a
        // short sized field.
        case ValueClass::Bytes: SetAsString(FormatDateTime(value)); return;
        // Other classes take the day number as a float: Integer rounds it, and Boolean is true for
        // any non-zero day.
        default: SetAsFloat(value); return;
    }
}

void TField::SetAsBoolean(bool value) {
    switch (ValueClassOf(type_)) {
        case ValueClass::Boolean: Target()->SetBool(table_->layout_, index_, value); return;
        case ValueClass::Text:
        // ValueFromText and AsBoolean read these words back as the same value.
        case ValueClass::Bytes: SetAsString(value ? "True" : "False"); return;
        // Currency gets one whole unit through SetAsLargeInt, and Float gets 1.0 or 0.0.
        default: SetAsLargeInt(value ? 1 : 0); return;
    }
}

}  // namespace kvr
