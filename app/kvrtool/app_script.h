// The commands of an unattended run of the program (kvrtool app): each one's
// name, the arguments it takes, and what it does to the main window; and the
// reading of a whole command line into a run, checked before anything runs.
// The commands themselves live in the app_*_steps files, by the part of the
// window they work on.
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
    // any word (kRowParam only a row number from 1); otherwise the entry
    // lists the words it accepts, between "|".
    std::vector<std::string_view> params;
    void (*run)(AppRun& run, const Args& args);
};

inline constexpr std::string_view kRowParam = "ROW";

// The commands in the order the usage lists them.
const std::vector<AppCommand>& AppCommands();

// The argument given for kRowParam, which parsing let through.
int RowNumber(const std::string& arg);

// A path given to the tool as a full path, as the file dialogs answer: a
// relative one is taken from the current folder.
std::string FullPath(const std::string& path);

// The command could not do what it was asked (there is no such row, no such
// column): says why on standard error, after what was shown before, and
// marks the run as failed; the run goes on.
void RefuseStep(AppRun& run, std::string_view command, const std::string& reason);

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
