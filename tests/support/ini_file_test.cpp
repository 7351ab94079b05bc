/*
 * Tests TIniFile against a settings file in a temporary folder. Reads fall back to the caller's
 * default when the file or key is missing, unreadable, oversized or special, and they see every
 * change on disk, even one with the same size and time. Section and key names match without regard
 * to case, and the first occurrence wins. Values are trimmed, freed of matching quotes and cut to
 * 2047 characters; integers may be decimal or hexadecimal. Writes re-read the file, change only
 * the needed line, end every line with CR LF, and report failure as EFileError "Unable to write
 * to" plus the file name.
 */
#include "support/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/errors.h"
#include "support/file_io.h"
#include "program_path.h"
#include "test_support/temp_dir.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// Contents reads the raw bytes. WriteFailure runs a write, checks that any EFileError carries the
// fixed message for this object, and returns that text.
class IniFileTest : public ::testing::Test {
protected:
    std::string Contents() const { return test::TempDir::Read(path_); }
    std::string WriteFailure(const TIniFile& ini, const std::function<void()>& write) const {
        try {
            write();
        } catch (const EFileError& e) {
            EXPECT_STREQ(e.what(), ("Unable to write to " + ini.FileName()).c_str());
            return e.what();
        }
        return "no EFileError";
    }

    test::TempDir dir_;
    // dir_ is declared first, so it is constructed before path_ asks it for a file name.
    const std::string path_ = dir_.File("KVRTime.cfg");
};

TEST_F(IniFileTest, AMissingFileGivesTheDefaultsAndStaysMissing) {
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Quick Books", "Payroll File", "qbData.bin"), "qbData.bin");
    EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", 7), 7);
    // Reading never creates the file.
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, AFileThatCannotBeReadGivesTheDefaults) {
    // A folder at the path cannot be read as a file, yet reads still give the defaults rather than
    // throwing.
    fs::create_directory(path_);
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", 0), 0);
}

// A file as an operator or an older Windows tool may have left it.
constexpr char kOperatorsFile[] =
    "OutsideKey=never read\r\n"
    "; KVRTime settings\r\n"
    "\r\n"
    "  [ quick books ]   ; trailing text after the bracket\r\n"
    "Earn Code Path = C:\\Korvex\\qbEarnCodes.bin  \r\n"
    "\tEmployee Path\t=\t\"C:\\Program Files\\Korvex\\qbEmp.bin\"\n"
    ";KX Employees=C:\\commented\\out.bin\r\n"
    "KX Employees=\r\n"
    "payroll file=C:\\first.bin\r\n"
    "Payroll File=C:\\second.bin\r\n"
    "Formula=a=b=c\r\n"
    "Quoted='single'\r\n"
    "HalfQuoted=\"open\r\n"
    "Mismatched=\"mixed'\r\n"
    "BareWord\r\n"
    "=no name\r\n"
    "[SPECIAL\r\n"
    "NoTables=  0x1  \r\n"
    "\r\n"
    "[SPECIAL]\r\n"
    "TMarlo=1\r\n"
    "QBCompany=C:\\Books\\Company.qbw\r\n"
    "[Quick Books]\r\n"
    "Payroll File=C:\\third.bin\r\n"
    "Later Key=from the repeated section\r\n"
    "[special]\r\n"
    "QBEdition=0";

TEST_F(IniFileTest, ReadsAFileKeptByHand) {
    dir_.Write("KVRTime.cfg", kOperatorsFile);
    const TIniFile ini(path_);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Rules these cases show: a key before any header belongs to no section; "[ quick books ]"
    // matches despite inner spaces, case and trailing text; spaces and tabs around names and
    // values are trimmed; only matching quotes are removed; the value runs from the first '=';
    // "payroll file" shadows later duplicates, even in the repeated section, which still supplies
    // keys not seen before; lines without '=' or with an empty name are ignored; "[SPECIAL" lacks
    // its bracket, so NoTables stays in the first section.
    const Case cases[] = {
        {"Quick Books", "Earn Code Path", "C:\\Korvex\\qbEarnCodes.bin"},
        {"QUICK BOOKS", "employee path", "C:\\Program Files\\Korvex\\qbEmp.bin"},
        {"Quick Books", "KX Employees", ""},
        {"Quick Books", "Payroll File", "C:\\first.bin"},
        {"Quick Books", "Formula", "a=b=c"},
        {"Quick Books", "Quoted", "single"},
        {"Quick Books", "HalfQuoted", "\"open"},
        {"Quick Books", "Mismatched", "\"mixed'"},
        {"Quick Books", "BareWord", "<default>"},
        {"Quick Books", "", "<default>"},
        {"Quick Books", "NoTables", "0x1"},
        {"Quick Books", "Later Key", "from the repeated section"},
        {"Quick Books", "OutsideKey", "<default>"},
        {"", "OutsideKey", "<default>"},
        {"SPECIAL", "TMarlo", "1"},
        {"Special", "QBCompany", "C:\\Books\\Company.qbw"},
        {"SPECIAL", "QBEdition", "0"},
        {"SPECIAL", "Payroll File", "<default>"},
        {"Missing", "TMarlo", "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
    }
    // The same text that ReadString returns as "0x1" reads as the integer 1.
    EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", 0), 1);
}

TEST_F(IniFileTest, ValuesAreReadAtMost2047CharactersLong) {
    const TIniFile ini(path_);
    // Values of 2046 and 2047 come back whole; 2048 and 5000 are cut to 2047.
    for (std::size_t length : {2046u, 2047u, 2048u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'v');
        dir_.Write("KVRTime.cfg", "[S]\r\nK=" + value + "\r\n");
        EXPECT_EQ(ini.ReadString("S", "K", ""), value.substr(0, 2047));
    }
    dir_.Write("KVRTime.cfg", "[S]\r\nK=\"" + std::string(2047, 'q') + "x\"\r\n");
    // The quotes are removed before the cut: the inner text is 2047 q plus x (2048), cut to 2047
    // q; cutting first would leave an unmatched leading quote.
    EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2047, 'q'));
}

TEST_F(IniFileTest, IntegersInDecimalOrHexadecimal) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading zeros stay decimal ("0042" is 42), not octal; 0x, 0X and $ mark hexadecimal; spaces
    // and quotes around the number are removed.
    const Case cases[] = {
        {"0", 0},          {"2", 2},          {"-1", -1},         {"+7", 7},
        {"0042", 42},      {"  12  ", 12},    {"0x1", 1},         {"0X1f", 31},
        {"$FF", 255},      {"$0", 0},         {"0x7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},           {"-2147483648", -2147483647 - 1},
        {"0x00000000000010", 16},             {"\"5\"", 5},
    };
    const TIniFile ini(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir_.Write("KVRTime.cfg", std::string("[Quick Books]\r\nNoTables=") + c.text + "\r\n");
        EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", -99), c.value);
    }
}

// File systems keep modification times to a grain, and the program may read
// its configuration, see it changed and read it again within one: the same
// size and time as before must not keep the old text.
TEST_F(IniFileTest, AChangeWithinTheGrainOfFileTimesIsRead) {
    dir_.Write("KVRTime.cfg", "[Quick Books]\r\nNoTables=1\r\n");
    const fs::file_time_type written = fs::last_write_time(path_);
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", -99), 1);
    dir_.Write("KVRTime.cfg", "[Quick Books]\r\nNoTables=2\r\n");
    // Setting the old time back makes the rewritten file match the first one in both size and
    // time; only its content differs.
    fs::last_write_time(path_, written);
    EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", -99), 2);
}

TEST_F(IniFileTest, OtherTextReadsAsTheDefaultInteger) {
    // Each text is refused whole: fractions, trailing junk, inner spaces, bare prefixes, signed
    // hexadecimal, values outside 32 bits (0x80000000, $FFFFFFFF, 2147483648, -2147483649),
    // exponents and other prefixes.
    const char* texts[] = {"",        "one",       "1.5",         "12a",        "- 1",      "1 2",
                           "0x",      "$",         "0x1g",        "-0x1",       "$-1",      "0x80000000",
                           "$FFFFFFFF", "2147483648", "-2147483649", "1e3",      "x1",       "0b1"};
    const TIniFile ini(path_);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        dir_.Write("KVRTime.cfg", std::string("[Quick Books]\r\nNoTables=") + text + "\r\n");
        EXPECT_EQ(ini.ReadInteger("Quick Books", "NoTables", -99), -99);
    }
}

TEST_F(IniFileTest, TheFirstWriteCreatesTheFile) {
    TIniFile ini(path_);
    ini.WriteString("Quick Books", "Payroll File", "C:\\Korvex\\qbData.bin");
    EXPECT_EQ(Contents(), "[Quick Books]\r\nPayroll File=C:\\Korvex\\qbData.bin\r\n");
    // The second section follows a blank line; the non-ASCII byte is written back unchanged.
    ini.WriteString("SPECIAL", "QBCompany", "C:\\Books\\Caf\xE9.qbw");
    EXPECT_EQ(Contents(),
              "[Quick Books]\r\nPayroll File=C:\\Korvex\\qbData.bin\r\n"
              "\r\n[SPECIAL]\r\nQBCompany=C:\\Books\\Caf\xE9.qbw\r\n");
    // A fresh object reads the value back with both names in lower case.
    EXPECT_EQ(TIniFile(path_).ReadString("special", "qbcompany", ""), "C:\\Books\\Caf\xE9.qbw");
}

TEST_F(IniFileTest, AWriteChangesOnlyTheValueOfTheFirstOccurrence) {
    dir_.Write("KVRTime.cfg", kOperatorsFile);
    TIniFile ini(path_);
    // The file's own spelling, "payroll file", stays; only its value changes.
    ini.WriteString("QUICK BOOKS", "PAYROLL FILE", "D:\\new.bin");
    // The tabs around '=' are kept, the quotes are dropped, and the line now ends with CR LF.
    ini.WriteString("Quick Books", "Employee Path", "D:\\emp.bin");
    ini.WriteString("Quick Books", "KX Employees", "D:\\kx.bin");
    // Later Key exists only in the repeated section, so the change lands there.
    ini.WriteString("Quick Books", "Later Key", "changed");
    // The last line had no line end; the rewrite adds CR LF.
    ini.WriteString("special", "qbedition", "1");

    std::string expected = kOperatorsFile;
    // An ASSERT inside the lambda returns only from the lambda, so the test goes on to the final
    // comparison.
    const auto replace = [&expected](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("payroll file=C:\\first.bin", "payroll file=D:\\new.bin");
    replace("\tEmployee Path\t=\t\"C:\\Program Files\\Korvex\\qbEmp.bin\"\n",
            "\tEmployee Path\t=\tD:\\emp.bin\r\n");
    replace("KX Employees=\r\n", "KX Employees=D:\\kx.bin\r\n");
    replace("Later Key=from the repeated section", "Later Key=changed");
    replace("QBEdition=0", "QBEdition=1\r\n");
    EXPECT_EQ(Contents(), expected);
    EXPECT_EQ(ini.ReadString("Quick Books", "Payroll File", ""), "D:\\new.bin");
}

TEST_F(IniFileTest, ANewKeyGoesAfterTheLastEntryOfItsSection) {
    dir_.Write("KVRTime.cfg",
               "[Quick Books]\n"
               "Earn Code Path=a.bin\n"
               "; a note\n"
               "Stray line\n"
               "\n"
               "; about SPECIAL\n"
               "[SPECIAL]\n"
               "[Quick Books]\n"
               "Payroll File=b.bin\n");
    TIniFile ini(path_);
    // NoTables goes after "Stray line", the last line of that section that is neither blank nor a
    // comment, so the blank line and the note above [SPECIAL] stay with that header; only the
    // first [Quick Books] gets it.
    ini.WriteString("Quick Books", "NoTables", "1");
    // "Special" matches the empty [SPECIAL] section, so the key goes directly below its header.
    ini.WriteString("Special", "TMarlo", "1");
    EXPECT_EQ(Contents(),
              "[Quick Books]\r\n"
              "Earn Code Path=a.bin\r\n"
              "; a note\r\n"
              "Stray line\r\n"
              "NoTables=1\r\n"
              "\r\n"
              "; about SPECIAL\r\n"
              "[SPECIAL]\r\n"
              "TMarlo=1\r\n"
              "[Quick Books]\r\n"
              "Payroll File=b.bin\r\n");
}

TEST_F(IniFileTest, ANewSectionGoesAtTheEndOfTheFile) {
    struct Case {
        const char* before;
        const char* after;
    };
    // An empty file gets no leading blank line; other text gets one blank line before the header,
    // not two after "[A]\nx=1\n\n"; and TMarlo=0 outside any section does not count as SPECIAL.
    const Case cases[] = {
        {"", "[SPECIAL]\r\nTMarlo=1\r\n"},
        {"; only a note", "; only a note\r\n\r\n[SPECIAL]\r\nTMarlo=1\r\n"},
        {"[A]\nx=1\n\n", "[A]\r\nx=1\r\n\r\n[SPECIAL]\r\nTMarlo=1\r\n"},
        {"TMarlo=0\r\n", "TMarlo=0\r\n\r\n[SPECIAL]\r\nTMarlo=1\r\n"},
    };
    TIniFile ini(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // One object serves every case, so each write must start from the file as it now stands.
        dir_.Write("KVRTime.cfg", c.before);
        ini.WriteString("SPECIAL", "TMarlo", "1");
        EXPECT_EQ(Contents(), c.after);
    }
}

TEST_F(IniFileTest, AWriteTheSystemRefusesNamesTheFile) {
    TIniFile inMissingFolder(dir_.File("no-such-folder/KVRTime.cfg"));
    EXPECT_EQ(WriteFailure(inMissingFolder, [&] { inMissingFolder.WriteString("SPECIAL", "QBCompany", "x"); }),
              "Unable to write to " + dir_.File("no-such-folder/KVRTime.cfg"));
    // The failed write does not create the missing folder.
    EXPECT_FALSE(fs::exists(dir_.File("no-such-folder")));

    fs::create_directory(path_);
    TIniFile onAFolder(path_);
    EXPECT_EQ(WriteFailure(onAFolder, [&] { onAFolder.WriteString("SPECIAL", "QBCompany", "x"); }),
              "Unable to write to " + path_);
    // The folder at the path stays empty.
    EXPECT_TRUE(fs::is_empty(path_));
}

TEST_F(IniFileTest, AValueWithALineBreakIsRefusedAndTheFileKept) {
    dir_.Write("KVRTime.cfg", "[SPECIAL]\nQBCompany=old\n");
    TIniFile ini(path_);
    // "a\nTMarlo=1" would otherwise add a second key; any CR or LF is refused, and the file keeps
    // even its LF line ends.
    for (const char* value : {"a\nTMarlo=1", "a\r", "\r\n"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(WriteFailure(ini, [&] { ini.WriteString("SPECIAL", "QBCompany", value); }),
                  "Unable to write to " + path_);
        EXPECT_EQ(Contents(), "[SPECIAL]\nQBCompany=old\n");
    }
}

TEST_F(IniFileTest, AFileLargerThanAConfigurationMayBeReadsAsMissing) {
    std::string big = "[SPECIAL]\r\nQBCompany=big.qbw\r\n";
    // Padding with ';' makes the tail a comment and the file one byte over kMaxConfigFileBytes.
    big.resize(kMaxConfigFileBytes + 1, ';');
    dir_.Write("KVRTime.cfg", big);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", "none"), "none");
    // ReadRefusal reports why reads fell back to defaults.
    EXPECT_EQ(ini.ReadRefusal(), "Cannot open file \"" + path_ + "\". It is larger than 16 MB.");
    EXPECT_EQ(WriteFailure(ini, [&] { ini.WriteString("SPECIAL", "QBCompany", "x"); }), "Unable to write to " + path_);
    // The refused write leaves the oversized file at its full size.
    EXPECT_EQ(fs::file_size(path_), kMaxConfigFileBytes + 1);
    fs::remove(path_);
    // A missing file is not a refusal, so the text is empty.
    EXPECT_EQ(ini.ReadRefusal(), "");
}

TEST_F(IniFileTest, ReadsSeeEveryChangeOfTheFile) {
    TIniFile ini(path_);
    // The file appears only after construction, so no content is captured when the object is
    // built.
    dir_.Write("KVRTime.cfg", "[SPECIAL]\r\nQBCompany=a.qbw\r\nQBEdition=0\r\n");
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", ""), "a.qbw");
    EXPECT_EQ(ini.ReadString("special", "qbedition", ""), "0");
    // Longer, then as long with a later time, then gone.
    dir_.Write("KVRTime.cfg", "[SPECIAL]\r\nQBCompany=bb.qbw\r\n");
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", ""), "bb.qbw");
    dir_.Write("KVRTime.cfg", "[SPECIAL]\r\nQBCompany=cc.qbw\r\n");
    // Same length as "bb.qbw"; the time is moved two seconds later.
    fs::last_write_time(path_, fs::last_write_time(path_) + std::chrono::seconds(2));
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", ""), "cc.qbw");
    fs::remove(path_);
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", "gone"), "gone");
}

#ifndef _WIN32
TEST_F(IniFileTest, AFileTheUserMayNotWriteIsRefusedAndLeftAsItIs) {
    dir_.Write("KVRTime.cfg", "[SPECIAL]\r\nQBCompany=old\r\n");
    // Mode 0444: the write is refused, and both the content and the mode stay as they were.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TIniFile ini(path_);
    EXPECT_EQ(WriteFailure(ini, [&] { ini.WriteString("SPECIAL", "QBCompany", "new"); }), "Unable to write to " + path_);
    EXPECT_EQ(Contents(), "[SPECIAL]\r\nQBCompany=old\r\n");
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(IniFileTest, ALinkIsFollowedAndItsTargetReplaced) {
    fs::create_directory(dir_.Path() / "shared");
    const std::string target = dir_.Write("shared/KVRTime.cfg", "[SPECIAL]\r\nQBCompany=old\r\n");
    // The relative target resolves from the link's folder, that is, shared/KVRTime.cfg.
    fs::create_symlink("shared/KVRTime.cfg", path_);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", ""), "old");
    ini.WriteString("SPECIAL", "QBCompany", "new");
    // The link itself remains a link, while its target gets the new text.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path_)));
    EXPECT_EQ(test::TempDir::Read(target), "[SPECIAL]\r\nQBCompany=new\r\n");
    EXPECT_EQ(ini.ReadString("SPECIAL", "QBCompany", ""), "new");
}

TEST_F(IniFileTest, SpecialFilesAreNeitherReadNorReplaced) {
    fs::create_symlink("/dev/null", path_);
    const std::string fifo = dir_.File("pipe.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {path_, fifo}) {
        SCOPED_TRACE(path);
        // In a child that an alarm ends: a read waiting for ever fails the test.
        const pid_t child = fork();
        if (child == 0) {
            alarm(30);
            TIniFile ini(path);
            bool refused = false;
            try {
                ini.WriteString("SPECIAL", "QBCompany", "x");
            } catch (const EFileError& e) {
                refused = std::string(e.what()) == "Unable to write to " + path;
            }
            // Exit 0 only if the write was refused with the expected message and the read still
            // gave the default.
            _exit(refused && ini.ReadString("SPECIAL", "QBCompany", "none") == "none" ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path_)));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    // The refusal names the link's target, not the link path.
    EXPECT_EQ(TIniFile(path_).ReadRefusal(), "Cannot open file \"/dev/null\". It is not a regular file.");
}

// The folder refuses new files to the user but the file is the user's to
// write: written in place. An administrator may add files to any folder, so
// the write runs in a child that gives up those rights first.
TEST_F(IniFileTest, WhereTheFolderRefusesNewFilesTheFileIsWrittenInPlace) {
    constexpr uid_t kNobody = 65534;
    const fs::path folder = dir_.Path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "KVRTime.cfg").string();
    dir_.Write("locked/KVRTime.cfg", "[SPECIAL]\r\nQBCompany=old\r\n");
    const bool administrator = geteuid() == 0;
    if (administrator) {
        // As root, the file is given to kNobody so that the child, after dropping to that user,
        // owns it and may write it.
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    // Read and search only: nobody may add entries to the folder.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const pid_t child = fork();
    if (child == 0) {
        // setgid comes first because a process that is no longer root can no longer change its
        // group; exit code 2 marks a failure to drop rights.
        if (administrator && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        try {
            TIniFile ini(path);
            ini.WriteString("SPECIAL", "QBCompany", "new");
            ini.WriteString("SPECIAL", "QBEdition", "0");
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Write permission is restored before the checks, so TempDir can remove the folder even if a
    // check fails.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(test::TempDir::Read(path), "[SPECIAL]\r\nQBCompany=new\r\nQBEdition=0\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode shows the file was rewritten in place, not replaced by a rename.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // One entry left: no temporary file remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
#endif

TEST_F(IniFileTest, APathInTheCodePageNamesTheFileTheSystemSpellsItsOwnWay) {
    const std::string accented = test::ProgramPath(dir_, "Soci\xe9t\xe9.cfg");
    TIniFile ini(accented);
    ini.WriteString("SPECIAL", "QBCompany", "Soci\xe9t\xe9 G\xe9n\xe9rale.qbw");
    const fs::path spelled = dir_.Path() / fs::path(u8"Soci\u00e9t\u00e9.cfg");
    // Only the file name is converted; the value's bytes are stored exactly as given.
    EXPECT_EQ(test::ReadSpelled(spelled), "[SPECIAL]\r\nQBCompany=Soci\xe9t\xe9 G\xe9n\xe9rale.qbw\r\n");
    EXPECT_EQ(TIniFile(accented).ReadString("SPECIAL", "QBCompany", ""), "Soci\xe9t\xe9 G\xe9n\xe9rale.qbw");
}

TEST_F(IniFileTest, AWriteReachesTheFileBeforeItReturns) {
    TIniFile writer(path_);
    const TIniFile reader(path_);
    writer.WriteString("Quick Books", "KX Employees", "first.bin");
    // A second object sees the write at once.
    EXPECT_EQ(reader.ReadString("Quick Books", "KX Employees", ""), "first.bin");
    dir_.Write("KVRTime.cfg", "[Quick Books]\r\nKX Employees=edited.bin\r\n; by hand\r\n");
    writer.WriteString("Quick Books", "Payroll File", "pay.bin");
    // The hand edit survives because the write re-read the file; the new key goes after the last
    // entry, ahead of the trailing comment.
    EXPECT_EQ(Contents(), "[Quick Books]\r\nKX Employees=edited.bin\r\nPayroll File=pay.bin\r\n; by hand\r\n");
}

}  // namespace
}  // namespace kvr
