// The command table of kvrtool app and the reading of its command line.
#include "app_script.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "app_steps.h"
#include "support/native_path.h"

namespace kvr::tool {

namespace {

namespace fs = std::filesystem;

// ---- reading the command line

// A row number from 1, short enough never to overflow.
bool IsRowNumber(std::string_view word) {
    // A leading zero is refused, so "0" and "007" fail while "1" through "999999999" pass; a sign,
    // blank or empty word also fails.
    if (word.empty() || word.size() > 9 || word[0] == '0') return false;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A param without "|", such as "FILE", takes any word. Otherwise each piece is compared whole: for
// "on|off", "on" matches the first piece, while "of" fails both, and once the last piece (found
// with no "|", so substr runs to the end) fails, the loop returns false.
bool Accepts(std::string_view param, std::string_view word) {
    if (param == kRowParam) return IsRowNumber(word);
    if (param.find('|') == std::string_view::npos) return true;
    while (true) {
        const std::size_t bar = param.find('|');
        if (param.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) return false;
        param.remove_prefix(bar + 1);
    }
}

// A linear search in the usage order; if two parts ever gave the same name, the first one listed
// would win.
const AppCommand* FindCommand(const std::string& name) {
    for (const AppCommand& command : AppCommands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// The steps from words[next] on, or nothing with the problem told.
std::optional<std::vector<AppStep>> ParseSteps(const Args& words, std::size_t next, std::string& problem) {
    // Reached when nothing follows DIR and its options.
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
        // Each param takes exactly the next word, whatever it is, so "sort kx link" reads "link"
        // as FIELD rather than as a command.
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

// fwrite writes all size bytes as they are, so the program's 8-bit text passes unchanged and an
// embedded NUL does not cut the line short.
void PrintLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string FullPath(const std::string& path) {
    // Arguments come in the file system's spelling; the program holds its own.
    const fs::path given(path);
    // A relative "pay.iif" is joined to the current folder, and lexically_normal folds its "." and
    // ".." parts; an absolute path is kept as given, without normalizing.
    return PathFromFs(given.is_absolute() ? given : fs::absolute(given).lexically_normal());
}

// IsRowNumber has already limited the word to one to nine digits, none of them a leading zero.
int RowNumber(const std::string& arg) { return std::stoi(arg); }

void RefuseStep(AppRun& run, std::string_view command, const std::string& reason) {
    // Where both streams meet, the lines shown before the refusal come first.
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(command.size()), command.data(), reason.c_str());
    // Only the flag is set; the command returns on its own, and Run turns the flag into exit code
    // 1.
    run.commandFailed = true;
}

const std::vector<AppCommand>& AppCommands() {
    // Built on the first call only; the parts are joined in this order, which is both the usage
    // order and FindCommand's search order.
    static const std::vector<AppCommand> commands = [] {
        std::vector<AppCommand> all;
        for (std::vector<AppCommand> part :
             {QuickBooksListCommands(), EmployeeCommands(), PayrollCommands(), ViewCommands()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return commands;
}

std::optional<AppInvocation> ParseAppInvocation(const Args& args, std::string& problem) {
    if (args.empty()) {
        problem = "no DIR given";
        return std::nullopt;
    }
    AppInvocation invocation;
    std::error_code error;
    // With an error_code, is_directory returns false instead of throwing, so a missing or
    // unreadable DIR becomes a usage problem.
    if (!fs::is_directory(args[0], error)) {
        problem = "\"" + args[0] + "\" is not a folder";
        return std::nullopt;
    }
    invocation.folder = FullPath(args[0]);

    std::size_t next = 1;
    bool answerGiven = false;
    // Options are read only while the words right after DIR begin with "--"; the first other word
    // starts the commands, so an option placed later is read as a command word or an argument.
    for (; next < args.size() && args[next].starts_with("--"); ++next) {
        const std::string& option = args[next];
        // Each option may be given once: a second --yes, --no after --yes, or a repeated --status
        // falls through to the refusal.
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
    // Example line: "  set-eid QBLISTID CODE".
    for (const AppCommand& command : AppCommands()) {
        usage += "  " + std::string(command.name);
        for (const std::string_view param : command.params) usage += " " + std::string(param);
        usage += "\n";
    }
    return usage;
}

}  // namespace kvr::tool
