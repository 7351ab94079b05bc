// The settings the program starts with, read from its configuration file:
// where its four files are kept and the switches of the "SPECIAL" section.
// A file path missing from the configuration falls back to the default file
// in the executable's folder.
#pragma once

#include <string>
#include <string_view>

#include "support/ini_file.h"

namespace kvr {

// The section naming the program's files, and the keys under which a save
// remembers where the cache files went.
inline constexpr std::string_view kQuickBooksSection = "Quick Books";
inline constexpr std::string_view kEarnCodePathKey = "Earn Code Path";
inline constexpr std::string_view kEmployeePathKey = "Employee Path";
// The operator's switches and the company file last opened.
inline constexpr std::string_view kSpecialSection = "SPECIAL";

struct TProgramSettings {
    std::string earnCodeFile;
    std::string qbEmployeeFile;
    std::string kxEmployeeFile;
    std::string payrollFile;
    bool noTables = false;
    bool tMarlo = false;
    bool usEdition = false;
};

// exeFolder ends with a folder separator (or is empty).
TProgramSettings ReadProgramSettings(const TIniFile& ini, std::string_view exeFolder);

}  // namespace kvr
