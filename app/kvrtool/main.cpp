// kvrtool: the command-line companion of KVRTime, for looking into table
// files, qbXML texts and simulated QuickBooks companies, for running the
// program itself without a screen, for making a demo program folder, and for
// reading a program folder's posting journal. "kvrtool --help" tells it all.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands.h"
#include "usage.h"

namespace {

int Usage() {
    std::fputs("usage: kvrtool table|xml|company|app|demo|journal ...\n"
               "       kvrtool --help for the full usage\n",
               stderr);
    return 2;
}

bool AsksForHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// Asked for, the usage is the output: on standard output, exit status 0.
int Help(const std::string& usage) {
    std::fputs(usage.c_str(), stdout);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const kvr::tool::Args rest(argv + 2, argv + argc);
    if (AsksForHelp(command)) return argc == 2 ? Help(kvr::tool::FullUsage()) : Usage();
    if (command == "--version") {
        if (argc != 2) return Usage();
        std::printf("kvrtool %s\n", KVR_VERSION);
        return 0;
    }
    // "kvrtool COMMAND --help" right after the command's name: no argument
    // of any command takes that place with such a word.
    if (!rest.empty() && AsksForHelp(rest.front())) {
        const std::string usage = kvr::tool::CommandUsage(command);
        return usage.empty() ? Usage() : Help(usage);
    }
    if (command == "table") return kvr::tool::RunTableCommand(rest);
    if (command == "xml") return kvr::tool::RunXmlCommand(rest);
    if (command == "company") return kvr::tool::RunCompanyCommand(rest);
    if (command == "app") return kvr::tool::RunAppCommand(rest);
    if (command == "demo") return kvr::tool::RunDemoCommand(rest);
    if (command == "journal") return kvr::tool::RunJournalCommand(rest);
    return Usage();
}

// Output waits in stdio's buffer, so a full disk or a failing device may show
// only when it is flushed; a command whose output was lost has failed.
int AfterOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    if (errno != 0) {
        std::fprintf(stderr, "Cannot write to standard output. %s\n", std::strerror(errno));
    } else {
        std::fputs("Cannot write to standard output.\n", stderr);
    }
    return 1;
}

}  // namespace

// The commands report the system's own failures themselves; whatever else
// escapes them (running out of memory above all) still ends with a message
// and status 1 rather than an abort.
int main(int argc, char** argv) {
    int status = 1;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fputs("Unknown failure\n", stderr);
    }
    return AfterOutput(status);
}
