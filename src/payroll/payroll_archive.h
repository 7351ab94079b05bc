// The dated copy a cleanly posted payroll is kept as, in place of the payroll
// file, so that the same file cannot be posted a second time by mistake.
#pragma once

#include <optional>
#include <string>

#include "support/datetime.h"
#include "tables/memtable.h"

namespace kvr {

// The payroll file's full name, extension included, followed directly by
// the date as "yyyymmdd": "qbData.bin20180305".
std::string ArchiveFileName(const std::string& payrollFile, const DateTimeParts& today);

// ArchiveFileName when no file has that name; otherwise the first of that
// name followed by "-2", "-3", ... that no file has, so that a second
// posting on one day keeps the first one's archive.
std::string FreeArchiveFileName(const std::string& payrollFile, const DateTimeParts& today);

// Saves the payroll table as a binary table file under FreeArchiveFileName,
// then deletes the payroll file; returns the archive's name. Does nothing
// and returns nothing when payrollFile is empty or names no existing file.
// A failed save raises its EFileError and deletes nothing.
std::optional<std::string> ArchivePayroll(const TMemTable& mtPay, const std::string& payrollFile, const DateTimeParts& today);

}  // namespace kvr
