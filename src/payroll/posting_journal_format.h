// The layout of the posting journal's lines (docs/formats/posting-journal.md):
// the file name, the first line, the record tags and row states, and the
// encoding of one line: fields joined by tabs, tab, CR, LF and backslash
// escaped inside a field, a CRC-32 of the fields as the last field, and a
// line feed. A line without its line feed or with a checksum that does not
// match (a write cut short by a power cut) decodes as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

inline constexpr std::string_view kJournalFileName = "KVRTime.journal";

// The first line: the signature and the layout version.
inline constexpr std::string_view kJournalSignature = "KVRTime posting journal";
inline constexpr int kJournalVersion = 1;

// Record tags, the first field of every line after the first. Written to
// disk: never change one.
inline constexpr std::string_view kPassTag = "pass";
inline constexpr std::string_view kRowTag = "row";
inline constexpr std::string_view kEndTag = "end";
inline constexpr std::string_view kArchiveTag = "archive";

// The number of fields after the tag of each record.
inline constexpr std::size_t kPassFields = 6;
inline constexpr std::size_t kRowFields = 12;
inline constexpr std::size_t kEndFields = 5;
inline constexpr std::size_t kArchiveFields = 3;

// CRC-32 (the polynomial of zip and PNG) of text.
std::uint32_t JournalChecksum(std::string_view text);

// The field with backslash, tab, CR and LF escaped ("\\", "\t", "\r", "\n").
std::string EscapeJournalField(std::string_view field);

// One line: the fields escaped and joined by tabs, a tab, the checksum of
// all before it as eight lower-case hex digits, and a line feed.
std::string EncodeJournalLine(const std::vector<std::string>& fields);

// The fields of a line given without its line feed, or nothing when its
// checksum is missing or wrong or a field holds an unknown escape.
std::optional<std::vector<std::string>> DecodeJournalLine(std::string_view line);

}  // namespace kvr
