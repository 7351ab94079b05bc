// The program's paths, the file system's and the session manager's.
#include "support/native_path.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(NativePath, EachSpellingIsConvertedOnceAndBack) {
    const std::string program = "C:/Korvex/Soci\xe9t\xe9 G\xe9n\xe9rale.qbw";  // Windows-1252
    const std::filesystem::path fs = FsPath(program);
    EXPECT_EQ(fs, std::filesystem::path(u8"C:/Korvex/Soci\u00e9t\u00e9 G\u00e9n\u00e9rale.qbw"));
    EXPECT_EQ(PathFromFs(fs), program);
    EXPECT_EQ(FsPathFromUtf8("Soci\xc3\xa9t\xc3\xa9.qbw"), std::filesystem::path(u8"Soci\u00e9t\u00e9.qbw"));
    // What the file system may spell and the code page lacks.
    EXPECT_EQ(PathFromFs(std::filesystem::path(u8"\u0141ukasz.bin")), "?ukasz.bin");
}

#ifndef _WIN32
TEST(NativePath, CommandLineArgumentsComeInUtf8) {
    EXPECT_EQ(PathFromCommandLine("/srv/Soci\xc3\xa9t\xc3\xa9"), "/srv/Soci\xe9t\xe9");
    EXPECT_EQ(PathFromCommandLine("/srv/plain"), "/srv/plain");
}
#endif

}  // namespace
}  // namespace kvr
