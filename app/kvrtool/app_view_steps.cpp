// The commands of the tabs and of what the window shows: the tables as
// their grids show them, the window's state and the hidden "Sand Box" tab.
#include <array>
#include <cstdio>
#include <string>

#include "app_show.h"
#include "app_steps.h"

namespace kvr::tool {

namespace {

GridLook EmployeeGrid(TfrmQBExp& window) {
    return {[&window](const TField&) { return window.wwDBGrid2CalcCellColors(false); }, {}};
}

GridLook PlainGrid(TfrmQBExp&) { return {}; }

GridLook PayrollGrid(TfrmQBExp& window) {
    return {[&window](const TField& field) { return window.wwDBGrid4CalcCellColors(field, false); }, "Time"};
}

struct ShownTable {
    const char* name;
    TMemTable TfrmQBExp::*table;
    GridLook (*grid)(TfrmQBExp& window);
};

constexpr std::array kShownTables = {
    ShownTable{"employees", &TfrmQBExp::mtQBEmp, EmployeeGrid},
    ShownTable{"kx", &TfrmQBExp::mtKXEmp, PlainGrid},
    ShownTable{"wage-types", &TfrmQBExp::mtQBPay, PlainGrid},
    ShownTable{"payroll", &TfrmQBExp::mtPay, PayrollGrid},
};

// The tabs the operator can bring to the front ("Sand Box" is hidden).
struct ShownTab {
    const char* name;
    TTab tab;
};

constexpr std::array kTabs = {
    ShownTab{"employees", TTab::Employees},
    ShownTab{"wage-types", TTab::WageTypes},
    ShownTab{"payroll", TTab::Payroll},
};

// The names of the entries as a parameter's choices, "a|b|c".
template <typename Entries>
std::string Choices(const Entries& entries) {
    std::string joined;
    for (const auto& entry : entries) joined += (joined.empty() ? "" : "|") + std::string(entry.name);
    return joined;
}

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) PrintLine(line);
}

// Clicking the tab in front changes nothing.
void Tab(AppRun& run, const Args& args) {
    for (const ShownTab& shown : kTabs) {
        if (args[0] == shown.name && run.view.ActiveTab() != shown.tab) run.window.PageControl1Change(shown.tab);
    }
}

void Show(AppRun& run, const Args& args) {
    for (const ShownTable& shown : kShownTables) {
        if (args[0] != shown.name) continue;
        const std::string json = ShownTableJson(run.window.*shown.table, shown.grid(run.window));
        std::fwrite(json.data(), 1, json.size(), stdout);
    }
}

void ShowState(AppRun& run, const Args&) { PrintLines(StateLines(run.view)); }

// The lines of memResults, "--", then the lines of memParse, printed from
// the views' own lines.
void ShowSandbox(AppRun& run, const Args&) {
    for (const std::string_view line : run.view.memResults()) PrintLine(line);
    PrintLine("--");
    for (const std::string_view line : run.view.memParse()) PrintLine(line);
}

}  // namespace

std::vector<AppCommand> ViewCommands() {
    // The commands keep views of their parameters' texts.
    static const std::string tabChoices = Choices(kTabs);
    static const std::string tableChoices = Choices(kShownTables);
    return {
        {"tab", {tabChoices}, Tab},
        {"show", {tableChoices}, Show},
        {"show-state", {}, ShowState},
        {"show-sandbox", {}, ShowSandbox},
    };
}

}  // namespace kvr::tool
