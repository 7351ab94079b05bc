/*
 * Exercises ReadWholeFile, ReplaceFileAtomically and FileExists against a fresh temporary folder
 * for each test, comparing the exact EFileError texts that MessageOf extracts. OtherEntries lists
 * whatever a save left beside its destination, so an empty list after a save shows that its
 * temporary file was renamed or removed. The POSIX-only tests fork children so that a blocking
 * open or a size-limit signal ends the child rather than the test run. They also lower
 * RLIMIT_FSIZE so that a save fails, or is killed, partway through writing.
 */
#include "support/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/errors.h"
#include "support/native_path.h"
#include "program_path.h"
#include "test_support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kvr {
namespace {

namespace fs = std::filesystem;

// Each test gets its own TempDir, so folder listings see only what the test and the code under
// test created.
class FileIo : public ::testing::Test {
protected:
    // Names in the folder besides the given ones: leftover temporary files.
    std::vector<std::string> OtherEntries(std::initializer_list<std::string> expected) const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
        }
        // Returned in directory order, which is unspecified, so callers compare it only against an
        // empty vector.
        return others;
    }

    test::TempDir dir_;
};

// Any exception other than EFileError escapes to the test framework, which fails the test; a
// normal return yields the fixed marker, so a comparison against an expected message also fails.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFileError& e) {
        return e.what();
    }
    return "no EFileError";
}

TEST_F(FileIo, ReadsEveryByte) {
    std::string bytes;
    // Seven is odd, so i * 7 cycles through all 256 byte values, zero included; a read that
    // stopped at a zero byte or translated bytes would not match.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
    const std::string path = dir_.Write("data.bin", bytes);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    // An empty file reads as an empty string, not as an error.
    EXPECT_EQ(ReadWholeFile(dir_.Write("empty.bin", "")), "");
}

TEST_F(FileIo, ReadingAMissingFileNamesItAndTheReason) {
    const std::string path = dir_.File("missing.bin");
    // Message format: the path in double quotes, then the C library's text for the errno.
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(path); }),
              "Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
}

TEST_F(FileIo, ReadingAFolderFails) {
    const std::string path = dir_.Path().string();
    // rfind(prefix, 0) == 0 checks only that the message starts with the prefix, leaving the
    // reason text open.
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(path); }).rfind("Cannot open file \"" + path + "\". ", 0), 0u);
}

TEST_F(FileIo, ReadingStopsAtTheLimitOfItsKind) {
    // 1 << 20 is 1048576 bytes, which the message prints as "1 MB".
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;
    const std::string atLimit = dir_.Write("at.bin", std::string(kLimit, 'a'));
    // A file of exactly the limit is accepted; only one byte more is refused.
    EXPECT_EQ(ReadWholeFile(atLimit, kLimit).size(), kLimit);
    const std::string beyond = dir_.Write("beyond.bin", std::string(kLimit + 1, 'a'));
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(beyond, kLimit); }),
              "Cannot open file \"" + beyond + "\". It is larger than 1 MB.");
    // 16 << 20 is 16777216 bytes, printed elsewhere as "16 MB".
    EXPECT_EQ(kMaxConfigFileBytes, std::uint64_t{16} << 20);
}

#ifndef _WIN32
// Runs read in a child process that an alarm ends, so that a read that
// would wait for ever fails the test instead of hanging it; true when the
// child ran read to its end and it returned true.
bool EndsInAChild(const std::function<bool()>& read) {
    // In the child, the alarm's default SIGALRM action kills it after 30 seconds, so WIFEXITED is
    // false and the parent reports failure.
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        _exit(read() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A false result from read and a kill by the alarm both give false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileIo, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
    const std::string fifo = dir_.File("pipe.bin");
    // Opening a FIFO for reading blocks until a writer appears, so the type must be refused
    // without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = dir_.File("device.bin");
    // A link to a character device checks that the type test looks at the link's target.
    fs::create_symlink("/dev/null", device);
    for (const std::string& path : {fifo, device}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(EndsInAChild([&] {
            return MessageOf([&] { ReadWholeFile(path); }) ==
                   "Cannot open file \"" + path + "\". It is not a regular file.";
        }));
    }
}
#endif

TEST_F(FileIo, TheProgramsPathsReachTheFileSystemInItsOwnSpelling) {
    // "Société.bin" as the program holds it, in Windows-1252.
    const std::string path = test::ProgramPath(dir_, "Soci\xe9t\xe9.bin");
    ReplaceFileAtomically(path, "first");
    // The name on disk must be the UTF-8 form, not the program's single-byte spelling.
    const fs::path spelled = dir_.Path() / fs::path(u8"Soci\u00e9t\u00e9.bin");
    EXPECT_TRUE(fs::is_regular_file(spelled));
    // Only that one name exists: no temporary file and no second, differently spelled copy.
    EXPECT_EQ(OtherEntries({spelled.filename().string()}), std::vector<std::string>{});
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadWholeFile(path), "first");
    // The error quotes the path as the program spelled it.
    const std::string missing = test::ProgramPath(dir_, "G\xe9n\xe9rale.bin");
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(missing); }),
              "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT));
}

TEST_F(FileIo, ReplaceCreatesAndReplaces) {
    const std::string path = dir_.File("table.bin");
    ReplaceFileAtomically(path, "first");
    EXPECT_EQ(ReadWholeFile(path), "first");
    // The length 18 keeps the embedded zero: "second" (6) + '\0' (1) + "with a zero" (11).
    ReplaceFileAtomically(path, std::string("second\0with a zero", 18));
    EXPECT_EQ(ReadWholeFile(path), std::string("second\0with a zero", 18));
    // An empty payload leaves an empty file, not a missing one.
    ReplaceFileAtomically(path, "");
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_TRUE(OtherEntries({"table.bin"}).empty());
}

#ifndef _WIN32
TEST_F(FileIo, ReplaceKeepsThePermissionsOfTheOldFile) {
    const std::string path = dir_.Write("table.bin", "old");
    // Mode 0640, which differs from a typical default, so the check below shows the mode was
    // carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ReplaceFileAtomically(path, "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A file size limit makes the write of the temporary file itself fail, even for
// root, which a read-only folder would not stop.
TEST_F(FileIo, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryFile) {
    const std::string path = dir_.Write("table.bin", "old contents");
    // 1 MiB is far beyond the 4096-byte limit set below.
    const std::string big(1 << 20, 'x');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, the oversized write returns EFBIG instead of killing the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = MessageOf([&] { ReplaceFileAtomically(path, big); });
    // The limit and handler are restored before the checks, so the read below and later tests in
    // this process are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The message names the destination, not the temporary file that actually failed.
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". " + std::strerror(EFBIG));
    EXPECT_EQ(ReadWholeFile(path), "old contents");
    EXPECT_TRUE(OtherEntries({"table.bin"}).empty());
}
#endif

TEST_F(FileIo, ADestinationNameAtTheFileSystemLimitSaves) {
    // 251 + 4 = 255 bytes, a common name limit, so a temporary name made by appending to this one
    // would not fit.
    const std::string name = std::string(251, 'n') + ".bin";
    ASSERT_EQ(name.size(), 255u);
    const std::string path = dir_.File(name);
    ReplaceFileAtomically(path, "first");
    // The second save replaces an existing file at that length.
    ReplaceFileAtomically(path, "second");
    EXPECT_EQ(ReadWholeFile(path), "second");
    EXPECT_TRUE(OtherEntries({name}).empty());
}

#ifndef _WIN32
// Saves in a child process that the file size limit kills in the middle of
// writing, the way a crash or a kill leaves a save; returns the temporary
// file it leaves beside the destination.
std::string KilledSave(const test::TempDir& dir, const std::string& name) {
    std::vector<std::string> before;
    // Snapshot taken so that the new entry can be told apart after the kill.
    for (const auto& entry : fs::directory_iterator(dir.Path())) before.push_back(entry.path().filename().string());
    const pid_t child = fork();
    if (child == 0) {
        // No core limit keeps the kill from writing a core file.
        const rlimit noCore{0, 0};
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_CORE, &noCore);
        // The default SIGXFSZ action terminates the process, so the write is cut off mid-file,
        // unlike the earlier test, which ignores the signal.
        std::signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            ReplaceFileAtomically(dir.File(name), std::string(1 << 20, 'x'));
        } catch (...) {
        }
        // Reached only if the save was not killed, which the status check below reports.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    std::string left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string entryName = entry.path().filename().string();
        // The entry not present before the save is the temporary file it left.
        if (std::find(before.begin(), before.end(), entryName) == before.end()) left = entryName;
    }
    EXPECT_FALSE(left.empty()) << "the killed save left nothing";
    return left;
}

TEST_F(FileIo, TheNextSaveRemovesTheTemporaryFilesOfKilledSavesOfItsDestination) {
    const std::string path = dir_.Write("table.bin", "old");
    // A stale file of table.bin and one of other.bin, both left in the same folder.
    const std::string stale = KilledSave(dir_, "table.bin");
    const std::string otherStale = KilledSave(dir_, "other.bin");
    ASSERT_TRUE(fs::exists(dir_.File(stale))) << "a save of another destination removed it";
    // Near misses of the stale name: a suffix, a prefix, the first or last character dropped, the
    // last five characters swapped for "g.tmp", and two hand-made names.
    const std::vector<std::string> lookalikes = {
        stale + "~", "x" + stale, stale.substr(1), stale.substr(0, stale.size() - 1),
        stale.substr(0, stale.size() - 5) + "g.tmp", "table.bin.tmp-0123456789ab", "table.bin.tmp",
    };
    for (const std::string& name : lookalikes) dir_.Write(name, "someone else's");

    ReplaceFileAtomically(path, "new");
    EXPECT_EQ(ReadWholeFile(path), "new");
    // The save removes its own destination's leftover.
    EXPECT_FALSE(fs::exists(dir_.File(stale)));
    // A leftover belonging to a different destination is kept.
    EXPECT_TRUE(fs::exists(dir_.File(otherStale)));
    for (const std::string& name : lookalikes) {
        SCOPED_TRACE(name);
        // Every near miss still holds its own text, so only exact matches are removed.
        EXPECT_EQ(test::TempDir::Read(dir_.File(name)), "someone else's");
    }
}

// A temporary file whose save still runs holds a lock on it; another save of
// the same destination leaves it alone.
TEST_F(FileIo, ATemporaryFileStillInUseIsKept) {
    const std::string path = dir_.Write("table.bin", "old");
    const std::string inUse = KilledSave(dir_, "table.bin");
    const int fd = ::open(dir_.File(inUse).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An exclusive non-blocking flock stands in for the save that still owns the file.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ReplaceFileAtomically(path, "new");
    // The locked leftover survives the save.
    EXPECT_TRUE(fs::exists(dir_.File(inUse)));
    ::close(fd);
    ReplaceFileAtomically(path, "newer");
    // Unlocked, the same leftover is now removed.
    EXPECT_FALSE(fs::exists(dir_.File(inUse)));
    EXPECT_EQ(ReadWholeFile(path), "newer");
}
#endif

TEST_F(FileIo, ReplacingAFolderLeavesItAndNoTemporaryFile) {
    const std::string path = dir_.File("target");
    fs::create_directory(path);
    // The folder holds a file, so removing and recreating it would show in the check below.
    dir_.Write("target/inside.txt", "kept");
    const std::string message = MessageOf([&] { ReplaceFileAtomically(path, "new"); });
    EXPECT_EQ(message.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << message;
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(test::TempDir::Read(dir_.File("target/inside.txt")), "kept");
    // The failed save leaves no temporary file beside the folder.
    EXPECT_TRUE(OtherEntries({"target"}).empty());
}

TEST_F(FileIo, ReplaceInAMissingFolderFails) {
    const std::string path = dir_.File("no-such-folder/table.bin");
    EXPECT_EQ(MessageOf([&] { ReplaceFileAtomically(path, "new"); }),
              "Cannot create file \"" + path + "\". " + std::strerror(ENOENT));
    // OtherEntries({}) is empty, so the failed save created nothing, not even the missing folder.
    EXPECT_TRUE(OtherEntries({}).empty());
}

TEST_F(FileIo, ReplaceBelowAFileFailsAndKeepsIt) {
    const std::string parent = dir_.Write("plain.txt", "old");
    // The parent is a regular file, so no file can exist below it.
    const std::string path = parent + "/table.bin";
    EXPECT_EQ(MessageOf([&] { ReplaceFileAtomically(path, "new"); }).rfind("Cannot create file \"" + path + "\". ", 0),
              0u);
    EXPECT_EQ(ReadWholeFile(parent), "old");
    EXPECT_TRUE(OtherEntries({"plain.txt"}).empty());
}

TEST_F(FileIo, FileExists) {
    EXPECT_TRUE(FileExists(dir_.Write("a.txt", "x")));
    EXPECT_FALSE(FileExists(dir_.File("b.txt")));
    // A folder does not count as a file.
    EXPECT_FALSE(FileExists(dir_.Path().string()));
    // An empty path gives false rather than an error.
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace kvr
