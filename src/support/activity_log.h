// The activity log: a plain text file to which the program appends one
// stamped line per entry ("yymmdd hhnnss message" CR LF) and which nothing
// ever truncates.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/datetime.h"

namespace kvr {

// The local date and time of the machine's clock, to the second.
DateTimeParts LocalTimeNow();

// The log never disturbs the program: every failure to create or write the
// file is ignored and the entry is lost. The file is open only while one entry
// is written, so others may read, copy or delete it between entries.
class TLog {
public:
    using Clock = std::function<DateTimeParts()>;

    // Creates the file's folder when it is missing (one level only) and the
    // file itself, empty, when it is missing. clock is read once per entry.
    explicit TLog(std::string logFileName, Clock clock = LocalTimeNow);

    const std::string& LogFileName() const { return logFileName_; }

    // Both write the same line form; the kind of entry is not recorded.
    void Log(std::string_view logMsg);
    void LogError(std::string_view logMsg);

private:
    void Append(std::string_view logMsg);

    std::string logFileName_;
    Clock clock_;
};

}  // namespace kvr
