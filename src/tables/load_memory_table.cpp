// The loading routine.
#include "tables/load_memory_table.h"

#include <exception>

#include "support/errors.h"

namespace kvr {

namespace {

void Show(const TableLoader& loader, const std::string& text) {
    if (loader.showMessage) loader.showMessage(text);
}

void ReadIntoScratch(const std::string& fileName, TMemTable& scratch, std::optional<TableFormat> format) {
    scratch.Close();
    scratch.EmptyTable();
    // Each file brings its own definitions; a file that stores none (a CSV
    // file without definition lines, an old binary file) must not be read
    // with the previous file's fields and indexes.
    scratch.FieldDefs.Clear();
    scratch.IndexDefs.Clear();
    const TableFormat current = scratch.DefaultFormat;
    if (format) scratch.DefaultFormat = *format;
    try {
        scratch.LoadFromFile(fileName);
    } catch (...) {
        scratch.DefaultFormat = current;
        throw;
    }
    scratch.DefaultFormat = current;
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
                     std::optional<TableFormat> format) {
    try {
        ReadIntoScratch(fileName, loader.scratch, format);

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
        return false;
    }
}

}  // namespace kvr
