// The memory table's files: loading and saving a whole table in its default
// format, from and to a file or bytes in memory.
#include "tables/memtable.h"

#include "support/errors.h"
#include "support/file_io.h"
#include "tables/table_formats.h"

namespace kvr {

void TMemTable::FinishLoad(bool throwOnDuplicates) {
    loading_ = false;
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) Cancel();
    if (!active_) {
        Notify(TableChange::Kind::Reset);
        return;
    }
    const bool unique = RebuildIndexes();
    Notify(TableChange::Kind::Reset);
    First();
    if (!unique && throwOnDuplicates) throw EDatabaseError(std::string(kDuplicateIndexValue));
}

void TMemTable::LoadFromBytes(std::string_view bytes) {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    loading_ = true;
    try {
        if (DefaultFormat == TableFormat::Binary) {
            ReadBinaryTable(*this, bytes);
        } else {
            ReadCsvTable(*this, bytes);
        }
    } catch (...) {
        FinishLoad(false);
        throw;
    }
    FinishLoad(true);
}

void TMemTable::LoadFromFile(const std::string& fileName) {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    LoadFromBytes(ReadWholeFile(fileName));
}

std::string TMemTable::SaveToBytes() {
    if (DefaultFormat == TableFormat::None) throw EDatabaseError("No format specified.");
    CheckActive();
    EnsureActiveInOrder();  // rows are written in the order of the active index
    return DefaultFormat == TableFormat::Binary ? WriteBinaryTable(*this) : WriteCsvTable(*this);
}

void TMemTable::SaveToFile(const std::string& fileName) { ReplaceFileAtomically(fileName, SaveToBytes()); }

}  // namespace kvr
