// One posting or undo at a time. A pass holds its program folder's posting
// journal exclusively from before it reads the journal to its end, and a
// lock file beside the company file ("<company file>.kvrtime-lock") so that
// program folders on other computers that post to the same company file
// wait their turn too; both are operating-system locks, dropped however the
// pass ends. A second pass that finds either held sends nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_lock.h"
#include "support/operator_interface.h"

namespace kvr {

inline constexpr std::string_view kAnotherPostingRunning =
    "Another posting is running for this company file. Wait for it to finish, then post again.";

inline constexpr std::string_view kCompanyLockSuffix = ".kvrtime-lock";

class TPostingLock {
public:
    // Takes the journal's lock (none when journalFile is empty: no journal is
    // kept), then the company file's. Raises Exception(kAnotherPostingRunning)
    // when another pass holds either; EFileError when the journal cannot be
    // opened. A company file's lock file that its folder refuses is no
    // error: the pass goes on under the journal's lock alone, and
    // CompanyLockNote says so.
    TPostingLock(const std::string& journalFile, const std::string& company);

    // Empty, or the line for the pass's report telling that the company
    // file's lock could not be taken.
    const std::string& CompanyLockNote() const { return companyLockNote_; }

private:
    std::unique_ptr<TFileLock> journal_, company_;
    std::string companyLockNote_;
};

// The locks of a pass, or null after an error box that says why the pass
// may not run: kAnotherPostingRunning, or the journal that cannot be opened.
std::unique_ptr<TPostingLock> LockForPass(const std::string& journalFile, const std::string& company,
                                          IMessageBoxes& boxes);

// The notes that open a pass's report, however the pass went: that the
// company file's lock could not be taken, and how many lines of the journal
// were damaged (DamagedLinesText).
std::vector<std::string> PassNotes(const TPostingLock& lock, std::int64_t damagedLines);

}  // namespace kvr
