// Index storage in blocks, key comparison and bisection.
#include "tables/row_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <string_view>

#include "support/collation.h"

namespace kvr {

namespace {

// Bulk loads fill blocks to this size, and an insert that pushes a block past kBlockMax splits it
// into its first 512 ids and the remaining 513, so the block sizes stay bounded.
constexpr std::size_t kBlockTarget = 512;
constexpr std::size_t kBlockMax = 2 * kBlockTarget;

// Returns -1, 0 or 1 using only operator<, so the integer and Boolean slot comparisons share one
// form.
template <typename T>
int ThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Not-a-number sorts after every number, so that the order stays total.
int ThreeWay(double a, double b) {
    // Only not-a-number is unequal to itself. Two NaNs compare as equal, which keeps the order
    // total and lets sorting and bisection use it.
    const bool nanA = a != a, nanB = b != b;
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Flipping this bit maps signed 64-bit order onto unsigned order. Setting it puts positive doubles
// above every negative one.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The first eight bytes, most significant first, zeros after a shorter
// string: two strings whose leads differ order as their leads do.
std::uint64_t LeadingBytes(std::string_view bytes) {
    // Example: "ab" gives 0x6162000000000000. Because of the zero padding, "ab" and "ab\0" get the
    // same lead, so equal leads never prove equal strings.
    std::uint64_t lead = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        lead = (lead << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    }
    return lead;
}

// Example: -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000. The smallest value
// becomes 0, which is the same lead as a null; equal leads fall through to the full comparison.
std::uint64_t IntegerLead(std::int64_t value) { return static_cast<std::uint64_t>(value) ^ kSignBit; }

// -0 and +0 are one number, and not-a-number sorts after every number, as
// the comparison has them.
std::uint64_t NumberLead(double value) {
    // All ones is the largest lead, so NaN sorts after +infinity, whose lead is
    // 0xFFF0000000000000.
    if (value != value) return ~std::uint64_t{0};
    // -0 equals 0, so this assignment replaces -0 with +0 and both zeros get one bit pattern.
    if (value == 0) value = 0;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A negative double has all its bits inverted, so a larger magnitude gives a smaller lead. A
    // positive one gains the sign bit. Example: -1.0 gives 0x400FFFFFFFFFFFFF, which is below
    // 1.0's 0xBFF0000000000000.
    return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

}  // namespace

// ---- BlockList

void BlockList::Reindex() const {
    // starts_[b] is the overall position of block b's first id. It is recomputed in one pass
    // whenever erase or assign has left it stale.
    starts_.resize(blocks_.size());
    std::size_t start = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        starts_[b] = start;
        start += blocks_[b].size();
    }
    startsValid_ = true;
}

// upper_bound finds the first block starting after pos, and the block before it holds pos.
// Example: with starts {0, 512, 1024}, pos 700 falls in block 1 at offset 188. pos must be below
// the count.
RowId BlockList::at(std::size_t pos) const {
    if (!startsValid_) Reindex();
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const auto b = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return blocks_[b][pos - starts_[b]];
}

void BlockList::insert(std::size_t pos, RowId id) {
    // The first insert creates a single empty block starting at 0, so the lookup below always
    // finds a block.
    if (blocks_.empty()) {
        blocks_.emplace_back();
        starts_.assign(1, 0);
        startsValid_ = true;
    }
    if (!startsValid_) Reindex();
    std::size_t b;
    // Any pos at or past the end appends to the last block, and pos is clamped so the offset below
    // is that block's size.
    if (pos >= count_) {
        b = blocks_.size() - 1;
        pos = count_;
    } else {
        b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    }
    auto& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(pos - starts_[b]), id);
    // Shifting each later start by one keeps starts_ valid without a full Reindex.
    for (std::size_t later = b + 1; later < starts_.size(); ++later) ++starts_[later];
    // A block over 1024 ids splits. Its upper part becomes a new block starting 512 ids after this
    // one, so starts_ stays consistent.
    if (block.size() > kBlockMax) {
        std::vector<RowId> upper(block.begin() + kBlockTarget, block.end());
        block.resize(kBlockTarget);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, starts_[b] + kBlockTarget);
    }
    ++count_;
}

void BlockList::erase(std::size_t pos) {
    if (!startsValid_) Reindex();
    const auto b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    auto& block = blocks_[b];
    // An emptied block is dropped, so no block is left empty and the starts stay strictly
    // increasing for upper_bound. The starts are then marked stale rather than shifted.
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(pos - starts_[b]));
    if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    --count_;
    startsValid_ = false;
}

void BlockList::clear() {
    blocks_.clear();
    starts_.clear();
    count_ = 0;
    startsValid_ = true;
}

// Example: 1300 ids make blocks of 512, 512 and 276. The starts are rebuilt on the next lookup.
void BlockList::assign(const std::vector<RowId>& ids) {
    clear();
    for (std::size_t i = 0; i < ids.size(); i += kBlockTarget) {
        const std::size_t end = std::min(ids.size(), i + kBlockTarget);
        blocks_.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(i), ids.begin() + static_cast<std::ptrdiff_t>(end));
    }
    count_ = ids.size();
    startsValid_ = false;
}

// ---- RowIndex

RowIndex::RowIndex() : rowOrder_(true) {}

RowIndex::RowIndex(std::string name, std::vector<KeyField> keys, TIndexOptions options)
    : name_(std::move(name)), keys_(std::move(keys)), options_(options) {}

// A null sorts before any value. The descending flip at the end also moves nulls after every
// value. Example: descending, null against 5 gives -1, then 1.
int RowIndex::CompareField(const RowStore& store, const KeyField& key, const TRecord& a, const TRecord& b) {
    const RecordLayout& layout = *store.layout;
    const bool nullA = a.IsNull(layout, key.field);
    const bool nullB = b.IsNull(layout, key.field);
    int result;
    if (nullA || nullB) {
        result = nullA == nullB ? 0 : (nullA ? -1 : 1);
    } else {
        // Read the slots in place: this runs a dozen times for every key search.
        const RecordLayout::Slot& slot = layout.SlotOf(key.field);
        // Both records share the layout, so the field's slot sits at the same offset in each and
        // is read without building a value.
        const std::uint8_t* x = a.Raw() + slot.offset;
        const std::uint8_t* y = b.Raw() + slot.offset;
        switch (slot.kind) {
            case SlotKind::Int32: {
                std::int32_t u, v;
                std::memcpy(&u, x, 4);
                std::memcpy(&v, y, 4);
                result = ThreeWay(u, v);
                break;
            }
            case SlotKind::Int64: {
                std::int64_t u, v;
                std::memcpy(&u, x, 8);
                std::memcpy(&v, y, 8);
                result = ThreeWay(u, v);
                break;
            }
            case SlotKind::Double: {
                double u, v;
                std::memcpy(&u, x, 8);
                std::memcpy(&v, y, 8);
                result = ThreeWay(u, v);
                break;
            }
            // Comparing as bool puts false before true.
            case SlotKind::Bool: result = ThreeWay(*x != 0, *y != 0); break;
            // The remaining kind is the variable-length slot. Text goes through the collation with
            // the key's case flag. Other variable-length classes compare as raw bytes, with the
            // compare result reduced to -1, 0 or 1.
            default: {
                const std::string_view u = a.GetVar(layout, key.field);
                const std::string_view v = b.GetVar(layout, key.field);
                if (slot.valueClass == ValueClass::Text) {
                    result = CollateText(u, v, key.caseInsensitive);
                } else {
                    const int order = u.compare(v);
                    result = (order > 0) - (order < 0);
                }
                break;
            }
        }
    }
    return key.descending ? -result : result;
}

int RowIndex::CompareKeys(const RowStore& store, const TRecord& a, const TRecord& b, int keyCount) const {
    // A negative keyCount compares every key, and a larger one is capped at the key count. Zero
    // compares nothing, so every pair is equal.
    const std::size_t n = keyCount < 0 ? keys_.size() : std::min(keys_.size(), static_cast<std::size_t>(keyCount));
    for (std::size_t k = 0; k < n; ++k) {
        const int result = CompareField(store, keys_[k], a, b);
        if (result != 0) return result;
    }
    return 0;
}

std::uint64_t RowIndex::LeadOf(const RowStore& store, const TRecord& record) const {
    // Only the first key feeds the lead. Before and Bisect treat unequal leads as deciding the
    // order, so a lead must order as CompareField does for that key.
    const KeyField& key = keys_.front();
    const RecordLayout& layout = *store.layout;
    // Boolean leads of 1 and 2 stay above this null lead. Other values may share it and fall back
    // to the full comparison.
    std::uint64_t lead = 0;  // nulls sort first
    if (!record.IsNull(layout, key.field)) {
        const RecordLayout::Slot& slot = layout.SlotOf(key.field);
        const std::uint8_t* x = record.Raw() + slot.offset;
        switch (slot.kind) {
            case SlotKind::Int32: {
                std::int32_t value;
                std::memcpy(&value, x, 4);
                lead = IntegerLead(value);
                break;
            }
            case SlotKind::Int64: {
                std::int64_t value;
                std::memcpy(&value, x, 8);
                lead = IntegerLead(value);
                break;
            }
            case SlotKind::Double: {
                double value;
                std::memcpy(&value, x, 8);
                lead = NumberLead(value);
                break;
            }
            case SlotKind::Bool: lead = *x != 0 ? 2 : 1; break;
            default: {
                const std::string_view text = record.GetVar(layout, key.field);
                // The first eight bytes of a collation key come from at most the first eight characters.
                lead = slot.valueClass == ValueClass::Text
                           ? LeadingBytes(CollationKey(text.substr(0, 8), key.caseInsensitive))
                           : LeadingBytes(text);
                break;
            }
        }
    }
    // Inverting reverses unsigned order, matching CompareField's negation, so a null's lead
    // becomes the largest.
    return key.descending ? ~lead : lead;
}

void RowIndex::KeepLead(const RowStore& store, RowId id) {
    // Growing leads_ to cover id leaves any skipped ids with a lead of 0 until they are filled.
    if (leads_.size() <= id) leads_.resize(static_cast<std::size_t>(id) + 1);
    leads_[id] = LeadOf(store, (*store.rows)[id]);
}

bool RowIndex::Before(const RowStore& store, RowId a, RowId b) const {
    int result;
    // A row-order index orders by the store's sequence numbers. A key index tries the leads first
    // and compares full keys only when they tie.
    if (rowOrder_) {
        result = ThreeWay((*store.sequence)[a], (*store.sequence)[b]);
    } else {
        // The size checks let ids without a stored lead fall back to the full comparison.
        if (LeadsKept() && a < leads_.size() && b < leads_.size() && leads_[a] != leads_[b]) {
            return leads_[a] < leads_[b];
        }
        result = CompareKeys(store, (*store.rows)[a], (*store.rows)[b]);
    }
    // Ties break by row id, so no two distinct rows are equivalent and each row has exactly one
    // position.
    return result != 0 ? result < 0 : a < b;
}

std::size_t RowIndex::Bisect(const RowStore& store, const TRecord& key, int keyCount, bool past) const {
    // With past false, this finds the first row not before the key (lower bound). With past true,
    // rows equal on the compared keys also count as before, giving the upper bound.
    const auto isBefore = [&](int order) { return past ? order <= 0 : order < 0; };
    // With keyCount 0 every row compares equal, so the lead shortcut is skipped. The results are
    // then 0 for the lower bound and the size for the upper bound.
    if (LeadsKept() && keyCount != 0) {
        const std::uint64_t lead = LeadOf(store, key);
        return ids_.PartitionPoint([&](RowId id) {
            // Reads the lead without a size check, so every id in the index needs a stored lead
            // when leads are kept.
            const std::uint64_t own = leads_[id];
            if (own != lead) return own < lead;
            return isBefore(CompareKeys(store, (*store.rows)[id], key, keyCount));
        });
    }
    return ids_.PartitionPoint([&](RowId id) { return isBefore(CompareKeys(store, (*store.rows)[id], key, keyCount)); });
}

std::size_t RowIndex::LowerBound(const RowStore& store, const TRecord& key, int keyCount) const {
    return Bisect(store, key, keyCount, false);
}

std::size_t RowIndex::UpperBound(const RowStore& store, const TRecord& key, int keyCount) const {
    return Bisect(store, key, keyCount, true);
}

std::size_t RowIndex::PositionOf(const RowStore& store, RowId id) const {
    // An unordered index cannot be bisected, so it is scanned in order. Both branches return the
    // size when id is absent.
    if (!inOrder_) {
        for (std::size_t pos = 0; pos < ids_.size(); ++pos) {
            if (ids_.at(pos) == id) return pos;
        }
        return ids_.size();
    }
    // Before is a strict total order with ties broken by id, so the first position not before id
    // holds id itself if id is present.
    const std::size_t pos = ids_.PartitionPoint([&](RowId other) { return Before(store, other, id); });
    return pos < ids_.size() && ids_.at(pos) == id ? pos : ids_.size();
}

void RowIndex::Add(const RowStore& store, RowId id) {
    // An unordered index just appends. Its order is restored only by Rebuild or FillUnordered.
    if (!inOrder_) {
        ids_.insert(ids_.size(), id);
        return;
    }
    // The lead is stored before the insert, because later bisections read leads_ for every indexed
    // id.
    if (LeadsKept()) KeepLead(store, id);
    ids_.insert(ids_.PartitionPoint([&](RowId other) { return Before(store, other, id); }), id);
}

void RowIndex::Remove(const RowStore& store, RowId id) {
    const std::size_t pos = PositionOf(store, id);
    // Removing an id that is not indexed does nothing.
    if (pos < ids_.size()) ids_.erase(pos);
}

void RowIndex::AppendUnordered(RowId id) {
    ids_.insert(ids_.size(), id);
    // A key index becomes unordered, so PositionOf scans and Add appends until it is rebuilt. A
    // row-order index keeps its flag.
    if (!rowOrder_) inOrder_ = false;
}

void RowIndex::FillUnordered(std::size_t rowCount) {
    std::vector<RowId> ids(rowCount);
    std::iota(ids.begin(), ids.end(), RowId{0});
    ids_.assign(ids);
    leads_.clear();
    // Ids in row order are in order only for a row-order index or an empty one. The leads are
    // dropped either way.
    inOrder_ = rowOrder_ || rowCount == 0;
}

void RowIndex::Clear() {
    ids_.clear();
    leads_.clear();
    inOrder_ = true;
}

namespace {

// The smallest 64-bit value, so nulls sort before every key value. Under descending inversion it
// becomes the largest.
constexpr std::int64_t kNullKey = std::numeric_limits<std::int64_t>::min();

// Numbers in an order-preserving integer form; -0 and +0 are one key and
// not-a-number sorts after every number, as the comparison does.
std::int64_t OrderedBits(double value) {
    // Not-a-number takes the largest key, so it follows every number, and +infinity's key stays
    // below it.
    if (value != value) return std::numeric_limits<std::int64_t>::max();
    if (value == 0) value = 0;
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Bits with the sign set are negative numbers. XOR with the largest value flips every bit but
    // the sign, so a larger magnitude sorts lower. Example: -1.0 gives 0xC00FFFFFFFFFFFFF, below
    // 0. The max keeps every number off the null key.
    return std::max(bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits, kNullKey + 1);
}

// Replaces each text of a key column by its rank among the column's distinct
// texts in collation order, so that the sort compares integers only; leads,
// when given, receives each row's leading key (before any reversal).
void RankTexts(const std::vector<std::string_view>& texts, const std::vector<bool>& isNull, bool caseInsensitive,
               bool bytes, std::int64_t* column, std::size_t stride, std::vector<std::uint64_t>* leads) {
    // Each row learns which distinct text it holds in one pass over an
    // open-addressed table of distinct numbers, without a node per text.
    std::vector<std::string_view> distinct;
    // rowText[i] is the number of the distinct text that row i holds.
    std::vector<std::uint32_t> rowText(texts.size(), 0);
    // The power-of-two capacity, at least twice the number of texts, keeps the table at most half
    // full, so probing ends. The mask then acts as a modulo. Example: 100 texts give 256 slots.
    std::size_t capacity = 16;
    while (capacity < 2 * texts.size()) capacity *= 2;
    std::vector<std::uint32_t> slots(capacity, 0);  // distinct number + 1; 0 is free
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (isNull[i]) continue;
        // A row repeating the previous row's text takes its number without hashing.
        if (i > 0 && !isNull[i - 1] && texts[i] == texts[i - 1]) {
            rowText[i] = rowText[i - 1];
            continue;
        }
        // Linear probing steps to the next slot until it finds the same text or a free slot.
        std::size_t slot = hash(texts[i]) & (capacity - 1);
        while (slots[slot] != 0 && distinct[slots[slot] - 1] != texts[i]) slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == 0) {
            distinct.push_back(texts[i]);
            slots[slot] = static_cast<std::uint32_t>(distinct.size());
        }
        rowText[i] = slots[slot] - 1;
    }
    // Sort the distinct texts once by their collation keys, which compare as
    // plain bytes; their first sixteen bytes as two integers decide most pairs.
    std::vector<std::string> owned(bytes ? 0 : distinct.size());
    std::vector<std::string_view> keys(distinct.size());
    struct Keyed {
        std::uint64_t lead, next;
        std::uint32_t text;
    };
    std::vector<Keyed> keyed(distinct.size());
    for (std::uint32_t d = 0; d < distinct.size(); ++d) {
        if (!bytes) owned[d] = CollationKey(distinct[d], caseInsensitive);
        keys[d] = bytes ? distinct[d] : std::string_view(owned[d]);
        // lead holds key bytes 0 to 7 and next holds bytes 8 to 15, zero-padded.
        keyed[d] = {LeadingBytes(keys[d]), LeadingBytes(keys[d].size() > 8 ? keys[d].substr(8) : std::string_view()), d};
    }
    const auto order = [&](const Keyed& a, const Keyed& b) {
        if (a.lead != b.lead) return a.lead < b.lead ? -1 : 1;
        if (a.next != b.next) return a.next < b.next ? -1 : 1;
        // Equal lead and next can still hide different keys, because of padding or longer keys, so
        // the full key bytes decide.
        const int bytesOrder = keys[a.text].compare(keys[b.text]);
        return (bytesOrder > 0) - (bytesOrder < 0);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return order(a, b) < 0; });
    // Texts the collation holds equal (letter case, in a case-insensitive index) share a rank.
    std::vector<std::int64_t> rank(distinct.size(), 0);
    std::int64_t next = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        // The rank grows only where adjacent sorted keys differ. Ranks are therefore dense from 0,
        // and texts with equal collation keys share one.
        if (k > 0 && order(keyed[k - 1], keyed[k]) != 0) ++next;
        rank[keyed[k].text] = next;
    }
    // column points at this key's place in row 0. Stepping by stride reaches the same key in row
    // i.
    for (std::size_t i = 0; i < texts.size(); ++i) column[i * stride] = isNull[i] ? kNullKey : rank[rowText[i]];
    if (leads) {
        std::vector<std::uint64_t> textLead(distinct.size());
        // Each row's lead is the first eight bytes of its text's collation key, or of its raw
        // bytes for a byte column.
        for (const Keyed& k : keyed) textLead[k.text] = k.lead;
        leads->assign(texts.size(), 0);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!isNull[i]) (*leads)[i] = textLead[rowText[i]];
        }
    }
}

// Whole numbers keep their own value as key, but the smallest 64-bit value
// would then sort with the nulls; when a column holds it, every value is
// replaced by its rank among the column's distinct values instead.
void RankIntegersIfNeeded(const std::vector<bool>& isNull, std::int64_t* column, std::size_t stride) {
    const std::size_t count = isNull.size();
    bool collides = false;
    // Only a non-null value equal to the null key forces ranking. Most columns return here
    // unchanged.
    for (std::size_t i = 0; i < count && !collides; ++i) collides = !isNull[i] && column[i * stride] == kNullKey;
    if (!collides) return;
    std::vector<std::int64_t> distinct;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isNull[i]) distinct.push_back(column[i * stride]);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t& value = column[i * stride];
        if (isNull[i]) continue;
        // The position in the sorted distinct values is the rank. Example: values {INT64_MIN, 5,
        // 5} become {0, 1, 1}, while nulls keep kNullKey.
        value = std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin();
    }
}

// Orders the rows by one key integer, ties by row id, by counting, when the
// keys span a range not much wider than the number of rows (text ranks always
// do). The smallest and largest 64-bit values (null, not-a-number, a
// reversed null) each have a place of their own at the ends. False, with ids
// left alone, when the range is too wide.
bool CountingSort(const std::vector<std::int64_t>& keys, std::vector<RowId>& ids) {
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();
    // The extremes are left out of lo and hi because they get their own buckets below.
    std::int64_t lo = kHighest, hi = kLowest;
    for (const std::int64_t key : keys) {
        if (key == kLowest || key == kHighest) continue;
        lo = std::min(lo, key);
        hi = std::max(hi, key);
    }
    // The span is computed unsigned, so hi - lo cannot overflow. It is 0 when every key is an
    // extreme.
    const std::uint64_t span = lo <= hi ? static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1 : 0;
    // Example: 1000 rows allow a range of up to 4064 distinct values. A wider range returns false
    // before ids is touched.
    if (span > 4 * static_cast<std::uint64_t>(keys.size()) + 64) return false;
    // Bucket 0 holds the lowest value, buckets 1 to span hold lo to hi, and bucket span+1 holds
    // the highest.
    const auto place = [&](std::int64_t key) -> std::size_t {
        if (key == kLowest) return 0;
        if (key == kHighest) return static_cast<std::size_t>(span) + 1;
        return static_cast<std::size_t>(static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(lo)) + 1;
    };
    // Counting into place+1 and taking prefix sums leaves starts[p] at bucket p's first slot.
    // Example: keys {3, 5, MIN, 3} give ids {2, 0, 3, 1}.
    std::vector<std::size_t> starts(static_cast<std::size_t>(span) + 3, 0);
    for (const std::int64_t key : keys) ++starts[place(key) + 1];
    for (std::size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
    // Rows are placed in increasing id order, so ties within a bucket stay ordered by row id.
    for (std::size_t i = 0; i < keys.size(); ++i) ids[starts[place(keys[i])]++] = static_cast<RowId>(i);
    return true;
}

// Sorts the rows by their key integers, ties by row id, with the keys of a
// row kept together so that the sort reads memory in order.
template <std::size_t Width>
void SortItems(const std::vector<std::int64_t>& keys, std::vector<RowId>& ids) {
    struct Item {
        std::array<std::int64_t, Width> key;
        RowId id;
    };
    std::vector<Item> items(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::copy_n(keys.begin() + static_cast<std::ptrdiff_t>(i * Width), Width, items[i].key.begin());
        items[i].id = static_cast<RowId>(i);
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // std::array compares lexicographically, key by key, and the row id breaks ties.
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = items[i].id;
}

}  // namespace

// Sorts every row into key order using precomputed integers instead of record comparisons. It
// returns false when a unique index finds two rows with equal keys. The ids are stored either way.
bool RowIndex::Rebuild(const RowStore& store, std::size_t rowCount) {
    const RecordLayout& layout = *store.layout;
    const std::vector<TRecord>& rows = *store.rows;
    // Every key field of every row becomes one integer that sorts the same way.
    const std::size_t width = rowOrder_ ? 1 : std::max<std::size_t>(keys_.size(), 1);
    std::vector<std::int64_t> keys(rowCount * width, 0);
    std::vector<std::uint64_t> textLeads;
    if (rowOrder_) {
        for (std::size_t i = 0; i < rowCount; ++i) keys[i] = (*store.sequence)[i];
    }
    for (std::size_t k = 0; k < keys_.size() && !rowOrder_; ++k) {
        const KeyField& key = keys_[k];
        const ValueClass cls = layout.SlotOf(key.field).valueClass;
        std::int64_t* column = keys.data() + k;
        if (cls == ValueClass::Text || cls == ValueClass::Bytes) {
            std::vector<std::string_view> texts(rowCount);
            std::vector<bool> isNull(rowCount);
            for (std::size_t i = 0; i < rowCount; ++i) {
                isNull[i] = rows[i].IsNull(layout, key.field);
                texts[i] = rows[i].GetVar(layout, key.field);
            }
            RankTexts(texts, isNull, key.caseInsensitive, cls == ValueClass::Bytes, column, width,
                      k == 0 ? &textLeads : nullptr);
        } else {
            // Float and DateTime values are read as doubles and mapped by OrderedBits. Every other
            // class is read as an integer.
            const bool isDouble = cls == ValueClass::Float || cls == ValueClass::DateTime;
            std::vector<bool> isNull(rowCount);
            for (std::size_t i = 0; i < rowCount; ++i) {
                const TRecord& row = rows[i];
                isNull[i] = row.IsNull(layout, key.field);
                if (isNull[i]) {
                    column[i * width] = kNullKey;
                } else {
                    column[i * width] = isDouble ? OrderedBits(row.GetDouble(layout, key.field))
                                                 : row.GetInt(layout, key.field);
                }
            }
            // OrderedBits never yields the null key, so only integer columns can collide with it.
            if (!isDouble) RankIntegersIfNeeded(isNull, column, width);
        }
        if (key.descending) {
            // ~x equals -x-1, which reverses signed order exactly. The null key and NaN's key swap
            // ends, and CountingSort's end buckets hold both.
            for (std::size_t i = 0; i < rowCount; ++i) column[i * width] = ~column[i * width];
        }
    }
    const auto keyOrder = [&](RowId a, RowId b) {
        const std::int64_t* x = keys.data() + static_cast<std::size_t>(a) * width;
        const std::int64_t* y = keys.data() + static_cast<std::size_t>(b) * width;
        for (std::size_t k = 0; k < width; ++k) {
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
        }
        return 0;
    };
    std::vector<RowId> ids(rowCount);
    // Widths 1 to 4 sort packed items. A single key first tries counting. Wider keys sort ids with
    // keyOrder, ties by id.
    switch (width) {
        case 1:
            if (!CountingSort(keys, ids)) SortItems<1>(keys, ids);
            break;
        case 2: SortItems<2>(keys, ids); break;
        case 3: SortItems<3>(keys, ids); break;
        case 4: SortItems<4>(keys, ids); break;
        default:
            std::iota(ids.begin(), ids.end(), RowId{0});
            std::sort(ids.begin(), ids.end(), [&](RowId a, RowId b) {
                const int order = keyOrder(a, b);
                return order != 0 ? order < 0 : a < b;
            });
    }
    bool unique = true;
    if (Unique() && !rowOrder_) {
        // After sorting, equal keys are adjacent, so checking neighbours finds any duplicate.
        for (std::size_t i = 1; i < rowCount && unique; ++i) unique = keyOrder(ids[i - 1], ids[i]) != 0;
    }
    ids_.assign(ids);
    inOrder_ = true;
    FillLeads(store, rowCount, std::move(textLeads));
    return unique;
}

void RowIndex::FillLeads(const RowStore& store, std::size_t rowCount, std::vector<std::uint64_t>&& textLeads) {
    // Any old leads are discarded, so stale ones cannot short-cut comparisons.
    if (!LeadsKept()) {
        leads_.clear();
        return;
    }
    // Text leads exist only when the first key is text or bytes. They were taken before the
    // descending inversion, so it is applied here, as LeadOf does.
    if (!textLeads.empty()) {
        leads_ = std::move(textLeads);
        if (keys_.front().descending) {
            for (std::uint64_t& lead : leads_) lead = ~lead;
        }
        return;
    }
    leads_.resize(rowCount);
    // Other first keys get their leads recomputed from each record.
    for (std::size_t i = 0; i < rowCount; ++i) leads_[i] = LeadOf(store, (*store.rows)[i]);
}

}  // namespace kvr
