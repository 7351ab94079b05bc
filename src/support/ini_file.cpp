// Reading and rewriting the configuration file line by line.
#include "support/ini_file.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "support/collation.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/native_path.h"
#include "support/numtext.h"
#include "support/trim.h"

namespace kvr {

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr std::size_t kMaxValueLength = 2047;

enum class LineKind { Remark, Section, Key, Other };

// What one line of the file holds; name is a view into the line.
struct IniLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::size_t valueStart = 0;  // for a key: where its value begins, past "=" and the blanks after it
};

// Where a key is in the file, or where it would go.
struct KeyPlace {
    std::size_t keyLine = kNone;       // the line of the key's first occurrence
    std::size_t insertBefore = kNone;  // a new key's line: after the last entry of the section's first occurrence
};

// Blank lines and comments are Remark; a "[" line without "]" and a line
// without "=" are Other, kept but never read.
IniLine ParseLine(std::string_view line) {
    const std::string_view text = Trim(line, IsBlankOrTab);
    if (text.empty() || text.front() == ';') return {LineKind::Remark, {}, 0};
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) return {LineKind::Section, Trim(text.substr(1, close - 1), IsBlankOrTab), 0};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view name = Trim(line.substr(0, equals), IsBlankOrTab);
    if (name.empty()) return {};
    std::size_t valueStart = equals + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) ++valueStart;
    return {LineKind::Key, name, valueStart};
}

KeyPlace Locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    bool inFirstOccurrence = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IniLine line = ParseLine(lines[i]);
        if (line.kind == LineKind::Section) {
            inSection = SameText(line.name, section);
            inFirstOccurrence = inSection && place.insertBefore == kNone;
            if (inFirstOccurrence) place.insertBefore = i + 1;
        } else if (inSection && line.kind == LineKind::Key && SameText(line.name, key)) {
            place.keyLine = i;
            return place;
        } else if (inFirstOccurrence && line.kind != LineKind::Remark) {
            place.insertBefore = i + 1;
        }
    }
    return place;
}

std::string ValueOf(std::string_view line) {
    std::string_view value = Trim(line.substr(ParseLine(line).valueStart), IsBlankOrTab);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, kMaxValueLength));
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// Nothing when the file is missing, cannot be read or is refused (not a
// regular file, or larger than a configuration file may be); refusal then
// says why, when it is given.
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string* refusal = nullptr) {
    try {
        return ReadWholeFile(file, kMaxConfigFileBytes);
    } catch (const EFileError& e) {
        if (refusal) *refusal = e.what();
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& file) {
    std::optional<std::string> text = ReadText(file);
    if (!text) return std::nullopt;
    return SplitLines(*text);
}

// What tells a changed file from the one read before: a replacement brings a
// new modification time, an edit in place one too or a new size.
struct FileStamp {
    bool exists = false;
    bool regular = false;  // anything else is read again at every read, to be refused again
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& file) {
    std::error_code error;
    FileStamp stamp;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    stamp.exists = !error && std::filesystem::exists(status);
    stamp.regular = stamp.exists && std::filesystem::is_regular_file(status);
    if (!stamp.regular) return stamp;
    stamp.size = std::filesystem::file_size(file, error);
    stamp.modified = std::filesystem::last_write_time(file, error);
    if (error) return {};
    return stamp;
}

// File systems keep modification times to a grain (two seconds on FAT, a
// clock tick elsewhere), so a file changed again within the grain of the time
// it was read at, to the same size, keeps its stamp. A file read only once its
// time lies a grain in the past cannot change without a new time.
constexpr auto kTimeGrain = std::chrono::seconds(2);

bool Settled(const FileStamp& stamp, std::filesystem::file_time_type readFrom) {
    return stamp.regular && stamp.modified + kTimeGrain < readFrom;
}

}  // namespace

// The file as read once: its text and every key line in file order, with
// the section it stands in.
struct TIniFile::Snapshot {
    struct Key {
        std::string_view section, name, line;
    };
    FileStamp stamp;
    bool settled = false;  // a later change of the file will show in its stamp
    std::string refusal;
    std::string text;
    std::vector<Key> keys;
};

namespace {

std::shared_ptr<const TIniFile::Snapshot> Parse(FileStamp stamp, std::filesystem::file_time_type readFrom,
                                                std::optional<std::string> text, std::string refusal = {}) {
    auto snapshot = std::make_shared<TIniFile::Snapshot>();
    snapshot->stamp = stamp;
    snapshot->settled = Settled(stamp, readFrom);
    snapshot->refusal = std::move(refusal);
    if (!text) return snapshot;
    snapshot->text = std::move(*text);
    const std::string_view bytes = snapshot->text;
    std::optional<std::string_view> section;  // none before the first section line
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == LineKind::Section) section = parsed.name;
        else if (parsed.kind == LineKind::Key && section) snapshot->keys.push_back({*section, parsed.name, line});
    }
    return snapshot;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && SameText(a, b); }

void SetValue(std::vector<std::string>& lines, std::string_view section, std::string_view key,
              std::string_view value) {
    const KeyPlace place = Locate(lines, section, key);
    const std::string newEntry = std::string(key) + "=" + std::string(value);
    if (place.keyLine != kNone) {
        std::string& line = lines[place.keyLine];
        line.replace(ParseLine(line).valueStart, std::string::npos, value);
    } else if (place.insertBefore != kNone) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.insertBefore), newEntry);
    } else {
        if (!lines.empty() && !Trim(lines.back(), IsBlankOrTab).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(newEntry);
    }
}

bool IsHexDigit(char c, int& digit) {
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    return true;
}

// At least one hexadecimal digit and nothing else, within the 32-bit signed range.
bool TryParseHex(std::string_view digits, std::int32_t& result) {
    if (digits.empty()) return false;
    constexpr std::int64_t kLimit = 0x7FFFFFFF;
    std::int64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (!IsHexDigit(c, digit) || value > (kLimit - digit) / 16) return false;
        value = value * 16 + digit;
    }
    result = static_cast<std::int32_t>(value);
    return true;
}

bool TryParseProfileInteger(std::string_view text, std::int32_t& result) {
    for (std::string_view prefix : {"0x", "0X", "$"}) {
        if (text.starts_with(prefix)) return TryParseHex(text.substr(prefix.size()), result);
    }
    return TryParseInt32(text, result);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::shared_ptr<const TIniFile::Snapshot> TIniFile::Current() const {
    const std::filesystem::path file = FollowLinks(FsPath(fileName_));
    const std::filesystem::file_time_type readFrom = std::filesystem::file_time_type::clock::now();
    const FileStamp stamp = StampOf(file);
    if (!snapshot_ || !snapshot_->settled || !(snapshot_->stamp == stamp)) {
        std::string refusal;
        std::optional<std::string> text = stamp.exists ? ReadText(file, &refusal) : std::nullopt;
        snapshot_ = Parse(stamp, readFrom, std::move(text), std::move(refusal));
    }
    return snapshot_;
}

std::string TIniFile::ReadRefusal() const { return Current()->refusal; }

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const std::shared_ptr<const Snapshot> snapshot = Current();
    // The first occurrence counts, also across repeated sections.
    for (const Snapshot::Key& entry : snapshot->keys) {
        if (SameName(entry.name, key) && SameName(entry.section, section)) return ValueOf(entry.line);
    }
    return std::string(defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    std::int32_t value = 0;
    return TryParseProfileInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string refused = FormatMessage("Unable to write to %s", {fileName_});
    if (value.find_first_of("\r\n") != std::string_view::npos) throw EFileError(refused);

    // A link is followed, so that the file it leads to is the one replaced.
    const std::filesystem::path file = FollowLinks(FsPath(fileName_));
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, error));
    // A file the user may not write is left as it is, although its folder
    // would take a replacement.
    if (exists && !MayWriteFile(file)) throw EFileError(refused);
    const std::filesystem::file_time_type readFrom = std::filesystem::file_time_type::clock::now();
    std::vector<std::string> lines;
    if (exists) {
        // A file that is there but cannot be read must not be replaced by our few lines.
        auto existing = ReadLines(file);
        if (!existing) throw EFileError(refused);
        lines = std::move(*existing);
    }
    SetValue(lines, section, key, value);
    try {
        ReplaceFileOrWriteInPlace(file, JoinLines(lines));
    } catch (const EFileError&) {
        throw EFileError(refused);
    }
    snapshot_ = Parse(StampOf(file), readFrom, JoinLines(lines));
}

}  // namespace kvr
