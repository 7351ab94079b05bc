// kvrtool app: runs the program once without a screen, over a folder that
// stands for the executable's folder: start-up, the operator's commands in
// order, closing and destruction. What the window shows the operator (boxes,
// reports, errors and, on request, the status bar) is written to standard
// output one item a line, in the program's own 8-bit text; the lines of a
// box of several lines are joined by blanks.
//   kvrtool app DIR [--yes|--no] [--status] COMMAND...
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_script.h"
#include "commands.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"

namespace kvr::tool {

namespace {

int Usage(const std::string& problem) {
    std::fputs(AppUsage().c_str(), stderr);
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 2;
}

// The view answers the dialogs from the command's argument; which file was
// chosen is the operator's own input, not something the window showed.
bool IsDialog(std::string_view entry) { return entry.starts_with("[open] ") || entry.starts_with("[save] "); }

// A box of two lines (QuickBooks' text and the advice after it) prints as
// one, its lines joined by a blank, so that every item keeps one line.
std::string OneLine(std::string entry) {
    for (std::size_t at = entry.find_first_of("\r\n"); at != std::string::npos;
         at = entry.find_first_of("\r\n", at + 1)) {
        const std::size_t end = entry.compare(at, 2, "\r\n") == 0 ? at + 2 : at + 1;
        entry.replace(at, end - at, " ");
    }
    return entry;
}

bool IsFailure(std::string_view entry) {
    return entry.starts_with("[error] ") || entry.starts_with("[exception] ") || entry == "[report]";
}

// Like the application's default error display, an error that ends a
// command is shown and the next command runs.
void RunStep(AppRun& run, const AppStep& step) {
    try {
        step.command->run(run, step.args);
    } catch (const std::exception& e) {
        run.view.ShowException(e.what());
    }
}

int Run(const AppInvocation& invocation) {
    TScriptedView view;
    view.Unscripted(invocation.answerYes);
    view.RecordPanels = invocation.showPanels;
    bool showedFailure = false;
    view.Echo = [&showedFailure](const std::string& entry) {
        if (IsDialog(entry)) return;
        showedFailure = showedFailure || IsFailure(entry);
        PrintLine(OneLine(entry));
    };

    TfrmQBExp window(view, invocation.folder);
    AppRun run{window, view};
    window.FormCreate();
    for (const AppStep& step : invocation.steps) RunStep(run, step);
    window.FormClose();
    window.FormDestroy();
    return showedFailure || run.commandFailed ? 1 : 0;
}

}  // namespace

int RunAppCommand(const Args& args) {
    // A folder that is not there is a mistake of the folder, not of the
    // command line: that is what the operator needs to read.
    std::error_code error;
    if (!args.empty() && !args[0].starts_with("-") && !std::filesystem::exists(args[0], error)) {
        std::fprintf(stderr, "The folder \"%s\" does not exist.\n", args[0].c_str());
        return 1;
    }
    std::string problem;
    const std::optional<AppInvocation> invocation = ParseAppInvocation(args, problem);
    if (!invocation) return Usage(problem);
    return Run(*invocation);
}

}  // namespace kvr::tool
