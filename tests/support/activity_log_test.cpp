/*
 * Tests TLog, the activity log, over real files in a fresh temporary folder. Opening creates the
 * file at once. Each entry appends one line: a yyMMdd HHmmss stamp taken from one reading of a
 * clock that can be passed in, a space, the message, then CR LF. Entries that cannot be written
 * are dropped without an exception. Most tests pass a lambda clock built from DateTimeParts, so
 * expected lines can be compared whole.
 */
#include "support/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "test_support/temp_dir.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// Builds the six date and time fields that a log line's stamp shows.
DateTimeParts At(int year, int month, int day, int hour, int minute, int second) {
    DateTimeParts parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    return parts;
}

// The parts are captured by value, so every reading returns the same moment.
TLog::Clock FixedClock(const DateTimeParts& parts) {
    return [parts] { return parts; };
}

class ActivityLog : public ::testing::Test {
protected:
    std::string Contents() const { return test::TempDir::Read(path_); }

    test::TempDir dir_;
    // This member is declared after dir_ because members are initialised in declaration order, so
    // dir_ exists when the path is built.
    const std::string path_ = dir_.File("KorvexQB.log");
};

TEST_F(ActivityLog, OpeningCreatesAnEmptyFileAtOnce) {
    TLog log(path_);
    EXPECT_TRUE(fs::is_regular_file(path_));
    EXPECT_EQ(Contents(), "");
    EXPECT_EQ(log.LogFileName(), path_);
}

TEST_F(ActivityLog, OpeningLeavesAnExistingFileAsItIs) {
    dir_.Write("KorvexQB.log", "180912 090000 Records to process : 1\r\n");
    TLog log(path_, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    EXPECT_EQ(Contents(), "180912 090000 Records to process : 1\r\n");
    log.Log("Records processed : 1");
    EXPECT_EQ(Contents(), "180912 090000 Records to process : 1\r\n180913 140509 Records processed : 1\r\n");
}

// Only the last folder level is created: logs/ is made, but a/b/ needs two levels, so the entry is
// dropped and a is never created.
TEST_F(ActivityLog, OpeningCreatesOneMissingFolderLevelOnly) {
    const std::string oneLevel = dir_.File("logs/KorvexQB.log");
    TLog first(oneLevel);
    EXPECT_TRUE(fs::is_regular_file(oneLevel));

    const std::string twoLevels = dir_.File("a/b/KorvexQB.log");
    TLog second(twoLevels, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    second.Log("lost");
    EXPECT_FALSE(fs::exists(dir_.File("a")));
}

TEST_F(ActivityLog, LinesCarryTheDateAndTimeOfOneClockReading) {
    struct Case {
        DateTimeParts now;
        const char* line;
    };
    // Years are written as year mod 100 in two digits, so 2107 gives 07 and 1999 gives 99.
    const Case cases[] = {
        {At(2018, 9, 13, 14, 5, 9), "180913 140509 msg\r\n"},
        {At(2000, 1, 2, 3, 4, 5), "000102 030405 msg\r\n"},
        {At(1999, 12, 31, 23, 59, 59), "991231 235959 msg\r\n"},
        {At(2107, 10, 1, 0, 0, 0), "071001 000000 msg\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Removing the file first leaves each case's line alone in the file.
        fs::remove(path_);
        TLog log(path_, FixedClock(c.now));
        log.Log("msg");
        EXPECT_EQ(Contents(), c.line);
    }
}

TEST_F(ActivityLog, EachEntryReadsTheClockOnce) {
    int second = 0;
    // The clock yields seconds 00, 01, 02 and 03 in turn, so four consecutive stamps show that Log
    // and LogError each read it exactly once per entry.
    TLog log(path_, [&second] { return At(2018, 9, 13, 14, 5, second++); });
    log.Log("Records to process : 3");
    log.Log("Records processed : 2");
    log.LogError("Employee 12 not found");
    log.LogError("******Program Closed*****");
    EXPECT_EQ(Contents(),
              "180913 140500 Records to process : 3\r\n"
              "180913 140501 Records processed : 2\r\n"
              "180913 140502 Employee 12 not found\r\n"
              "180913 140503 ******Program Closed*****\r\n");
}

TEST_F(ActivityLog, RepeatedMessagesAreEachWritten) {
    TLog log(path_, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    log.Log("same");
    log.Log("same");
    EXPECT_EQ(Contents(), "180913 140509 same\r\n180913 140509 same\r\n");
}

TEST_F(ActivityLog, MessagesAreWrittenByteForByte) {
    TLog log(path_, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    // The explicit length 19 keeps the embedded NUL. The expected 51 bytes are 14 + 19 + 2 for the
    // first line and 14 + 0 + 2 for the empty message.
    log.LogError(std::string("Caf\xE9 \x80 tab\there\0end", 19));
    log.Log("");
    EXPECT_EQ(Contents(), std::string("180913 140509 Caf\xE9 \x80 tab\there\0end\r\n180913 140509 \r\n", 51));
}

TEST_F(ActivityLog, ADeletedFileIsCreatedAgainByTheNextEntry) {
    TLog log(path_, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    log.Log("first");
    // Once the file is removed, the next entry creates it again holding only its own line.
    fs::remove(path_);
    log.Log("second");
    EXPECT_EQ(Contents(), "180913 140509 second\r\n");
}

// A folder in the file's place refuses every open, even to an administrator.
TEST_F(ActivityLog, EntriesThatCannotBeWrittenAreLostQuietly) {
    // A folder at the log's path makes every open fail, so neither call may throw and the folder
    // must stay empty.
    fs::create_directory(path_);
    TLog log(path_, FixedClock(At(2018, 9, 13, 14, 5, 9)));
    EXPECT_NO_THROW(log.Log("lost"));
    EXPECT_NO_THROW(log.LogError("lost"));
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(fs::is_empty(path_));
}

TEST_F(ActivityLog, TheMachineClockStampsEntries) {
    TLog log(path_);
    log.Log("now");
    // With the real clock only the shape of the stamp can be checked.
    EXPECT_TRUE(std::regex_match(Contents(), std::regex("[0-9]{6} [0-9]{6} now\r\n"))) << Contents();
}

}  // namespace
}  // namespace kvr
