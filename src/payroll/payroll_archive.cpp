// The dated archive copy of a posted payroll.
#include "payroll/payroll_archive.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "support/file_io.h"
#include "support/native_path.h"
#include "tables/table_formats.h"

namespace kvr {

std::string ArchiveFileName(const std::string& payrollFile, const DateTimeParts& today) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", today.year, today.month, today.day);
    return payrollFile + date;
}

namespace {

// A folder of that name takes it as much as a file does. A name that cannot
// be looked at is taken as free: saving under it then tells why.
bool NameTaken(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(FsPath(path), error);
}

}  // namespace

std::string FreeArchiveFileName(const std::string& payrollFile, const DateTimeParts& today) {
    const std::string dated = ArchiveFileName(payrollFile, today);
    std::string name = dated;
    for (int copy = 2; NameTaken(name); ++copy) name = dated + "-" + std::to_string(copy);
    return name;
}

std::optional<std::string> ArchivePayroll(const TMemTable& mtPay, const std::string& payrollFile,
                                          const DateTimeParts& today) {
    if (payrollFile.empty() || !FileExists(payrollFile)) return std::nullopt;
    const std::string archive = FreeArchiveFileName(payrollFile, today);
    // Binary whatever format the payroll was read in.
    ReplaceFileAtomically(archive, WriteBinaryTable(mtPay));
    // Every row is posted and kept in the archive; a payroll file that will
    // not go away is no reason to report the pass as failed.
    std::error_code ignored;
    std::filesystem::remove(FsPath(payrollFile), ignored);
    return archive;
}

}  // namespace kvr
