// Reading the start-up settings, with each missing file path defaulted.
#include "support/program_settings.h"

namespace kvr {

namespace {

// An absent key and an empty value are treated alike: both give exeFolder followed by defaultName,
// so an empty value with "C:\App\" gives "C:\App\qbEmp.bin". A value that is present is used as it
// stands.
std::string PathOrDefault(const TIniFile& ini, std::string_view key, std::string_view exeFolder,
                          std::string_view defaultName) {
    std::string path = ini.ReadString(kQuickBooksSection, key, "");
    if (path.empty()) path = std::string(exeFolder) + std::string(defaultName);
    return path;
}

}  // namespace

TProgramSettings ReadProgramSettings(const TIniFile& ini, std::string_view exeFolder) {
    TProgramSettings settings;
    settings.earnCodeFile = PathOrDefault(ini, kEarnCodePathKey, exeFolder, "qbEarnCodes.bin");
    settings.qbEmployeeFile = PathOrDefault(ini, kEmployeePathKey, exeFolder, "qbEmp.bin");
    settings.kxEmployeeFile = PathOrDefault(ini, "KX Employees", exeFolder, "kxEmp.bin");
    settings.payrollFile = PathOrDefault(ini, "Payroll File", exeFolder, "qbData.bin");
    // Only a positive NoTables value switches tables off; zero, a negative value or an absent key
    // leaves noTables false.
    settings.noTables = ini.ReadInteger(kQuickBooksSection, "NoTables", 0) > 0;
    // Only the exact text "1" sets tMarlo and only "0" sets usEdition, so an absent key leaves
    // both false.
    settings.tMarlo = ini.ReadString(kSpecialSection, "TMarlo", "") == "1";
    settings.usEdition = ini.ReadString(kSpecialSection, "QBEdition", "") == "0";
    return settings;
}

}  // namespace kvr
