// An exclusive operating-system lock on a file, held by this process until
// the lock is destroyed or the process ends however it ends (a kill
// included), so that a lock left behind by a dead process never blocks
// anyone: fcntl on POSIX (per open file, so that other handles of the same
// file opened and closed meanwhile leave it alone), LockFileEx on Windows.
// The lock covers one byte far beyond any real content, so that the locked
// file can still be read and appended to through other handles on Windows,
// where locks are enforced on reads and writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kvr {

class TFileLock {
public:
    // Opens path, creating it empty when there is none, and takes the lock
    // without waiting. Null when another holder has it (another process, or
    // another lock of this process). Raises EFileError ("Cannot open file
    // "%s". %s") when the file cannot be opened or created.
    static std::unique_ptr<TFileLock> TryTake(const std::string& path);

    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    const std::string& Path() const { return path_; }

private:
    TFileLock(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

    std::string path_;
    std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE
};

}  // namespace kvr
