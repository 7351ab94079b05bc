// The loading routine.
#include "tables/load_memory_table.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "support/collation.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "tables/binary_format_layout.h"
#include "tables/csv_format_layout.h"
#include "tables/table_formats.h"

namespace kvr {

namespace {

void Show(const TableLoader& loader, const std::string& text) {
    if (loader.showMessage) loader.showMessage(text);
}

bool HasName(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& known : names) {
        if (SameText(known, name)) return true;
    }
    return false;
}

// What a file of the layout's table must hold: the key fields of the
// layout's indexes. A file without them is some other table.
std::vector<std::string> KeyFieldsOf(const TableLayout& layout) {
    TMemTable own("layout");
    layout(own);
    std::vector<std::string> names;
    for (int i = 0; i < own.IndexDefs.Count(); ++i) {
        std::string_view fields = own.IndexDefs[i].Fields;
        while (!fields.empty()) {
            const std::size_t end = std::min(fields.find(';'), fields.size());
            if (end > 0 && !HasName(names, fields.substr(0, end))) names.emplace_back(fields.substr(0, end));
            fields.remove_prefix(std::min(end + 1, fields.size()));
        }
    }
    return names;
}

// A CSV file without definitions is read onto the table's own layout, so
// that its values get the layout's types and its rows the layout's indexes;
// a column the layout lacks is carried as text. A first line that names no
// field of the layout is not the header of this table.
void DefineFromTitles(TMemTable& scratch, const std::vector<std::string>& titles, const TableLayout& layout) {
    layout(scratch);
    // Titles name fields by display label, as the reader maps them.
    std::vector<std::string> known;
    for (int i = 0; i < scratch.FieldCount(); ++i) known.emplace_back(scratch.Fields(i).DisplayName());
    std::vector<std::string> extra;
    bool namesOwnField = false;
    for (const std::string& title : titles) {
        if (title.empty()) continue;
        if (HasName(known, title)) {
            namesOwnField = true;
        } else if (!HasName(extra, title)) {
            extra.push_back(title);
        }
    }
    if (!titles.empty() && !namesOwnField) {
        throw EDatabaseError(
            "The file is neither a table file nor a list whose first line names the columns of this table.");
    }
    if (extra.empty()) return;
    scratch.Close();
    for (const std::string& title : extra) scratch.FieldDefs.Add(title, FieldType::String, csv::kDefaultTextFieldSize);
}

void ReadIntoScratch(const std::string& fileName, TMemTable& scratch, std::optional<TableFormat> format,
                     const TableLayout& layout) {
    scratch.Close();
    scratch.EmptyTable();
    // Each file brings its own definitions; a file that stores none (a CSV
    // file without definition lines, an old binary file) must not be read
    // with the previous file's fields and indexes.
    scratch.FieldDefs.Clear();
    scratch.IndexDefs.Clear();
    const std::string bytes = ReadWholeFile(fileName);
    TableFormat readWith = format ? *format : scratch.DefaultFormat;
    // The program's own files (caches, the payroll's archive copy) are
    // binary, whatever the format of the files the operator usually opens.
    if (std::string_view(bytes).starts_with(binfmt::kSignature)) readWith = TableFormat::Binary;
    if (readWith == TableFormat::Csv && layout) {
        if (const std::optional<std::vector<std::string>> titles = CsvHeaderTitles(bytes)) {
            DefineFromTitles(scratch, *titles, layout);
        }
    }
    const TableFormat current = scratch.DefaultFormat;
    scratch.DefaultFormat = readWith;
    try {
        scratch.LoadFromBytes(bytes);
    } catch (...) {
        scratch.DefaultFormat = current;
        throw;
    }
    scratch.DefaultFormat = current;
}

// Rebuilding the target's definitions can fail (an index on a field of a
// type the copy leaves out); tried first on a table of the target's name,
// so that such a file fails with the target untouched and its message
// names the target. A file without the layout's key fields fails here too.
void TryDefinitions(const TMemTable& scratch, const std::string& targetName, const TableLayout& layout) {
    TMemTable probe(targetName);
    TU_Table().CopyTableFldDefs(scratch, probe, false);
    probe.IndexDefs.Assign(scratch.IndexDefs);
    probe.Open();
    if (probe.IndexDefs.Count() > 0) probe.SetIndexName(probe.IndexDefs[0].Name);
    if (!layout) return;
    for (const std::string& name : KeyFieldsOf(layout)) {
        if (probe.FindField(name) == nullptr) {
            throw EDatabaseError(FormatMessage("The file has no field '%s'; it does not hold this table.", {name}));
        }
    }
}

void CopyRows(TMemTable& scratch, TMemTable& target, const TableLoader& loader) {
    int failed = 0;
    const auto rowFailed = [&](const std::exception& e) {
        if (loader.rowMessageLimit == 0 || failed < loader.rowMessageLimit) {
            Show(loader, std::string("LoadMemoryTable: ") + e.what());
        }
        ++failed;
    };
    const TU_Table::FieldPairs fields = TU_Table::PairFields(target, scratch);
    if (TU_Table::PairsCopyWholeRows(fields, target, scratch)) {
        // The target's fields are the file's: its rows move over whole, with
        // the checks and events of appending each; that is most of what
        // loading a large file would otherwise cost.
        target.AdoptRowsOf(scratch, TU_Table::NullsAfterCopy(target), rowFailed);
    } else {
        // The rows are stored with every check, but the target's indexes are
        // sorted when they are used, not row by row.
        target.BeginBulkAppend();
        struct EndBulk {
            TMemTable& table;
            ~EndBulk() { table.EndBulkAppend(); }
        } endBulk{target};
        for (scratch.First(); !scratch.Eof(); scratch.Next()) {
            try {
                target.Append();
                TU_Table::CopyPairedFields(fields);
                target.Post();
            } catch (const std::exception& e) {
                target.Cancel();
                rowFailed(e);
            }
        }
    }
    if (loader.rowMessageLimit > 0 && failed > loader.rowMessageLimit) {
        Show(loader, "LoadMemoryTable: " + std::to_string(failed - loader.rowMessageLimit) +
                         " more rows could not be stored either.");
    }
}

}  // namespace

bool LoadMemoryTable(const std::string& fileName, TMemTable& target, const TableLoader& loader,
                     std::optional<TableFormat> format, const TableLayout& layout) {
    struct EndProgress {
        const RowProgress& showRowProgress;
        ~EndProgress() {
            if (showRowProgress) showRowProgress(0, 0);
        }
    } endProgress{loader.showRowProgress};
    try {
        {
            const TReadProgressScope progress(loader.showRowProgress);
            ReadIntoScratch(fileName, loader.scratch, format, layout);
        }
        TryDefinitions(loader.scratch, target.Name(), layout);

        // Views of the target see the whole load as one reset, not a change per row.
        const TControlsDisabled quietViews(target);
        target.Close();
        if (loader.processEvents) loader.processEvents();
        target.EmptyTable();
        target.FieldDefs.Clear();
        target.IndexDefs.Clear();

        loader.utilTable.CopyTableFldDefs(loader.scratch, target, false);
        target.IndexDefs.Assign(loader.scratch.IndexDefs);
        target.Open();
        if (target.IndexDefs.Count() > 0) target.SetIndexName(target.IndexDefs[0].Name);

        CopyRows(loader.scratch, target, loader);
        return true;
    } catch (const std::exception& e) {
        Show(loader, std::string("LoadMemoryTable:") + e.what());
        // A closed table fails every later step (the next import included);
        // an empty one of its own layout takes the next load or import.
        if (!target.Active() && layout) {
            try {
                layout(target);
            } catch (const std::exception& again) {
                Show(loader, std::string("LoadMemoryTable:") + again.what());
            }
        }
        return false;
    }
}

}  // namespace kvr
