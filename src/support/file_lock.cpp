// Exclusive file locks on POSIX and Windows.
#include "support/file_lock.h"

#include <cerrno>
#include <cstring>

#include "support/errors.h"
#include "support/native_path.h"

#ifdef _WIN32
#include "support/windows_api.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvr {

namespace {

// The locked byte: past the end of any file this program writes, so that
// nobody's reads or writes touch it.
constexpr std::uint64_t kLockedByte = std::uint64_t{1} << 62;

[[noreturn]] void ThrowOpenError(const std::string& path, const std::string& reason) {
    throw EFileError(FormatMessage("Cannot open file \"%s\". %s", {path, reason}));
}

#ifndef _WIN32

// Locks owned by the open file, where the system has them: a classic fcntl
// lock belongs to the process and goes when any of its handles of the file
// is closed, and never keeps out another lock of the same process.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

#endif

}  // namespace

#ifdef _WIN32

std::unique_ptr<TFileLock> TFileLock::TryTake(const std::string& path) {
    const HANDLE file = CreateFileW(FsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowOpenError(path, WindowsErrorText(GetLastError()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockedByte & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
        ThrowOpenError(path, WindowsErrorText(error));
    }
    return std::unique_ptr<TFileLock>(new TFileLock(path, reinterpret_cast<std::intptr_t>(file)));
}

TFileLock::~TFileLock() {
    // Closing the handle drops its locks.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

#else

std::unique_ptr<TFileLock> TFileLock::TryTake(const std::string& path) {
    const int fd = ::open(FsPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) ThrowOpenError(path, std::strerror(errno));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kLockedByte);
    lock.l_len = 1;
    int result = 0;
    while ((result = ::fcntl(fd, kSetLock, &lock)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) return nullptr;
        ThrowOpenError(path, std::strerror(error));
    }
    return std::unique_ptr<TFileLock>(new TFileLock(path, fd));
}

TFileLock::~TFileLock() {
    // Closing the descriptor drops its locks.
    ::close(static_cast<int>(handle_));
}

#endif

}  // namespace kvr
