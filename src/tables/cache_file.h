// A cache file: a table the program keeps between runs in a file whose path
// the configuration remembers, so that the next start-up loads it again.
#pragma once

#include <string>
#include <string_view>

#include "support/ini_file.h"
#include "tables/memtable.h"

namespace kvr {

// Writes the table to path and remembers path under key of the "Quick Books"
// section. False, with nothing written, when path is empty.
bool SaveCacheFile(TMemTable& table, const std::string& path, TIniFile& ini, std::string_view key);

}  // namespace kvr
