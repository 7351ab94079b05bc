// Files of a test's folder named as the program holds paths (Windows-1252
// text), and read by the file system's own spelling. TempDir::File gives the
// standard library's narrow spelling, which is UTF-8 on Windows, so it names
// the wrong file there once a name goes beyond ASCII.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/native_path.h"
#include "test_support/temp_dir.h"

namespace kvr::test {

inline std::string ProgramPath(const TempDir& dir, std::string_view name) {
    return PathFromFs(dir.Path()) + static_cast<char>(std::filesystem::path::preferred_separator) + std::string(name);
}

inline std::string ReadSpelled(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kvr::test
