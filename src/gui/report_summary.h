// What the report window says above a report's lines: its title and one
// line that counts what the report lists, so that a report of thousands of
// lines says at once how much it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/main_view.h"

namespace kvr::gui {

std::string ReportTitle(TReportKind kind);

// Validation: how many employee Ids and pay codes the report lists. Posting:
// the pass's counts. Otherwise (and for a posting report without counts):
// how many lines are not empty.
std::string ReportSummary(const std::vector<std::string>& lines, TReportKind kind,
                          const std::optional<TPostingCounts>& counts);

}  // namespace kvr::gui
