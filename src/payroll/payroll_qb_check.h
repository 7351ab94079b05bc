// "Check Payroll with QuickBooks": everything the posting pass would decide
// for each payroll row, and whether QuickBooks still has each employee and
// wage item the rows name, active, without sending a single time entry or
// deletion and without writing the log, the journal or any file. The
// operator sees one report: a count per outcome, then the rows that would
// not be sent as they are.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/payroll_lookups.h"
#include "quickbooks/exchange/qb_exchange.h"

namespace kvr {

// What the check works on, all owned by the main window.
struct PayrollQBCheck {
    const QBExchange& exchange;
    PayrollTables tables;
    // The posting journal, only read; empty reads none.
    std::string journalFile;
    std::function<void(const std::vector<std::string>& lines)> showReport;
};

// The outcomes of the check, in the order the report counts them.
enum class CheckOutcome { WouldBeSent, AlreadyThere, Differs, NotJoined, EarningCodeError, MissingOrInactive, NoDate };

// The summary line, followed by the count, of the payroll rows that match
// more than one entry in QuickBooks, and the label of their lines.
inline constexpr std::string_view kMoreThanOnceSummary = "Entries in QuickBooks more than once : ";
inline constexpr std::string_view kMoreThanOnceLabel = "More than once in QB    ";

// "Would be sent : 3" and the like: the summary line of an outcome.
std::string CheckSummaryLine(CheckOutcome outcome, int count);

// CheckPayrollWithQB1Click. With no company file configured, or no payroll
// rows, the same boxes as the posting pass and nothing else. Otherwise, in
// one session: the time entry query of the pass, and one query each for the
// employees and the wage items the sendable rows name (by ListID, whatever
// their active state). The report is one summary line per outcome, an empty
// line, then one line per row that would not be sent as it is, in payroll
// order, under the posting report's labels ("Already in QuickBooks   " and
// "Not Found/Inactive in QB" for the check's own outcomes). After the
// summary lines of the outcomes comes kMoreThanOnceSummary with the number
// of rows that QuickBooks holds more equal entries for than the payroll has
// such rows, and at the end one line for each of them (kMoreThanOnceLabel,
// the row, ": N more"). An error is
// shown in an error box with its advice. The grids are left as they were:
// no cursor, index, sort or filter changes.
void CheckPayrollWithQB(const PayrollQBCheck& check);

}  // namespace kvr
