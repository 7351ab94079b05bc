// The exclusive file lock: one holder at a time, free again once dropped,
// and the locked file still read and written through other handles. That
// the lock goes with a killed process is shown with real processes in the
// tests of posting through the tools.
#include "support/file_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/file_io.h"
#include "test_support/temp_dir.h"

#ifdef _WIN32
#include "support/windows_api.h"
#endif

namespace kvr::test {
namespace {

// The reason is the system's own text for the error, and Windows has its own
// error codes and texts beside the C library's.
#ifdef _WIN32
const std::string kMissingFolderText = WindowsErrorText(ERROR_PATH_NOT_FOUND);
#else
const std::string kMissingFolderText = std::strerror(ENOENT);
#endif

TEST(FileLock, OneHolderAtATimeAndFreeOnceDropped) {
    TempDir dir;
    const std::string path = dir.File("KVRTime.journal");
    std::unique_ptr<TFileLock> first = TFileLock::TryTake(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Path(), path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(TFileLock::TryTake(path), nullptr);
    // Another lock of another file is no business of this one.
    EXPECT_NE(TFileLock::TryTake(dir.File("other")), nullptr);

    // Opening and closing the file elsewhere in the process keeps the lock.
    dir.Write("KVRTime.journal", "line\n");
    EXPECT_EQ(ReadWholeFile(path), "line\n");
    std::ofstream(path, std::ios::app | std::ios::binary) << "more\n";
    EXPECT_EQ(ReadWholeFile(path), "line\nmore\n");
    EXPECT_EQ(TFileLock::TryTake(path), nullptr);

    first.reset();
    EXPECT_NE(TFileLock::TryTake(path), nullptr);
    EXPECT_EQ(ReadWholeFile(path), "line\nmore\n");
}

TEST(FileLock, AFileThatCannotBeMadeIsAnError) {
    TempDir dir;
    const std::string path = dir.File("missing/KVRTime.journal");
    try {
        TFileLock::TryTake(path);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + kMissingFolderText);
    }
}

}  // namespace
}  // namespace kvr::test
