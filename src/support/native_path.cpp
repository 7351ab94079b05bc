// Path conversions between the program, the file system and the session manager.
#include "support/native_path.h"

#include "support/codepage.h"

namespace kvr {

#ifdef _WIN32

namespace {

// Each UTF-16 code unit is copied into one wchar_t, which on Windows is 16 bits wide, so surrogate
// pairs pass into the path unchanged.
std::filesystem::path FromUtf16(const std::u16string& utf16) {
    return std::filesystem::path(std::wstring(utf16.begin(), utf16.end()));
}

}  // namespace

// On Windows the program's Windows-1252 text goes through AnsiToUtf16 to become the UTF-16 name
// the file system takes.
std::filesystem::path FsPath(std::string_view path) { return FromUtf16(AnsiToUtf16(path)); }

std::string PathFromFs(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    return Utf16ToAnsi(std::u16string(native.begin(), native.end()));
}

// Windows hands the arguments over in the code page the program already holds, so they are copied
// as they are.
std::string PathFromCommandLine(std::string_view argument) { return std::string(argument); }

std::filesystem::path FsPathFromUtf8(std::string_view utf8) { return FromUtf16(Utf8ToUtf16(utf8)); }

#else

// Off Windows the file system takes UTF-8 bytes, so the program's text goes through AnsiToUtf8.
std::filesystem::path FsPath(std::string_view path) { return std::filesystem::path(AnsiToUtf8(path)); }

std::string PathFromFs(const std::filesystem::path& path) { return Utf8ToAnsi(path.native()); }

std::string PathFromCommandLine(std::string_view argument) { return Utf8ToAnsi(argument); }

// Off Windows the session manager's UTF-8 is already the file system's spelling, so the bytes are
// copied unchanged.
std::filesystem::path FsPathFromUtf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

#endif

}  // namespace kvr
