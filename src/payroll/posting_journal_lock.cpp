// The locks of a posting pass.
#include "payroll/posting_journal_lock.h"

#include "payroll/posting_journal_reader.h"
#include "support/errors.h"
#include "support/file_io.h"

namespace kvr {

namespace {

[[noreturn]] void ThrowBusy() { throw Exception(std::string(kAnotherPostingRunning)); }

}  // namespace

TPostingLock::TPostingLock(const std::string& journalFile, const std::string& company) {
    if (!journalFile.empty()) {
        journal_ = TFileLock::TryTake(journalFile);
        if (!journal_) ThrowBusy();
    }
    // No lock beside a company file that is not there: QuickBooks will
    // refuse to open it, and nothing is posted.
    if (!FileExists(company)) return;
    const std::string companyLock = company + std::string(kCompanyLockSuffix);
    try {
        company_ = TFileLock::TryTake(companyLock);
    } catch (const EFileError& e) {
        // A folder the operator may read but not write to, or a share that
        // keeps no locks: nothing keeps other program folders out, but this
        // one still posts one pass at a time.
        companyLockNote_ = FormatMessage(
            "Postings from other program folders to this company file were not kept out: %s", {e.what()});
        return;
    }
    if (!company_) ThrowBusy();
}

std::unique_ptr<TPostingLock> LockForPass(const std::string& journalFile, const std::string& company,
                                          IMessageBoxes& boxes) {
    try {
        return std::make_unique<TPostingLock>(journalFile, company);
    } catch (const Exception& e) {
        boxes.ShowError(e.what());
        return nullptr;
    }
}

std::vector<std::string> PassNotes(const TPostingLock& lock, std::int64_t damagedLines) {
    std::vector<std::string> notes;
    if (!lock.CompanyLockNote().empty()) notes.push_back(lock.CompanyLockNote());
    if (damagedLines > 0) notes.push_back(DamagedLinesText(damagedLines));
    return notes;
}

}  // namespace kvr
