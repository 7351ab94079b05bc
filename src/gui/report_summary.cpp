// The report window's title and summary line.
#include "gui/report_summary.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "gui/validation_lists.h"

namespace kvr::gui {

namespace {

std::string Counted(int count, std::string_view one, std::string_view many) {
    // Singular only at exactly one: 1 gives "1 row", while 0 and 2 give "0 rows" and "2 rows".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string ReportTitle(TReportKind kind) {
    switch (kind) {
        case TReportKind::Validation: return "Validation Report";
        case TReportKind::Posting: return "Posting Report";
        case TReportKind::Undo: return "Undo Last Posting Report";
        case TReportKind::Check: return "Check Payroll with QuickBooks Report";
    }
    // Reached only by a value outside the enum's four.
    return "Report";
}

std::string ReportSummary(const std::vector<std::string>& lines, TReportKind kind,
                          const std::optional<TPostingCounts>& counts) {
    switch (kind) {
        case TReportKind::Validation: {
            // An Id or code in two lists is counted once.
            std::set<std::string> ids, codes;
            for (const TValidationList& list : ReadValidationLists(lines)) {
                (list.employees ? ids : codes).insert(list.items.begin(), list.items.end());
            }
            // For example, "3 employee Ids and 1 pay code listed".
            return Counted(static_cast<int>(ids.size()), "employee Id", "employee Ids") + " and " +
                   Counted(static_cast<int>(codes.size()), "pay code", "pay codes") + " listed";
        }
        case TReportKind::Posting:
            if (counts) {
                return Counted(counts->posted, "row", "rows") + " posted, " +
                       Counted(counts->alreadyThere, "row", "rows") + " already in QuickBooks, " +
                       Counted(counts->notSent, "row", "rows") + " not sent";
            }
            // A posting report without counts falls through to the line count below.
            break;
        case TReportKind::Undo:
        case TReportKind::Check: break;
    }
    // Empty lines are skipped, so "a", "" and "b" give "2 lines".
    const auto filled = std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return !line.empty(); });
    return Counted(static_cast<int>(filled), "line", "lines");
}

}  // namespace kvr::gui
