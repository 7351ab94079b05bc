// Whole-file reads and crash-safe replacement on POSIX and Windows.
#include "support/file_io.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include "support/errors.h"
#include "support/native_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "support/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvr {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowOpenError(const fs::path& path, const std::string& reason) {
    throw EFileError(FormatMessage("Cannot open file \"%s\". %s", {PathFromFs(path), reason}));
}

[[noreturn]] void ThrowCreateError(const fs::path& path, const std::string& reason) {
    throw EFileError(FormatMessage("Cannot create file \"%s\". %s", {PathFromFs(path), reason}));
}

constexpr std::string_view kNotRegular = "It is not a regular file.";

std::string TooLarge(std::uint64_t maxBytes) { return "It is larger than " + std::to_string(maxBytes >> 20) + " MB."; }

#ifdef _WIN32

std::string LastErrorText() { return WindowsErrorText(GetLastError()); }

// The file stays open, and so cannot be deleted, until just before it is
// renamed: _open grants no delete sharing, which is what keeps another save's
// cleanup away from it.
int CreateExclusive(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenInPlace(const fs::path& path) { return _wopen(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY); }

// Named pipes and devices are refused by their path before they are opened,
// and by the open file after.
int OpenForReading(const fs::path& path, std::uint64_t& size) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status)) ThrowOpenError(path, std::string(kNotRegular));
    const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) ThrowOpenError(path, std::strerror(errno));
    struct _stat64 opened {};
    if (_fstat64(fd, &opened) != 0 || (opened.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        ThrowOpenError(path, std::string(kNotRegular));
    }
    size = static_cast<std::uint64_t>(opened.st_size);
    return fd;
}
int ReadSome(int fd, char* data, std::size_t size) {
    return _read(fd, data, size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size));
}
int WriteSome(int fd, const char* data, std::size_t size) {
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}
int FlushToDisk(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
void CopyModeOf(const fs::path&, int) {}
bool FolderRefused(int error) { return error == EACCES || error == EPERM; }

// Windows renames no file that is open without delete sharing, so the file is
// closed first.
bool CommitTemporary(int fd, const fs::path& from, const fs::path& to, std::string& reason) {
    if (_close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    reason = LastErrorText();
    return false;
}

// Deleting a file that a running save still holds open fails, and the file stays.
void RemoveIfStale(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

#else

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A save holds an exclusive lock on its temporary file from creation until the
// file has its final name; the cleanup of another save removes only files it
// can lock. A cleanup may remove the file between its creation and the lock:
// then the name no longer leads to the file, and -1 with EEXIST asks for
// another name. Where the file system has no locks the save goes on unlocked.
int CreateExclusive(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return fd;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(opened, named)) return fd;
    ::close(fd);
    errno = EEXIST;
    return -1;
}
int OpenInPlace(const fs::path& path) { return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); }

// Opening without waiting, so that a pipe with no writer cannot hang the
// reader before the open file shows what it is.
int OpenForReading(const fs::path& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) ThrowOpenError(path, std::strerror(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowOpenError(path, std::strerror(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        ThrowOpenError(path, std::string(kNotRegular));
    }
    size = static_cast<std::uint64_t>(opened.st_size);
    return fd;
}
ssize_t ReadSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int FlushToDisk(int fd) { return ::fsync(fd); }
int CloseFile(int fd) { return ::close(fd); }

// A replacement keeps the permissions of the file it replaces.
void CopyModeOf(const fs::path& path, int fd) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
}
bool FolderRefused(int error) { return error == EACCES || error == EPERM; }

// The file is closed, and its lock given up, only after the rename. Its bytes
// were flushed already, so closing has nothing left to report.
bool CommitTemporary(int fd, const fs::path& from, const fs::path& to, std::string& reason) {
    const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
    if (!renamed) reason = std::strerror(errno);
    ::close(fd);
    if (!renamed) return false;
    // The rename itself lives in the folder; syncing it makes the new name durable.
    const fs::path folder = to.parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The file is removed when no running save holds its lock and the name still
// leads to the file that was locked.
void RemoveIfStale(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 &&
        SameFile(opened, named)) {
        ::unlink(file.c_str());
    }
    ::close(fd);
}

#endif

std::string HexDigits(std::uint64_t bits, int count) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i, bits >>= 4) text.push_back(kHex[bits & 0xF]);
    return text;
}

std::string RandomHex(int count) {
    // random_device alone is not trusted to differ between runs on every
    // runtime, so the clock is mixed in.
    static std::mt19937_64 generator(std::random_device{}() ^
                                     static_cast<std::uint64_t>(
                                         std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return HexDigits(generator(), count);
}

// Temporary files are named ".kvr-<name hash>-<random>.tmp" beside the
// destination: short whatever the length of the destination's name, and tied
// to it by a hash of its file name so that the next save of the same
// destination can find what a killed save left behind. The hash is FNV-1a,
// stable between runs and builds, over the name with ASCII letters folded,
// since the program's file names are compared without regard to case.
constexpr std::string_view kTempStart = ".kvr-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr int kHashDigits = 8;
constexpr int kRandomDigits = 6;

// ".kvr-<name hash>-": what every temporary file of the destination starts
// with; the hash is over the program's spelling of the file name.
std::string TempNameStart(const fs::path& path) {
    const std::string name = PathFromFs(path.filename());
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return std::string(kTempStart) + HexDigits(hash, kHashDigits) + "-";
}

fs::path TempPath(const fs::path& path) {
    return path.parent_path() / (TempNameStart(path) + RandomHex(kRandomDigits) + std::string(kTempEnd));
}

// True iff name is exactly a temporary name that TempPath makes for the
// destination whose names start with start. Native names (wide on Windows)
// are compared by their code units; ours are ASCII.
template <class Char>
bool IsTempName(std::basic_string_view<Char> name, std::string_view start) {
    if (name.size() != start.size() + kRandomDigits + kTempEnd.size()) return false;
    const auto same = [&](std::size_t at, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (name[at + i] != static_cast<Char>(text[i])) return false;
        }
        return true;
    };
    for (std::size_t i = start.size(); i < start.size() + kRandomDigits; ++i) {
        const Char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return same(0, start) && same(name.size() - kTempEnd.size(), kTempEnd);
}

// Removes the temporary files that earlier saves of the destination left
// behind when they were killed; failures are ignored, the save goes on.
void RemoveStaleTempFiles(const fs::path& path) {
    const fs::path folder = path.parent_path();
    const std::string start = TempNameStart(path);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (!IsTempName(std::basic_string_view<fs::path::value_type>(name), start)) continue;
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == fs::file_type::regular) RemoveIfStale(it->path());
    }
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Writes every byte to fd and flushes it to disk; 0, or the error.
int WriteAllAndFlush(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const auto written = WriteSome(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return FlushToDisk(fd) != 0 ? errno : 0;
}

// The file's own bytes over its old ones.
void WriteInPlace(const fs::path& path, std::string_view bytes) {
    const int fd = OpenInPlace(path);
    if (fd < 0) ThrowCreateError(path, std::strerror(errno));
    const int error = WriteAllAndFlush(fd, bytes);
    if (CloseFile(fd) != 0 && error == 0) ThrowCreateError(path, std::strerror(errno));
    if (error != 0) ThrowCreateError(path, std::strerror(error));
}

// The replacement; false, with nothing changed, when the folder refused the
// temporary file and inPlaceWhenRefused asks for the caller to write in place.
bool Replace(const fs::path& path, std::string_view bytes, bool inPlaceWhenRefused) {
    fs::path temp;
    int fd = -1;
    RemoveStaleTempFiles(path);
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TempPath(path);
        fd = CreateExclusive(temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (inPlaceWhenRefused && FolderRefused(errno)) return false;
        ThrowCreateError(path, std::strerror(errno));
    }

    CopyModeOf(path, fd);
    const int error = WriteAllAndFlush(fd, bytes);
    if (error != 0) {
        CloseFile(fd);
        RemoveQuietly(temp);
        ThrowCreateError(path, std::strerror(error));
    }

    std::string reason;
    if (!CommitTemporary(fd, temp, path, reason)) {
        RemoveQuietly(temp);
        ThrowCreateError(path, reason);
    }
    return true;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    return ReadWholeFile(FsPath(path), maxBytes);
}

std::string ReadWholeFile(const fs::path& path, std::uint64_t maxBytes) {
    std::uint64_t size = 0;
    const int fd = OpenForReading(path, size);
    if (size > maxBytes) {
        CloseFile(fd);
        ThrowOpenError(path, TooLarge(maxBytes));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    int error = 0;
    // The file may grow while it is read: the limit holds for what is read.
    while (error == 0) {
        const auto got = ReadSome(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            CloseFile(fd);
            ThrowOpenError(path, TooLarge(maxBytes));
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    CloseFile(fd);
    if (error != 0) ThrowOpenError(path, std::strerror(error));
    return bytes;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) { Replace(FsPath(path), bytes, false); }

void ReplaceFileOrWriteInPlace(const fs::path& path, std::string_view bytes) {
    if (!Replace(path, bytes, true)) WriteInPlace(path, bytes);
}

fs::path FollowLinks(const fs::path& path) {
    // As many links as the system itself follows before it calls it a loop.
    constexpr int kMostLinks = 40;
    fs::path current = path;
    for (int i = 0; i < kMostLinks; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

bool MayWriteFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return true;
    constexpr fs::perms kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & kAnyWrite) == fs::perms::none) return false;
#ifndef _WIN32
    if (::access(path.c_str(), W_OK) != 0) return false;
#endif
    return true;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(FsPath(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace kvr
