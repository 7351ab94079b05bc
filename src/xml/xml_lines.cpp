#include "xml/xml_lines.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace kvr {

namespace {

// Buffers start small, for requests of a few lines, and grow to this size;
// a longer line gets a buffer of its own size.
constexpr std::size_t kFirstBuffer = 4 * 1024;
constexpr std::size_t kLargestBuffer = 1024 * 1024;

}  // namespace

XmlLines::XmlLines(std::initializer_list<std::string_view> lines) : XmlLines() {
    for (const std::string_view line : lines) push_back(line);
}

XmlLines::XmlLines(const XmlLines& other) : XmlLines() {
    for (const std::string_view line : other) push_back(line);
}

XmlLines& XmlLines::operator=(const XmlLines& other) {
    if (this != &other) {
        XmlLines copy(other);
        *this = std::move(copy);
    }
    return *this;
}

XmlLines::XmlLines(XmlLines&& other) noexcept
    : buffers_(std::exchange(other.buffers_, {})),
      ends_(std::exchange(other.ends_, {})),
      current_(std::exchange(other.current_, 0)),
      used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      lineStart_(std::exchange(other.lineStart_, 0)) {}

XmlLines& XmlLines::operator=(XmlLines&& other) noexcept {
    if (this != &other) {
        buffers_ = std::exchange(other.buffers_, {});
        ends_ = std::exchange(other.ends_, {});
        current_ = std::exchange(other.current_, 0);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        lineStart_ = std::exchange(other.lineStart_, 0);
    }
    return *this;
}

std::string_view XmlLines::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("XmlLines::at");
    return (*this)[index];
}

std::string XmlLines::Text() const {
    const std::vector<std::string_view> pieces = Pieces();
    std::size_t bytes = 0;
    for (const std::string_view piece : pieces) bytes += piece.size();
    std::string text;
    text.reserve(bytes);
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

// The lines of one buffer stand one after the other from its start, each
// followed by its line break, so a buffer's piece ends after its last line.
std::vector<std::string_view> XmlLines::Pieces() const {
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        const std::size_t buffer = BufferOf(ends_[i]);
        if (i + 1 < ends_.size() && BufferOf(ends_[i + 1]) == buffer) continue;
        pieces.emplace_back(buffers_[buffer].data.get(), OffsetOf(ends_[i]) + kBreak.size());
    }
    return pieces;
}

std::vector<std::string> XmlLines::ToVector() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (const std::string_view line : *this) lines.emplace_back(line);
    return lines;
}

void XmlLines::clear() {
    ends_.clear();
    current_ = 0;
    used_ = 0;
    lineStart_ = 0;
    capacity_ = buffers_.empty() ? 0 : buffers_.front().capacity;
}

void XmlLines::push_back(std::string_view line) {
    DropOpenLine();
    append(line);
    EndLine();
}

void XmlLines::insert(std::size_t index, std::string_view line) {
    if (InsertInPlace(index, line)) return;
    XmlLines result;
    for (std::size_t i = 0; i < size(); ++i) {
        if (i == index) result.push_back(line);
        result.push_back((*this)[i]);
    }
    if (index >= size()) result.push_back(line);
    *this = std::move(result);
}

// A request's header goes in front of a few lines that share one buffer
// with room to spare: those lines move along inside it instead of the whole
// list being written again into new buffers.
bool XmlLines::InsertInPlace(std::size_t index, std::string_view line) {
    if (buffers_.empty() || index >= size() || used_ != lineStart_ || BufferOf(ends_.front()) != current_) return false;
    const std::size_t moved = line.size() + kBreak.size();
    if (capacity_ - used_ < moved) return false;
    char* const base = buffers_[current_].data.get();
    // A line of this list would itself move.
    if (line.data() >= base && line.data() < base + capacity_) return false;
    const std::size_t start = index == 0 ? 0 : OffsetOf(ends_[index - 1]) + kBreak.size();
    std::memmove(base + start + moved, base + start, used_ - start);
    if (!line.empty()) std::memcpy(base + start, line.data(), line.size());
    std::memcpy(base + start + line.size(), kBreak.data(), kBreak.size());
    for (std::size_t i = index; i < ends_.size(); ++i) ends_[i] += moved;
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), Pack(current_, start + line.size()));
    used_ += moved;
    lineStart_ = used_;
    return true;
}

// The open line moves along, so that it stays in one buffer: to the next
// buffer (one kept from before when it is large enough), or to a larger one
// in place of the current buffer when that holds the open line alone.
void XmlLines::NextBuffer(std::size_t count) {
    const std::size_t open = used_ - lineStart_;
    if (count > (std::size_t{1} << kOffsetBits) - open - kBreak.size()) throw std::bad_alloc();
    const std::size_t need = open + count + kBreak.size();
    const bool alone = !buffers_.empty() && lineStart_ == 0;
    const std::size_t next = buffers_.empty() || alone ? current_ : current_ + 1;
    if (next >> (64 - kOffsetBits) != 0) throw std::bad_alloc();
    if (alone || next >= buffers_.size() || buffers_[next].capacity < need) {
        const std::size_t grown = buffers_.empty() ? kFirstBuffer : std::min(capacity_ * 2, kLargestBuffer);
        // A line that outgrows its buffer doubles it, so that a long line
        // built piece by piece is copied a few times only.
        const std::size_t capacity = std::max({need, grown, alone ? 2 * capacity_ : 0});
        Buffer fresh{std::make_unique_for_overwrite<char[]>(capacity), capacity};
        if (open > 0) std::memcpy(fresh.data.get(), buffers_[current_].data.get() + lineStart_, open);
        if (next < buffers_.size()) {
            buffers_[next] = std::move(fresh);
        } else {
            buffers_.push_back(std::move(fresh));
        }
    } else if (open > 0) {
        std::memcpy(buffers_[next].data.get(), buffers_[current_].data.get() + lineStart_, open);
    }
    current_ = next;
    lineStart_ = 0;
    used_ = open;
    capacity_ = buffers_[next].capacity;
}

}  // namespace kvr
