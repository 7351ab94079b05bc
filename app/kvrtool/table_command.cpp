// kvrtool table: dump, load and convert table files.
//   kvrtool table dump --from binary|csv FILE
//   kvrtool table load --from binary|csv FILE
//   kvrtool table convert --from binary|csv --to binary|csv IN OUT
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "table_json.h"
#include "support/errors.h"
#include "support/native_path.h"
#include "tables/load_memory_table.h"
#include "tables/memtable.h"
#include "tables/util_table.h"

namespace kvr::tool {

namespace {

// The short usage for wrong arguments, on standard error with status 2; "kvrtool table --help"
// gives the long form.
int Usage() {
    std::fputs(
        "usage: kvrtool table dump --from binary|csv FILE\n"
        "       kvrtool table load --from binary|csv FILE\n"
        "       kvrtool table convert --from binary|csv --to binary|csv IN OUT\n",
        stderr);
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// Only the exact words "binary" and "csv" are formats; any other spelling, "CSV" among them, gives
// no value, and the caller answers with the usage.
std::optional<TableFormat> ParseFormat(const std::string& name) {
    if (name == "binary") return TableFormat::Binary;
    if (name == "csv") return TableFormat::Csv;
    return std::nullopt;
}

// The file is read straight into the table in the given format, without the loader's steps, so the
// JSON shows the table as the file holds it.
int Dump(TableFormat format, const std::string& file) {
    TMemTable table("MemTable");
    table.DefaultFormat = format;
    table.LoadFromFile(file);
    std::fputs(TableJson(table).c_str(), stdout);
    return 0;
}

// Loads as the program does: the loader reads through a scratch table, and the notes of both the
// loader and the util table land in one list, in the order they come.
int Load(TableFormat format, const std::string& file) {
    TMemTable scratch("mtDummy");
    TMemTable target("MemTable");
    scratch.DefaultFormat = format;
    target.DefaultFormat = format;
    std::vector<std::string> messages;
    const TU_Table utilTable([&](const std::string& text) { messages.push_back(text); });
    const TableLoader loader{scratch, utilTable, [&](const std::string& text) { messages.push_back(text); }, {}};
    // On failure only the last note is reported, as the reason; the earlier ones are not printed.
    if (!LoadMemoryTable(file, target, loader)) return Failure(messages.back());
    // The JSON is built before the notes are printed, so if building it throws, the caller reports
    // that failure alone and nothing reaches standard output.
    const std::string json = TableJson(target);
    for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
    std::fputs(json.c_str(), stdout);
    return 0;
}

int Convert(TableFormat from, TableFormat to, const std::string& in, const std::string& out) {
    TMemTable table("MemTable");
    table.DefaultFormat = from;
    table.LoadFromFile(in);
    // The same table is saved after its default format is switched, so only the file's format
    // changes; from and to may be equal.
    table.DefaultFormat = to;
    table.SaveToFile(out);
    return 0;
}

}  // namespace

// The words stand in fixed places and exact counts after "table": "dump --from csv F" is four,
// "convert --from csv --to binary IN OUT" seven; any other order, count or verb ends in the usage.
int RunTableCommand(const Args& args) {
    if (args.empty()) return Usage();
    const std::string& verb = args[0];
    // Failures of reading and writing tables come as Exception and end in status 1 with their
    // text; other exceptions leave this function.
    try {
        if ((verb == "dump" || verb == "load") && args.size() == 4 && args[1] == "--from") {
            const auto format = ParseFormat(args[2]);
            if (!format) return Usage();
            const std::string file = PathFromCommandLine(args[3]);
            return verb == "dump" ? Dump(*format, file) : Load(*format, file);
        }
        if (verb == "convert" && args.size() == 7 && args[1] == "--from" && args[3] == "--to") {
            const auto from = ParseFormat(args[2]);
            const auto to = ParseFormat(args[4]);
            if (!from || !to) return Usage();
            return Convert(*from, *to, PathFromCommandLine(args[5]), PathFromCommandLine(args[6]));
        }
    } catch (const Exception& e) {
        return Failure(e.what());
    }
    return Usage();
}

}  // namespace kvr::tool
