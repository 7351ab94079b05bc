// The configuration file: an INI text file ("[Section]" lines opening
// sections, "key=value" lines inside them) read and written with the rules of
// Windows private-profile files, so that a file kept by hand or by an older
// Windows tool reads the same here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kvr {

// The file on disk is the only state: every read looks at the file as it is
// (parsed again only when its size or modification time changed), every
// write replaces the whole file in one step, so a crash leaves either the old
// or the new file and never half of one. A file that is not a regular file or
// holds more than kMaxConfigFileBytes reads as missing. A symbolic link is
// followed: the file it leads to is read and replaced.
//
// Reading: section and key names match without regard to letter case; blanks
// and tabs around names and values are not part of them; a value enclosed in a
// matching pair of double or single quotes loses the quotes; a value is read
// at most 2047 characters long. A line whose first visible character is ";"
// is a comment. When a key occurs more than once the first occurrence counts,
// also across repeated sections of the same name; keys before the first
// section belong to no section. Lines end with LF or CR LF; text is 8-bit and
// taken as it is.
//
// Writing keeps every other line as it was and in its order: a changed value
// keeps its line's key spelling and the text up to the value; a new key goes
// after the last entry of its section, a new section at the end of the file.
// Every line is written ending with CR LF.
class TIniFile {
public:
    // fileName: the full path; the file need not exist.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The key's value; defaultValue when the file, the section or the key is
    // missing or the file cannot be read. A key with nothing after "=" gives
    // empty text, not the default.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Why the file as it is now reads as missing although it is there: the
    // error of reading it ("Cannot open file "<path>". It is not a regular
    // file.", "... It is larger than 16 MB."); empty when it reads or is
    // missing.
    std::string ReadRefusal() const;

    // The key's value as decimal digits with an optional sign, or as
    // hexadecimal digits after "0x", "0X" or "$", within the 32-bit signed
    // range; defaultValue for a missing key and for any other text.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    // Sets the key's value in the file before returning; the first write
    // creates the file. Where the folder refuses new files, the file is
    // written in place. Raises EFileError "Unable to write to <FileName()>"
    // when the file cannot be read back or written, when the user may not
    // write it (read-only), and for a value holding a line break, which would
    // turn into lines of its own; the file is then unchanged.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    struct Snapshot;

private:
    // The file as last read, read again when its size or modification time
    // changed, or while that time is too recent to tell a change: a read is
    // parsed once, not once per key.
    std::shared_ptr<const Snapshot> Current() const;

    std::string fileName_;
    mutable std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace kvr
