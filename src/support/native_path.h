// Paths as the program holds them and as the file system spells them. The
// program's paths are Windows-1252 text like the rest of its text: the
// configuration stores them so and the window shows them so. The file system
// takes UTF-16 names on Windows and UTF-8 bytes elsewhere, and the session
// manager UTF-8 everywhere; each path is converted once, where it leaves.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kvr {

// The program's path as the file system's own.
std::filesystem::path FsPath(std::string_view path);

// The file system's path as the program's; characters Windows-1252 lacks
// become "?".
std::string PathFromFs(const std::filesystem::path& path);

// A path given on the command line as the program's: the arguments come in
// the code page on Windows and in UTF-8 elsewhere.
std::string PathFromCommandLine(std::string_view argument);

// A path in the session manager's UTF-8 as the file system's own.
std::filesystem::path FsPathFromUtf8(std::string_view utf8);

}  // namespace kvr
