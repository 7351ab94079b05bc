// kvrtool's usage text.
#include "usage.h"

#include <string_view>

#include "app_script.h"

namespace kvr::tool {

namespace {

// The lines on kvrtool itself; both the full usage and the usage of one command begin with them,
// so each carries the exit statuses.
constexpr std::string_view kHead =
    "usage: kvrtool COMMAND ARGUMENT...\n"
    "       kvrtool --help | -h            this text, on standard output\n"
    "       kvrtool COMMAND --help         the usage of one command\n"
    "       kvrtool --version              the version of kvrtool\n"
    "Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong arguments.\n";

// A sub-command's name, as CommandUsage compares it with the word typed, and its fixed text.
struct Section {
    std::string_view command;
    std::string_view text;
};

// Each sub-command's forms and options; kvrtool app lists its own commands
// after its text, from its command table.
constexpr Section kSections[] = {
    {"table",
     "kvrtool table: table files of the program, in the binary or the CSV format.\n"
     "  kvrtool table dump --from binary|csv FILE\n"
     "                     print the file's fields, indexes and rows as JSON, as the file holds them\n"
     "  kvrtool table load --from binary|csv FILE\n"
     "                     load the file as the program does and print the table as JSON\n"
     "  kvrtool table convert --from binary|csv --to binary|csv IN OUT\n"
     "                     write the table of IN to OUT in the other format\n"
     "  --from binary|csv  the format FILE or IN is in\n"
     "  --to binary|csv    the format OUT is written in\n"},
    {"xml",
     "kvrtool xml: qbXML text files.\n"
     "  kvrtool xml format FILE          print the text indented, as the program writes requests\n"
     "  kvrtool xml compact FILE         print the text on one line\n"
     "  kvrtool xml value FILE PATH      print the value at the \"/\"-separated PATH\n"},
    {"company",
     "kvrtool company: simulated QuickBooks company files.\n"
     "  kvrtool company create FILE [--edition US|CA] [--demo]\n"
     "                     make an empty company file\n"
     "    --edition US|CA  the QuickBooks edition the company answers as (US unless given)\n"
     "    --demo           fill the company with the demo employees and wage items\n"
     "  kvrtool company request FILE\n"
     "                     send the request text on standard input, print the response\n"
     "  kvrtool company list FILE employees|wage-items|time\n"
     "                     list the company's employees, wage items or time entries\n"
     "  kvrtool company fault FILE clear|show\n"
     "                     clear or show the faults the company is to answer with\n"
     "  kvrtool company fault FILE open-connection|begin-session|end-session|close-connection [N] HRESULT [TEXT]\n"
     "                     make the Nth call of that step fail with HRESULT and TEXT\n"
     "  kvrtool company fault FILE request N before|after HRESULT [TEXT]\n"
     "                     make request N fail before or after QuickBooks takes it\n"
     "  kvrtool company fault FILE entry N STATUS [MESSAGE]\n"
     "                     make the Nth time entry answer with STATUS and MESSAGE\n"},
    {"app",
     "kvrtool app: runs the program without a screen over a program folder and prints what\n"
     "the window shows the operator, one item a line.\n"
     "  kvrtool app DIR [--yes|--no] [--status] COMMAND...\n"
     "    DIR              the folder standing for the program's own (configuration, caches, log)\n"
     "    --yes            answer Yes to every question (the default answers No)\n"
     "    --no             answer No to every question\n"
     "    --status         print the status bar's texts too\n"
     "  COMMAND is one of:\n"},
    {"demo",
     "kvrtool demo: a program folder to try the program with.\n"
     "  kvrtool demo DIR [--employees N] [--rows N]\n"
     "                       make DIR with a demo company, its configuration, Korvex's employee\n"
     "                       list and last week's payroll\n"
     "    --employees N      N employees in the company and in Korvex's list (the demo's 24 and\n"
     "                       made-up ones that Auto Link joins), at most 100000\n"
     "    --rows N           N payroll rows over the employees and the week, at most 10000000\n"},
    {"journal",
     "kvrtool journal: a program folder's posting journal.\n"
     "  kvrtool journal DIR [--last]\n"
     "                       print every row record, a line each, after a header line\n"
     "    --last             only the rows of the last pass that posted anything\n"},
};

// The section's text as it stands, except for app, whose text ends in "COMMAND is one of:" and
// gets a line for each entry of AppCommands in that table's order: four spaces, the name, and each
// parameter after a space, so a command "x" with parameters "A" and "B" gives "    x A B".
std::string SectionText(const Section& section) {
    std::string text(section.text);
    if (section.command != "app") return text;
    // The list is built from AppCommands on each call, so it follows that table and is kept
    // nowhere here.
    for (const AppCommand& command : AppCommands()) {
        text += "    " + std::string(command.name);
        for (const std::string_view param : command.params) text += " " + std::string(param);
        text += "\n";
    }
    return text;
}

}  // namespace

// kHead ends in a line feed, so the "\n" put before each section leaves one empty line between
// blocks; sections follow in kSections order, table first and journal last.
std::string FullUsage() {
    std::string usage(kHead);
    for (const Section& section : kSections) usage += "\n" + SectionText(section);
    return usage;
}

// A linear search over the six sections with an exact, case-sensitive match, so "Table" finds
// nothing; the caller turns an empty result into its short usage.
std::string CommandUsage(const std::string& command) {
    for (const Section& section : kSections) {
        // The same layout as the section has in the full usage, with the head in front.
        if (section.command == command) return std::string(kHead) + "\n" + SectionText(section);
    }
    // Every found usage starts with kHead and so is never empty; the empty string can only mean an
    // unknown name.
    return {};
}

}  // namespace kvr::tool
