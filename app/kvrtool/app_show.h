// What the show commands of kvrtool app print: a table as its grid shows it,
// the state of the window, and the text boxes of the hidden "Sand Box" tab.
#pragma once

#include <string>
#include <vector>

#include "shell/main_view.h"
#include "tables/memtable.h"

namespace kvr::tool {

// The table as kvrtool table dump writes it, with the rows its grid shows:
// the current order under the filter. Like a grid, reading leaves the
// current row where it was and tells nothing that follows the current row.
// Commands leave their tables in browse state, so no pending row is posted.
std::string ShownTableJson(TMemTable& table);

// "caption: ", "tab: ", "panel0: " to "panel2: ", "enabled CAPTION: yes|no"
// for each control the program switches, "lbCount1: " and "lbCount2: ".
std::vector<std::string> StateLines(const IMainView& view);

// The lines of memResults, "--", then the lines of memParse.
std::vector<std::string> SandboxLines(IMainView& view);

}  // namespace kvr::tool
