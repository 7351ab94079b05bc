// The command table of kvrtool app and the reading of its command line.
#include "app_script.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app_show.h"

namespace kvr::tool {

namespace {

namespace fs = std::filesystem;

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) PrintLine(line);
}

// ---- what the commands act on

// A file dialog answers with a full path; a relative path given to the tool
// is taken from the current folder.
std::string FullPath(const std::string& path) {
    const fs::path given(path);
    return given.is_absolute() ? path : fs::absolute(given).lexically_normal().string();
}

constexpr std::array kShownTables = {
    std::pair{"employees", &TfrmQBExp::mtQBEmp},
    std::pair{"kx", &TfrmQBExp::mtKXEmp},
    std::pair{"wage-types", &TfrmQBExp::mtQBPay},
    std::pair{"payroll", &TfrmQBExp::mtPay},
};

const std::string& ShownTableChoices() {
    static const std::string choices = [] {
        std::string joined;
        for (const auto& [name, table] : kShownTables) joined += (joined.empty() ? "" : "|") + std::string(name);
        return joined;
    }();
    return choices;
}

TMemTable& ShownTable(TfrmQBExp& window, const std::string& name) {
    for (const auto& [shownName, table] : kShownTables) {
        if (name == shownName) return window.*table;
    }
    // Parsing let only the names above through.
    return window.mtQBEmp;
}

// As an edit in the wage type grid: the operator picks the row, types into
// its "EID" cell and leaves the row. False iff no row shown has the ListID.
bool EditEarnCode(TMemTable& wages, const std::string& listId, const std::string& code) {
    if (!wages.Active()) return false;
    for (wages.First(); !wages.Eof(); wages.Next()) {
        if (wages.FieldByName("ListID").AsString() != listId) continue;
        wages.Edit();
        try {
            wages.FieldByName("EID").SetAsString(code);
            wages.Post();
        } catch (...) {
            // The refused edit is dropped rather than left for closing to post.
            wages.Cancel();
            throw;
        }
        return true;
    }
    return false;
}

// ---- the commands

void OpenCompany(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.mnuOpenClick();
}

void LoadEmployees(AppRun& run, const Args&) { run.window.LoadEmployeeList1Click(); }

void ReloadEmployees(AppRun& run, const Args&) { run.window.ReloadQBEmployees1Click(); }

void LoadWageTypes(AppRun& run, const Args&) { run.window.LoadWageTypes1Click(); }

void LoadEmployeeFile(AppRun& run, const Args& args) {
    run.view.ExpectOpenDialog(FullPath(args[0]));
    run.window.LoadEmployeeFile1Click();
}

void SaveEmployeeFile(AppRun& run, const Args& args) {
    run.view.ExpectSaveDialog(FullPath(args[0]));
    run.window.SaveEmployeeFile1Click();
}

void SetEid(AppRun& run, const Args& args) {
    if (EditEarnCode(run.window.mtQBPay, args[0], args[1])) return;
    // Where both streams meet, the lines shown before the failure come first.
    std::fflush(stdout);
    std::fprintf(stderr, "set-eid: no wage type has the ListID \"%s\"\n", args[0].c_str());
    run.commandFailed = true;
}

void Show(AppRun& run, const Args& args) {
    const std::string json = ShownTableJson(ShownTable(run.window, args[0]));
    std::fwrite(json.data(), 1, json.size(), stdout);
}

void ShowState(AppRun& run, const Args&) { PrintLines(StateLines(run.view)); }

void ShowSandbox(AppRun& run, const Args&) { PrintLines(SandboxLines(run.view)); }

// ---- reading the command line

bool Accepts(std::string_view param, std::string_view word) {
    if (param.find('|') == std::string_view::npos) return true;
    while (true) {
        const std::size_t bar = param.find('|');
        if (param.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) return false;
        param.remove_prefix(bar + 1);
    }
}

const AppCommand* FindCommand(const std::string& name) {
    for (const AppCommand& command : AppCommands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// The steps from words[next] on, or nothing with the problem told.
std::optional<std::vector<AppStep>> ParseSteps(const Args& words, std::size_t next, std::string& problem) {
    if (next == words.size()) {
        problem = "no COMMAND given";
        return std::nullopt;
    }
    std::vector<AppStep> steps;
    while (next < words.size()) {
        const AppCommand* command = FindCommand(words[next]);
        if (!command) {
            problem = "unknown command \"" + words[next] + "\"";
            return std::nullopt;
        }
        ++next;
        AppStep step{command, {}};
        for (const std::string_view param : command->params) {
            if (next == words.size()) {
                problem = std::string(command->name) + " needs " + std::string(param);
                return std::nullopt;
            }
            if (!Accepts(param, words[next])) {
                problem = std::string(command->name) + " takes " + std::string(param) + ", not \"" + words[next] + "\"";
                return std::nullopt;
            }
            step.args.push_back(words[next++]);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace

void PrintLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

const std::vector<AppCommand>& AppCommands() {
    static const std::vector<AppCommand> commands{
        {"open-company", {"FILE"}, OpenCompany},
        {"load-employees", {}, LoadEmployees},
        {"reload-employees", {}, ReloadEmployees},
        {"load-wage-types", {}, LoadWageTypes},
        {"load-employee-file", {"FILE"}, LoadEmployeeFile},
        {"save-employee-file", {"FILE"}, SaveEmployeeFile},
        {"set-eid", {"QBLISTID", "CODE"}, SetEid},
        {"show", {ShownTableChoices()}, Show},
        {"show-state", {}, ShowState},
        {"show-sandbox", {}, ShowSandbox},
    };
    return commands;
}

std::optional<AppInvocation> ParseAppInvocation(const Args& args, std::string& problem) {
    if (args.empty()) {
        problem = "no DIR given";
        return std::nullopt;
    }
    AppInvocation invocation;
    std::error_code error;
    if (!fs::is_directory(args[0], error)) {
        problem = "\"" + args[0] + "\" is not a folder";
        return std::nullopt;
    }
    invocation.folder = FullPath(args[0]);

    std::size_t next = 1;
    bool answerGiven = false;
    for (; next < args.size() && args[next].starts_with("--"); ++next) {
        const std::string& option = args[next];
        if ((option == "--yes" || option == "--no") && !answerGiven) {
            answerGiven = true;
            invocation.answerYes = option == "--yes";
        } else if (option == "--status" && !invocation.showPanels) {
            invocation.showPanels = true;
        } else {
            problem = "unexpected option \"" + option + "\"";
            return std::nullopt;
        }
    }
    auto steps = ParseSteps(args, next, problem);
    if (!steps) return std::nullopt;
    invocation.steps = std::move(*steps);
    return invocation;
}

std::string AppUsage() {
    std::string usage =
        "usage: kvrtool app DIR [--yes|--no] [--status] COMMAND...\n"
        "COMMAND is one of:\n";
    for (const AppCommand& command : AppCommands()) {
        usage += "  " + std::string(command.name);
        for (const std::string_view param : command.params) usage += " " + std::string(param);
        usage += "\n";
    }
    return usage;
}

}  // namespace kvr::tool
