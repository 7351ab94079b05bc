// Saving a cache file and remembering where it went.
#include "tables/cache_file.h"

#include "support/program_settings.h"

namespace kvr {

bool SaveCacheFile(TMemTable& table, const std::string& path, TIniFile& ini, std::string_view key) {
    if (path.empty()) return false;
    table.SaveToFile(path);
    ini.WriteString(kQuickBooksSection, key, path);
    return true;
}

}  // namespace kvr
