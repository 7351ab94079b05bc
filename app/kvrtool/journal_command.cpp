// kvrtool journal: prints the posting journal of a program folder, one line
// per row record, its pass's number, kind, start, company file and payroll
// file in front, fields separated by tabs (tabs and line breaks inside a
// field escaped as the journal writes them), after one header line.
//   kvrtool journal DIR [--last]
// With --last only the rows of the last pass that posted anything (that has
// an accepted row). Lines of the journal that do not read are left out, and
// counted on standard error: "The posting journal has N damaged lines.".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app_script.h"
#include "commands.h"
#include "payroll/posting_journal_format.h"
#include "payroll/posting_journal_reader.h"
#include "support/errors.h"
#include "support/native_path.h"

namespace kvr::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader =
    "Pass\tKind\tStarted\tCompany\tPayroll\tRow\tState\tId\tEarn\tDate\tTime\tEmployee ListID\tWage Item ListID\t"
    "TxnID\tStatus\tMessage";

int Usage() {
    std::fputs("usage: kvrtool journal DIR [--last]\n", stderr);
    return 2;
}

// The number of the last posting pass with an accepted row, 0 when none has one.
std::int64_t LastPassThatPosted(const std::string& path) {
    std::unordered_set<std::int64_t> posts;
    std::int64_t last = 0;
    ScanPostingJournal(path, JournalRecordHandlers{
                                 [&posts](JournalPass&& pass) {
                                     if (pass.kind == JournalPassKind::Post) posts.insert(pass.pass);
                                 },
                                 [&](JournalRow&& row) {
                                     if (row.state == JournalRowState::Accepted && posts.contains(row.pass)) {
                                         last = std::max(last, row.pass);
                                     }
                                 }});
    return last;
}

std::string RowLine(const JournalPass* pass, const JournalRow& row) {
    const std::vector<std::string> fields{
        std::to_string(row.pass),
        pass ? std::string(JournalPassKindName(pass->kind)) : std::string(),
        pass ? pass->started : std::string(),
        pass ? pass->company : std::string(),
        pass ? pass->payrollFile : std::string(),
        std::to_string(row.row),
        std::string(JournalRowStateName(row.state)),
        std::to_string(row.id),
        row.earn,
        row.date,
        std::to_string(row.minutes),
        row.employeeListID,
        row.wageItemListID,
        row.txnID,
        row.statusCode,
        row.message,
    };
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        line += EscapeJournalField(fields[i]);
    }
    return line;
}

}  // namespace

int RunJournalCommand(const Args& args) {
    const bool last = args.size() == 2 && args[1] == "--last";
    if (args.empty() || args.size() > 2 || (args.size() == 2 && !last)) return Usage();
    std::error_code error;
    const fs::path folder = FsPath(PathFromCommandLine(args[0]));
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "\"%s\" is not a folder\n", args[0].c_str());
        return Usage();
    }
    // The program's spelling of the path, which the journal's reader takes.
    const std::string path = PathFromFs(folder / kJournalFileName);
    // Read as a stream: a row is printed as soon as it is read, so that a
    // journal of millions of rows costs no more memory than its passes.
    std::unordered_map<std::int64_t, JournalPass> passes;
    JournalScan scan;
    try {
        const std::int64_t only = last ? LastPassThatPosted(path) : 0;
        // Not before the signature line has read: another file prints nothing.
        bool headed = false;
        const auto head = [&headed] {
            if (!headed) PrintLine(kHeader);
            headed = true;
        };
        scan = ScanPostingJournal(path, JournalRecordHandlers{
                                            [&passes](JournalPass&& pass) {
                                                const std::int64_t number = pass.pass;
                                                passes.insert_or_assign(number, std::move(pass));
                                            },
                                            [&](JournalRow&& row) {
                                                head();
                                                if (last && row.pass != only) return;
                                                const auto pass = passes.find(row.pass);
                                                PrintLine(RowLine(pass == passes.end() ? nullptr : &pass->second, row));
                                            }});
        head();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (scan.damagedLines > 0) std::fprintf(stderr, "%s\n", DamagedLinesText(scan.damagedLines).c_str());
    return 0;
}

}  // namespace kvr::tool
