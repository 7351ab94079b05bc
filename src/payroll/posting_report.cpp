// Report lines of the posting pass.
#include "payroll/posting_report.h"

#include "payroll/qb_value_text.h"

namespace kvr {

namespace {

// Pads with spaces up to width but never cuts: a 25-character last name padded to 20 stays 25
// characters and pushes the rest of the line right.
std::string PaddedTo(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

}  // namespace

// Every label but Accepted's is 24 characters with trailing blanks, so the names after it line up
// in the report.
std::string_view CategoryLabel(PostingCategory category) {
    switch (category) {
        case PostingCategory::Accepted: return {};
        case PostingCategory::EarningCodeError: return "Earning Code Error      ";
        case PostingCategory::EmpNotJoined: return "Emp Not Joined to QB    ";
        case PostingCategory::QBRejected: return "QB Rejected Transaction ";
        case PostingCategory::PostedEarlierDiffers: return "Posted Earlier, Differs ";
        case PostingCategory::AlreadyInQuickBooks: return "Already in QuickBooks   ";
        case PostingCategory::NotFoundOrInactive: return "Not Found/Inactive in QB";
        case PostingCategory::EmpJoinedTwice: return "Emp Joined Twice in QB  ";
        case PostingCategory::EarnCodeOnTwoItems: return "Earn Code on Two Items  ";
        case PostingCategory::NoDate: return "No Date in Payroll      ";
    }
    // Reached only for a value outside the enumerators, which then gets no label.
    return {};
}

std::string PostingReportLine(PostingCategory category, const std::optional<TimeSystemName>& employee,
                              std::int32_t id, std::string_view earn, std::optional<TDateTime> date) {
    // A row without a date gets an empty date text, so its line ends in " Date ".
    return PostingReportLine(CategoryLabel(category), employee, id, earn, date ? QBDateText(*date) : std::string());
}

std::string PostingReportLine(std::string_view label, const std::optional<TimeSystemName>& employee,
                              std::int32_t id, std::string_view earn, std::string_view date) {
    std::string line(label);
    if (employee) {
        line += PaddedTo(employee->lastName, 20) + " " + PaddedTo(employee->firstName, 15);
    } else {
        // Without a time-system name, the line gives the payroll employee number instead of padded
        // names.
        line += " Employee ID = " + std::to_string(id);
    }
    line += " Earn ";
    line += earn;
    line += " Date ";
    line += date;
    return line;
}

// Two lines with the count first; a count of 3 gives "Rows not sent: 3".
std::vector<std::string> RowsNotSentLines(int count) {
    return {"Rows not sent: " + std::to_string(count), std::string(kPostAgainAdvice)};
}

}  // namespace kvr
