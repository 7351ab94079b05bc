// The texts of posting: durations, dates, report labels and lines, the
// archive's name, and the status test of a shown response.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/payroll_archive.h"
#include "payroll/posting_report.h"
#include "payroll/posting_send.h"
#include "payroll/qb_value_text.h"
#include "support/errors.h"

namespace kvr {
namespace {

// Minutes split into whole hours and leftover minutes, and each part shows only when above zero:
// 510 is 8*60+30, so "PT8H30M". Zero and every negative value, down to the int32 minimum, give the
// bare "PT".
TEST(DurationText, HoursAndMinutesAppearOnlyWhenAboveZero) {
    const struct {
        std::int32_t minutes;
        const char* text;
    } cases[] = {
        {510, "PT8H30M"}, {480, "PT8H"}, {45, "PT45M"}, {0, "PT"},     {60, "PT1H"},
        {61, "PT1H1M"},   {1, "PT1M"},   {-30, "PT"},   {-90, "PT"},   {-2147483647 - 1, "PT"},
        {2147483647, "PT35791394H7M"},
    };
    for (const auto& c : cases) {
        // Tags any failure with the minutes of its case, since the loop has one assertion for all
        // cases.
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(DurationText(c.minutes), c.text);
    }
}

// The time of day is dropped, so 23:59:59 gives the same text as midnight. The value 0 is shown as
// 1899-12-30, and years are zero-padded to four digits.
TEST(QBDateText, YearMonthAndDayWithHyphensWhateverTheTimeOfDay) {
    const struct {
        TDateTime date;
        const char* text;
    } cases[] = {
        {EncodeDate(2018, 3, 5), "2018-03-05"},
        {EncodeDate(2018, 3, 5) + EncodeTime(23, 59, 59, 0), "2018-03-05"},
        {0, "1899-12-30"},
        {EncodeDate(1, 1, 1), "0001-01-01"},
        {EncodeDate(9999, 12, 31), "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QBDateText(c.date), c.text);
    }
}

TEST(QBDateText, DateOutsideTheCalendarRaisesTheDecodeError) {
    // A day after 9999-12-31 must throw EConvertError with that exact message. Any other exception
    // type escapes the catch and fails the test.
    try {
        QBDateText(EncodeDate(9999, 12, 31) + 1);
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid argument to date decode");
    }
}

// Every label is padded with spaces to exactly 24 characters. Accepted has no label at all.
TEST(PostingReport, LabelsAreTwentyFourCharacters) {
    const struct {
        PostingCategory category;
        const char* label;
    } cases[] = {
        {PostingCategory::EarningCodeError, "Earning Code Error      "},
        {PostingCategory::EmpNotJoined, "Emp Not Joined to QB    "},
        {PostingCategory::QBRejected, "QB Rejected Transaction "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CategoryLabel(c.category), c.label);
        EXPECT_EQ(CategoryLabel(c.category).size(), 24u);
    }
    EXPECT_EQ(CategoryLabel(PostingCategory::Accepted), "");
}

// A named line is the 24-character label, the last name padded to 20, a space, and the first name
// padded to 15. Longer names push the rest right rather than being cut. With no employee, the ID
// follows the label instead.
TEST(PostingReport, LineFormsWithAndWithoutTheTimeSystemEmployee) {
    const TDateTime date = EncodeDate(2018, 3, 5);
    const struct {
        const char* name;
        std::optional<TimeSystemName> employee;
        std::string line;
    } cases[] = {
        {"names padded", TimeSystemName{"Smith", "Jo"},
         "Emp Not Joined to QB    Smith                Jo              Earn REG Date 2018-03-05"},
        {"names never cut", TimeSystemName{"Featherstonehaugh-Smythe", "Maximilianus Jr."},
         "Emp Not Joined to QB    Featherstonehaugh-Smythe Maximilianus Jr. Earn REG Date 2018-03-05"},
        {"empty names", TimeSystemName{"", ""},
         "Emp Not Joined to QB    " + std::string(20 + 1 + 15, ' ') + " Earn REG Date 2018-03-05"},
        {"employee not known", std::nullopt, "Emp Not Joined to QB     Employee ID = -7 Earn REG Date 2018-03-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostingReportLine(PostingCategory::EmpNotJoined, c.employee, -7, "REG", date), c.line);
    }
}

TEST(PayrollArchive, DateFollowsTheWholeFileName) {
    // The date, as YYYYMMDD, is appended straight to the full path with no separator. Hour, minute
    // and second are ignored.
    EXPECT_EQ(ArchiveFileName("C:\\Korvex\\qbData.bin", DateTimeParts{2018, 3, 5}), "C:\\Korvex\\qbData.bin20180305");
    EXPECT_EQ(ArchiveFileName("/data/pay", DateTimeParts{2026, 12, 31, 23, 59, 59}), "/data/pay20261231");
}

// Only the line at index 2 is examined, and its statusCode must be exactly "0", so "00" fails. A
// list shorter than three lines, even an empty one, is never accepted.
TEST(ResponseAccepted, OnlyTheThirdLineCounts) {
    const std::string accepted = "    <TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\">";
    const struct {
        const char* name;
        XmlLines lines;
        bool accepted;
    } cases[] = {
        {"status 0 on the third line", {"<QBXML>", "  <QBXMLMsgsRs>", accepted}, true},
        {"status 3180", {"<QBXML>", "  <QBXMLMsgsRs>", "    <TimeTrackingAddRs statusCode=\"3180\" />"}, false},
        {"status 0 on another line", {"<QBXML>", accepted, "  <QBXMLMsgsRs>", accepted}, false},
        {"status 00", {"<QBXML>", "  <QBXMLMsgsRs>", "    <TimeTrackingAddRs statusCode=\"00\">"}, false},
        {"two lines", {"<QBXML>", accepted}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResponseAccepted(c.lines), c.accepted);
    }
}

}  // namespace
}  // namespace kvr
