// The commands of an unattended run of the program (kvrtool app): each one's
// name, the arguments it takes, and what it does to the main window; and the
// reading of a whole command line into a run, checked before anything runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"

namespace kvr::tool {

// What the commands of one run act on.
struct AppRun {
    TfrmQBExp& window;
    TScriptedView& view;
    // Set by a command that could not do what it was asked; it has told why
    // on standard error, and the run goes on.
    bool commandFailed = false;
};

struct AppCommand {
    std::string_view name;
    // One entry per argument, as the usage shows it: a name in capitals takes
    // any word; otherwise the entry lists the words it accepts, between "|".
    std::vector<std::string_view> params;
    void (*run)(AppRun& run, const Args& args);
};

// The commands in the order the usage lists them.
const std::vector<AppCommand>& AppCommands();

struct AppStep {
    const AppCommand* command;
    Args args;
};

struct AppInvocation {
    std::string folder;  // absolute, standing for the executable's folder
    bool answerYes = false;
    bool showPanels = false;
    std::vector<AppStep> steps;
};

// The run the arguments after "app" ask for, or nothing with problem saying
// what is wrong with them.
std::optional<AppInvocation> ParseAppInvocation(const Args& args, std::string& problem);

// Writes line and a line feed to standard output, where the run shows the
// operator everything, in order.
void PrintLine(std::string_view line);

// The usage lines, each ending in a line feed.
std::string AppUsage();

}  // namespace kvr::tool
