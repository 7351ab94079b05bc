// Compact row storage.
#include "tables/record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kvr {

namespace {

// A variable slot holds two 32-bit values: the bytes' offset from the end of the fixed head, then
// their length.
constexpr std::uint32_t kVarSlotBytes = 8;  // offset into the tail, then length

std::uint32_t SlotBytes(SlotKind kind) {
    switch (kind) {
        case SlotKind::Bool: return 1;
        case SlotKind::Int32: return 4;
        case SlotKind::Int64:
        case SlotKind::Double: return 8;
        case SlotKind::Var: return kVarSlotBytes;
    }
    return 8;
}

SlotKind SlotKindFor(FieldType type) {
    switch (ValueClassOf(type)) {
        // LongWord gets a 64-bit slot; the other integer types get 32 bits.
        case ValueClass::Integer: return type == FieldType::LongWord ? SlotKind::Int64 : SlotKind::Int32;
        case ValueClass::LargeInt:
        case ValueClass::Currency: return SlotKind::Int64;
        case ValueClass::Boolean: return SlotKind::Bool;
        case ValueClass::Float:
        case ValueClass::DateTime: return SlotKind::Double;
        case ValueClass::Text:
        case ValueClass::Bytes: return SlotKind::Var;
    }
    return SlotKind::Var;
}

// Slots follow the bitmap and one-byte bools without padding, so they may be unaligned. memcpy
// reads and writes them without a misaligned access.
template <typename T>
T Load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Store(std::uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// 2^63: the first double beyond the 64-bit integers, and the magnitude of the lowest.
constexpr double kInt64Bound = 9223372036854775808.0;

// True iff the double is an integer within 64 bits; then it converts without loss.
bool IsInt64(double value) { return value >= -kInt64Bound && value < kInt64Bound && std::trunc(value) == value; }

// The bound test comes before the cast back, because converting a double of 2^63 to int64 is
// undefined. Example: INT64_MAX rounds up to 2^63 and fails the test; 2^53+1 rounds to 2^53 and
// fails the comparison.
bool DoubleHoldsExactly(std::int64_t value) {
    const auto asDouble = static_cast<double>(value);
    return asDouble < kInt64Bound && static_cast<std::int64_t>(asDouble) == value;
}

bool SlotHoldsExactly(SlotKind kind, std::int64_t value) {
    switch (kind) {
        case SlotKind::Bool: return value == 0 || value == 1;
        case SlotKind::Int32: {
            using Limits = std::numeric_limits<std::int32_t>;
            return value >= Limits::min() && value <= Limits::max();
        }
        case SlotKind::Int64:
        // A variable slot takes any integer, because SetInt writes it as decimal text.
        case SlotKind::Var: return true;
        case SlotKind::Double: return DoubleHoldsExactly(value);
    }
    return false;
}

}  // namespace

// A record is a null bitmap of one bit per field, rounded up to bytes, then the fixed slots in
// field order. Example: fields Int32, Bool, Text give a 1-byte bitmap, offsets 1, 5 and 6, and 13
// fixed bytes.
void RecordLayout::Build(const std::vector<FieldType>& types) {
    slots_.clear();
    bitmapBytes_ = static_cast<std::uint32_t>((types.size() + 7) / 8);
    std::uint32_t offset = bitmapBytes_;
    for (FieldType type : types) {
        const SlotKind kind = SlotKindFor(type);
        slots_.push_back(Slot{offset, kind, ValueClassOf(type)});
        offset += SlotBytes(kind);
    }
    fixedBytes_ = offset - bitmapBytes_;
}

TRecord::TRecord(const RecordLayout& layout) {
    size_ = capacity_ = layout.BitmapBytes() + layout.FixedBytes();
    // Every bitmap bit is set, so a new record starts with all fields null.
    data_ = std::make_unique<std::uint8_t[]>(size_);  // zeroed: empty texts, zero numbers
    std::memset(data_.get(), 0xFF, layout.BitmapBytes());
}

// The copy's capacity shrinks to its size; spare room is not copied.
TRecord::TRecord(const TRecord& other) : status(other.status), size_(other.size_), capacity_(other.size_) {
    if (other.data_) {
        data_ = std::make_unique<std::uint8_t[]>(size_);
        std::memcpy(data_.get(), other.data_.get(), size_);
    }
}

TRecord& TRecord::operator=(const TRecord& other) {
    if (this != &other) {
        // Copying first and then moving leaves *this unchanged if the copy's allocation throws.
        TRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Field f is bit f % 8 of byte f / 8, and a set bit means null.
void TRecord::MarkNull(const RecordLayout&, int field, bool isNull) {
    const auto f = static_cast<std::uint32_t>(field);
    const auto bit = static_cast<std::uint8_t>(1u << (f % 8));
    if (isNull) {
        data_[f / 8] = static_cast<std::uint8_t>(data_[f / 8] | bit);
    } else {
        data_[f / 8] = static_cast<std::uint8_t>(data_[f / 8] & ~bit);
    }
}

// Null reads as 0, and so does a variable slot.
std::int64_t TRecord::GetInt(const RecordLayout& layout, int field) const {
    if (IsNull(layout, field)) return 0;
    const auto& slot = layout.SlotOf(field);
    const std::uint8_t* p = data_.get() + slot.offset;
    switch (slot.kind) {
        case SlotKind::Bool: return *p ? 1 : 0;
        case SlotKind::Int32: return Load<std::int32_t>(p);
        case SlotKind::Int64: return Load<std::int64_t>(p);
        case SlotKind::Double: {
            // A double is truncated toward zero. NaN, infinities and values outside int64 read as
            // 0.
            const double value = std::trunc(Load<double>(p));
            return IsInt64(value) ? static_cast<std::int64_t>(value) : 0;
        }
        case SlotKind::Var: return 0;
    }
    return 0;
}

double TRecord::GetDouble(const RecordLayout& layout, int field) const {
    if (IsNull(layout, field)) return 0;
    const auto& slot = layout.SlotOf(field);
    const std::uint8_t* p = data_.get() + slot.offset;
    switch (slot.kind) {
        case SlotKind::Bool: return *p ? 1 : 0;
        case SlotKind::Int32: return Load<std::int32_t>(p);
        // An int64 beyond 2^53 may round in the conversion.
        case SlotKind::Int64: return static_cast<double>(Load<std::int64_t>(p));
        case SlotKind::Double: return Load<double>(p);
        case SlotKind::Var: return 0;
    }
    return 0;
}

// Any nonzero number reads as true.
bool TRecord::GetBool(const RecordLayout& layout, int field) const {
    if (IsNull(layout, field)) return false;
    const auto& slot = layout.SlotOf(field);
    if (slot.kind == SlotKind::Bool) return data_[slot.offset] != 0;
    return slot.kind == SlotKind::Double ? GetDouble(layout, field) != 0 : GetInt(layout, field) != 0;
}

TFieldValue TRecord::Get(const RecordLayout& layout, int field) const {
    if (IsNull(layout, field)) return std::monostate{};
    switch (layout.SlotOf(field).valueClass) {
        case ValueClass::Integer:
        case ValueClass::LargeInt:
        case ValueClass::Currency: return GetInt(layout, field);
        case ValueClass::Boolean: return GetBool(layout, field);
        case ValueClass::Float:
        case ValueClass::DateTime: return GetDouble(layout, field);
        case ValueClass::Text:
        // The text is copied into a new string.
        case ValueClass::Bytes: return std::string(GetVar(layout, field));
    }
    return std::monostate{};
}

// Builds a record in one exact allocation: the first pass sums the lengths of strings headed for
// variable slots. A variable field with a value that is not a string stays null. Every other
// non-null value goes through Set.
TRecord TRecord::FromValues(const RecordLayout& layout, const std::vector<TFieldValue>& values) {
    std::size_t tail = 0;
    for (int f = 0; f < layout.FieldCount(); ++f) {
        const auto* text = std::get_if<std::string>(&values[static_cast<std::size_t>(f)]);
        if (text && layout.SlotOf(f).kind == SlotKind::Var) tail += text->size();
    }
    TRecord record;
    const std::uint32_t head = layout.BitmapBytes() + layout.FixedBytes();
    record.size_ = record.capacity_ = static_cast<std::uint32_t>(head + tail);
    record.data_ = std::make_unique<std::uint8_t[]>(record.size_);
    std::memset(record.data_.get(), 0xFF, layout.BitmapBytes());
    std::uint32_t offset = 0;
    for (int f = 0; f < layout.FieldCount(); ++f) {
        const TFieldValue& value = values[static_cast<std::size_t>(f)];
        const auto& slot = layout.SlotOf(f);
        if (slot.kind != SlotKind::Var) {
            // A string given for a fixed slot reaches Set, which stores null.
            if (!IsNullValue(value)) record.Set(layout, f, value);
            continue;
        }
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        if (!text->empty()) std::memcpy(record.data_.get() + head + offset, text->data(), text->size());
        Store(record.data_.get() + slot.offset, offset);
        Store(record.data_.get() + slot.offset + 4, static_cast<std::uint32_t>(text->size()));
        offset += static_cast<std::uint32_t>(text->size());
        // An empty string is stored as non-null with length 0.
        record.MarkNull(layout, f, false);
    }
    return record;
}

// Marks every field null and drops the tail by shrinking size_, keeping the buffer and its
// capacity. A record with no buffer gets a fresh one.
void TRecord::ClearAll(const RecordLayout& layout) {
    if (!data_) {
        *this = TRecord(layout);
        return;
    }
    std::memset(data_.get(), 0xFF, layout.BitmapBytes());
    size_ = layout.BitmapBytes() + layout.FixedBytes();  // the texts' bytes are free again
}

void TRecord::SetNull(const RecordLayout& layout, int field) {
    // The slot's length is set to 0 before the field is marked null.
    if (layout.SlotOf(field).kind == SlotKind::Var) SetVar(layout, field, {});
    MarkNull(layout, field, true);
}

void TRecord::SetInt(const RecordLayout& layout, int field, std::int64_t value) {
    const auto& slot = layout.SlotOf(field);
    // A value the slot cannot hold exactly becomes null rather than being cut. Example: 3000000000
    // into Int32, or 2 into Bool, stores null.
    if (!SlotHoldsExactly(slot.kind, value)) {
        SetNull(layout, field);
        return;
    }
    std::uint8_t* p = data_.get() + slot.offset;
    switch (slot.kind) {
        case SlotKind::Bool: *p = value != 0; break;
        case SlotKind::Int32: Store(p, static_cast<std::int32_t>(value)); break;
        case SlotKind::Int64: Store(p, value); break;
        case SlotKind::Double: Store(p, static_cast<double>(value)); break;
        case SlotKind::Var: SetVar(layout, field, std::to_string(value)); return;
    }
    MarkNull(layout, field, false);
}

// In a slot that is not a double, an integral value within int64 goes through SetInt and any other
// value becomes null. Example: 7.0 stores 7; 2.5 into Int32 stores null.
void TRecord::SetDouble(const RecordLayout& layout, int field, double value) {
    const auto& slot = layout.SlotOf(field);
    if (slot.kind != SlotKind::Double) {
        if (IsInt64(value)) {
            SetInt(layout, field, static_cast<std::int64_t>(value));
        } else {
            SetNull(layout, field);
        }
        return;
    }
    Store(data_.get() + slot.offset, value);
    MarkNull(layout, field, false);
}

// A slot that is not a bool gets 0 or 1 through SetInt.
void TRecord::SetBool(const RecordLayout& layout, int field, bool value) {
    const auto& slot = layout.SlotOf(field);
    if (slot.kind != SlotKind::Bool) {
        SetInt(layout, field, value ? 1 : 0);
        return;
    }
    data_[slot.offset] = value;
    MarkNull(layout, field, false);
}

void TRecord::SetVar(const RecordLayout& layout, int field, std::string_view bytes) {
    // A text that fits where the old one was overwrites it; a longer one goes
    // to the end of the tail, which grows geometrically, so that filling a row
    // costs time in proportion to its size. Compact drops the leftovers.
    const auto& slot = layout.SlotOf(field);
    const std::uint32_t head = layout.BitmapBytes() + layout.FixedBytes();
    std::uint32_t offset = Load<std::uint32_t>(data_.get() + slot.offset);
    const std::uint32_t length = Load<std::uint32_t>(data_.get() + slot.offset + 4);
    // A null field or a longer text is appended at size_. A text no longer than the old one
    // overwrites it in place, and the leftover bytes stay until Compact.
    if (IsNull(layout, field) || bytes.size() > length) {
        const std::size_t needed = static_cast<std::size_t>(size_) + bytes.size();
        if (needed > capacity_) {
            // Example: with size and capacity at 20 and 5 bytes to add, needed is 25, so the
            // buffer grows to 40.
            const std::size_t grown = std::max<std::size_t>(needed, static_cast<std::size_t>(capacity_) * 2);
            auto fresh = std::make_unique<std::uint8_t[]>(grown);
            std::memcpy(fresh.get(), data_.get(), size_);
            // The bytes are copied before the old buffer is freed, because they may view that
            // buffer.
            if (!bytes.empty()) std::memcpy(fresh.get() + size_, bytes.data(), bytes.size());  // bytes may lie in the old buffer
            data_ = std::move(fresh);
            capacity_ = static_cast<std::uint32_t>(grown);
        } else if (!bytes.empty()) {
            std::memmove(data_.get() + size_, bytes.data(), bytes.size());
        }
        // The offset is taken from size_ before size_ grows. In the example above it is 20 minus
        // the head size.
        offset = size_ - head;
        size_ = static_cast<std::uint32_t>(needed);
    } else if (!bytes.empty()) {
        std::memmove(data_.get() + head + offset, bytes.data(), bytes.size());
    }
    Store(data_.get() + slot.offset, offset);
    Store(data_.get() + slot.offset + 4, static_cast<std::uint32_t>(bytes.size()));
    MarkNull(layout, field, false);
}

// Rewrites the tail with just the live texts in field order, in a buffer of exactly that size.
void TRecord::Compact(const RecordLayout& layout) {
    if (!data_) return;
    const std::uint32_t head = layout.BitmapBytes() + layout.FixedBytes();
    std::size_t live = 0;
    for (int f = 0; f < layout.FieldCount(); ++f) {
        if (layout.SlotOf(f).kind == SlotKind::Var) live += GetVar(layout, f).size();
    }
    // Nothing changes when the record has no leftover bytes and no spare capacity.
    if (head + live == size_ && size_ == capacity_) return;
    auto fresh = std::make_unique<std::uint8_t[]>(head + live);
    std::memcpy(fresh.get(), data_.get(), head);
    std::uint32_t offset = 0;
    for (int f = 0; f < layout.FieldCount(); ++f) {
        const auto& slot = layout.SlotOf(f);
        if (slot.kind != SlotKind::Var) continue;
        const std::string_view text = GetVar(layout, f);
        if (!text.empty()) std::memcpy(fresh.get() + head + offset, text.data(), text.size());
        Store(fresh.get() + slot.offset, offset);
        Store(fresh.get() + slot.offset + 4, static_cast<std::uint32_t>(text.size()));
        offset += static_cast<std::uint32_t>(text.size());
    }
    data_ = std::move(fresh);
    size_ = capacity_ = static_cast<std::uint32_t>(head + live);
}

// Dispatches on the value's alternative. A string into a fixed slot is not parsed and stores null,
// and any other alternative stores null too.
void TRecord::Set(const RecordLayout& layout, int field, const TFieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        SetInt(layout, field, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        SetDouble(layout, field, *d);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        SetBool(layout, field, *b);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        if (layout.SlotOf(field).kind == SlotKind::Var) {
            SetVar(layout, field, *s);
        } else {
            SetNull(layout, field);
        }
    } else {
        SetNull(layout, field);
    }
}

}  // namespace kvr
