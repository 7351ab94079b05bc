// Whole-file reads and crash-safe whole-file replacement. Paths are the
// program's (Windows-1252, native_path.h) unless a function takes the file
// system's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvr {

// The most a file read whole may hold, by kind: a larger one is refused
// before it is read, so a wrong file cannot take all memory.
inline constexpr std::uint64_t kMaxConfigFileBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{1} << 30;  // table files, saved responses

// The file's bytes. Raises EFileError "Cannot open file "<path>". <reason>"
// when the file cannot be opened or read, when it is not a regular file (a
// pipe or a device would never end, or hang the reader: "It is not a
// regular file.") and when it holds more than maxBytes ("It is larger than
// <n> MB.").
std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes = kMaxDataFileBytes);
std::string ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

// Writes bytes to a temporary file in the same folder, flushes it to disk and
// renames it over path in one step. On any failure the old file is untouched,
// the temporary file is removed and EFileError is raised
// ("Cannot create file "<path>". <reason>"). The temporary file is named
// ".kvr-<8 hex digits from the file name>-<6 random hex digits>.tmp", so its
// length does not depend on the destination's; before writing, files of that
// pattern for the same destination that no running save holds (left by a
// killed save) are removed. On POSIX the replacement keeps the old file's
// permissions. A symbolic link at path is replaced, not followed.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// ReplaceFileAtomically on the file system's path; where the folder refuses
// the temporary file (no permission to add files) and the file exists, its
// bytes are written over in place instead, which is not crash-safe but the
// only way left.
void ReplaceFileOrWriteInPlace(const std::filesystem::path& path, std::string_view bytes);

// The file a chain of symbolic links at path ends in (path itself when it is
// no link); a link to a missing file gives the missing file's path.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// False when the file exists and the user may not write it, or nobody may
// (no write permission at all, or read-only on Windows): the privileges of
// an administrator do not make a read-only file one to write.
bool MayWriteFile(const std::filesystem::path& path);

bool FileExists(const std::string& path);

}  // namespace kvr
