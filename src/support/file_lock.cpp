// Exclusive file locks on POSIX and Windows.
#include "support/file_lock.h"

#include <cerrno>
#include <cstring>

#include "support/errors.h"
#include "support/native_path.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h maps this name onto its own function; ours is kvr::FormatMessage.
#undef FormatMessage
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

#ifdef _WIN32

std::string LastErrorText(DWORD code) {
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

#else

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
    if (file == INVALID_HANDLE_VALUE) ThrowOpenError(path, LastErrorText(GetLastError()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockedByte & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
        ThrowOpenError(path, LastErrorText(error));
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
