// The outcome of posting one payroll row, and the line of the posting error
// report (and of the activity log) that names a row that was not posted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/payroll_lookups.h"
#include "support/datetime.h"

namespace kvr {

enum class PostingCategory {
    Accepted = 0,              // sent, and QuickBooks answered with status 0
    EarningCodeError = 1,      // the earn code is no wage item's
    EmpNotJoined = 2,          // the employee is not linked to a QuickBooks employee
    QBRejected = 3,            // QuickBooks did not accept the transaction
    PostedEarlierDiffers = 4,  // an entry posted earlier has another duration; not replaced
    AlreadyInQuickBooks = 5,   // an equal entry is there (reported by the check only)
    NotFoundOrInactive = 6,    // employee or wage item missing or inactive in QuickBooks (check only)
    EmpJoinedTwice = 7,        // the employee is linked to more than one QuickBooks employee
    EarnCodeOnTwoItems = 8,    // the earn code is more than one wage item's
    NoDate = 9,                // the row has no date
};

// The 24-character label a report line starts with; empty for Accepted.
std::string_view CategoryLabel(PostingCategory category);

// The label, then either the time-system employee's last name padded to 20
// characters, a blank and the first name padded to 15, or " Employee ID = "
// and the number when the employee is not known; then " Earn ", the earn code,
// " Date " and the date as "yyyy-mm-dd" (nothing for a row without one).
// Names are padded, never cut.
std::string PostingReportLine(PostingCategory category, const std::optional<TimeSystemName>& employee,
                              std::int32_t id, std::string_view earn, std::optional<TDateTime> date);
// The same with a label of 24 characters of the caller's and the date as text.
std::string PostingReportLine(std::string_view label, const std::optional<TimeSystemName>& employee,
                              std::int32_t id, std::string_view earn, std::string_view date);

// What the report of a pass that ended early adds after its error: the
// rows it never sent ("Rows not sent: N"), then kPostAgainAdvice.
std::vector<std::string> RowsNotSentLines(int count);
inline constexpr std::string_view kPostAgainAdvice =
    "Post again to send them; rows already in QuickBooks are not sent twice.";

}  // namespace kvr
