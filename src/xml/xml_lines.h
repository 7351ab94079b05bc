// A list of text lines kept in a few large buffers instead of one string per
// line: formatting a response of hundreds of thousands of lines into it makes
// a few dozen allocations, and formatting into the same list again reuses
// them. Lines are stored one after the other, each followed by CR LF, and a
// line never spans two buffers, so each one is a plain view.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

class XmlLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*lines_)[index_]; }
        std::string_view operator[](difference_type n) const { return (*lines_)[index_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++index_;
            return was;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator was = *this;
            --index_;
            return was;
        }
        const_iterator& operator+=(difference_type n) {
            index_ += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            index_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class XmlLines;
        const_iterator(const XmlLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        const XmlLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    XmlLines() = default;
    XmlLines(std::initializer_list<std::string_view> lines);
    XmlLines(const XmlLines& other);
    XmlLines& operator=(const XmlLines& other);
    // The list moved from is left empty, without buffers.
    XmlLines(XmlLines&& other) noexcept;
    XmlLines& operator=(XmlLines&& other) noexcept;

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Without its CR LF. Unchecked, like a vector's.
    std::string_view operator[](std::size_t index) const {
        const std::uint64_t end = ends_[index];
        const std::uint64_t before = index == 0 ? 0 : ends_[index - 1];
        // A line starts after the CR LF of the line before it, or at the
        // start of its buffer when that line is in another one.
        const std::size_t start = index > 0 && BufferOf(before) == BufferOf(end) ? OffsetOf(before) + kBreak.size() : 0;
        return {buffers_[BufferOf(end)].data.get() + start, OffsetOf(end) - start};
    }
    // std::out_of_range outside 0..size()-1.
    std::string_view at(std::size_t index) const;
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Every line followed by CR LF, the last one too: the text of a request
    // as it is sent.
    std::string Text() const;
    std::vector<std::string> ToVector() const;
    // The same text as Text() in a few pieces that view the list, the lines
    // of one buffer each: for a reader that takes the whole text without a
    // copy of it.
    std::vector<std::string_view> Pieces() const;

    friend bool operator==(const XmlLines& a, const XmlLines& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // Empties the list and keeps its buffers for the next lines.
    void clear();
    void push_back(std::string_view line);
    // Puts line before the line at index (at the end for index size()).
    // Copies the lines after it: meant for short lists such as a request.
    void insert(std::size_t index, std::string_view line);

    // --- building the next line piece by piece; the lines before it are
    // unchanged until EndLine adds it. A piece must not view this list.
    // Room for count more bytes of the line: write them at the pointer
    // returned and then Commit the end of what was written.
    char* Room(std::size_t count) {
        if (capacity_ - used_ < count) NextBuffer(count);
        return buffers_[current_].data.get() + used_;
    }
    void Commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buffers_[current_].data.get());
        assert(used_ <= capacity_);
    }
    void append(std::string_view piece) {
        // An empty list has no buffer to point into yet.
        if (piece.empty()) return;
        std::memcpy(Room(piece.size()), piece.data(), piece.size());
        used_ += piece.size();
    }
    std::string_view OpenLine() const {
        return buffers_.empty() ? std::string_view() : std::string_view(buffers_[current_].data.get() + lineStart_, used_ - lineStart_);
    }
    void EndLine() { EndLineAt(Room(kBreak.size())); }
    // Ends the open line at end, inside room made before with two bytes to
    // spare for the line break, and returns where the next line starts:
    // several lines can then be written with room made once.
    char* EndLineAt(char* end) {
        char* const base = buffers_[current_].data.get();
        assert(static_cast<std::size_t>(end - base) + kBreak.size() <= capacity_);
        ends_.push_back(Pack(current_, static_cast<std::size_t>(end - base)));
        std::memcpy(end, kBreak.data(), kBreak.size());
        end += kBreak.size();
        used_ = lineStart_ = static_cast<std::size_t>(end - base);
        return end;
    }
    void DropOpenLine() { used_ = lineStart_; }

private:
    static constexpr std::string_view kBreak = "\r\n";
    static constexpr int kOffsetBits = 44;

    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t capacity;
    };

    std::vector<Buffer> buffers_;
    // Where each line ends: the buffer's index above kOffsetBits, the
    // offset of its CR LF below.
    std::vector<std::uint64_t> ends_;
    std::size_t current_ = 0;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t lineStart_ = 0;

    static std::uint64_t Pack(std::size_t buffer, std::size_t offset) {
        return (static_cast<std::uint64_t>(buffer) << kOffsetBits) | offset;
    }
    static std::size_t BufferOf(std::uint64_t end) { return static_cast<std::size_t>(end >> kOffsetBits); }
    static std::size_t OffsetOf(std::uint64_t end) {
        return static_cast<std::size_t>(end & ((std::uint64_t{1} << kOffsetBits) - 1));
    }
    void NextBuffer(std::size_t count);
    bool InsertInPlace(std::size_t index, std::string_view line);
};

}  // namespace kvr
