// Appending stamped entries to the activity log.
#include "support/activity_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "support/native_path.h"

namespace kvr {

namespace {

// Keeps the last two digits: 2024 gives "24", 7 gives "07".
void AppendTwoDigits(std::string& text, int value) {
    value %= 100;
    text.push_back(static_cast<char>('0' + value / 10));
    text.push_back(static_cast<char>('0' + value % 10));
}

// 2024-03-07 09:05:02 with "Start" gives "240307 090502 Start\r\n"; the 16 reserved characters
// cover the 14 of the stamp and its spaces plus the line end.
std::string StampedLine(const DateTimeParts& now, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 16);
    AppendTwoDigits(line, now.year);
    AppendTwoDigits(line, now.month);
    AppendTwoDigits(line, now.day);
    line.push_back(' ');
    AppendTwoDigits(line, now.hour);
    AppendTwoDigits(line, now.minute);
    AppendTwoDigits(line, now.second);
    line.push_back(' ');
    line += message;
    line += "\r\n";
    return line;
}

// Binary mode writes "\r\n" unchanged on every platform; Windows takes the path as wide
// characters.
std::FILE* OpenForAppend(const std::string& logFileName) {
#ifdef _WIN32
    return _wfopen(FsPath(logFileName).c_str(), L"ab");
#else
    return std::fopen(FsPath(logFileName).c_str(), "ab");
#endif
}

// create_directory makes only the last folder level, and its error goes to ignored.
void CreateQuietly(const std::string& logFileName) {
    std::error_code ignored;
    const std::filesystem::path folder = FsPath(logFileName).parent_path();
    if (!folder.empty()) std::filesystem::create_directory(folder, ignored);
    // Append mode leaves an existing file as it is.
    if (std::FILE* file = OpenForAppend(logFileName)) std::fclose(file);
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so both are shifted.
DateTimeParts LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    DateTimeParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    // A leap second shows as the last second of its minute.
    parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return parts;
}

// Only construction creates the folder; later appends recreate a deleted file but not a deleted
// folder.
TLog::TLog(std::string logFileName, Clock clock) : logFileName_(std::move(logFileName)), clock_(std::move(clock)) {
    CreateQuietly(logFileName_);
}

void TLog::Log(std::string_view logMsg) { Append(logMsg); }

void TLog::LogError(std::string_view logMsg) { Append(logMsg); }

// The clock is read before the file is opened; when the open fails the entry is dropped.
void TLog::Append(std::string_view logMsg) {
    const std::string line = StampedLine(clock_(), logMsg);
    // Append mode creates a file that was deleted since the last entry.
    std::FILE* file = OpenForAppend(logFileName_);
    if (file == nullptr) return;
    (void)std::fwrite(line.data(), 1, line.size(), file);
    (void)std::fclose(file);
}

}  // namespace kvr
