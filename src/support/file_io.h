// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// The file's bytes; raises EFileError with the platform's text when the file
// cannot be opened or read ("Cannot open file "<path>". <reason>").
std::string ReadWholeFile(const std::string& path);

// Writes bytes to a temporary file in the same folder, flushes it to disk and
// renames it over path in one step. On any failure the old file is untouched,
// the temporary file is removed and EFileError is raised
// ("Cannot create file "<path>". <reason>"). The temporary file is named
// ".kvr-<8 hex digits from the file name>-<6 random hex digits>.tmp", so its
// length does not depend on the destination's; before writing, files of that
// pattern for the same destination that no running save holds (left by a
// killed save) are removed. On POSIX the replacement keeps the old file's
// permissions.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);

}  // namespace kvr
