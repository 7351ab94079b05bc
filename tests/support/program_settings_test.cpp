/*
 * Checks ReadProgramSettings, which reads an opened TIniFile and takes the executable's folder as
 * a prefix. A file entry that is absent or empty falls back to a default name under that folder,
 * and a given path is kept as written. Switches turn on only for particular values.
 */
#include "support/program_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/temp_dir.h"

namespace kvr {
namespace {

TEST(ProgramSettingsTest, AMissingOrEmptyPathIsTheDefaultFileInTheExecutablesFolder) {
    test::TempDir dir;
    const TIniFile ini(dir.Write("KVRTime.cfg", "[Quick Books]\r\nEmployee Path=\r\nPayroll File=D:\\kx\\pay.csv\r\n"));

    const TProgramSettings settings = ReadProgramSettings(ini, "C:\\KVR\\");

    EXPECT_EQ(settings.earnCodeFile, "C:\\KVR\\qbEarnCodes.bin");
    EXPECT_EQ(settings.qbEmployeeFile, "C:\\KVR\\qbEmp.bin");
    EXPECT_EQ(settings.kxEmployeeFile, "C:\\KVR\\kxEmp.bin");
    EXPECT_EQ(settings.payrollFile, "D:\\kx\\pay.csv");
}

TEST(ProgramSettingsTest, SwitchesAreOnOnlyForTheirOwnValues) {
    struct Case {
        const char* config;
        bool noTables, tMarlo, usEdition;
    };
    // NoTables is on for 1 and 0x10 but off for -1. TMarlo is on only for 1, not for 01 or yes.
    // QBEdition runs the other way: usEdition is on for 0 and off for 1, for empty, and when the
    // entry is absent.
    const Case cases[] = {
        {"", false, false, false},
        {"[Quick Books]\r\nNoTables=1\r\n[SPECIAL]\r\nTMarlo=1\r\nQBEdition=0\r\n", true, true, true},
        {"[Quick Books]\r\nNoTables=0x10\r\n[SPECIAL]\r\nTMarlo=yes\r\nQBEdition=1\r\n", true, false, false},
        {"[Quick Books]\r\nNoTables=-1\r\n[SPECIAL]\r\nTMarlo=01\r\nQBEdition=\r\n", false, false, false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const TProgramSettings settings = ReadProgramSettings(TIniFile(dir.Write("KVRTime.cfg", c.config)), "");
        EXPECT_EQ(settings.noTables, c.noTables) << c.config;
        EXPECT_EQ(settings.tMarlo, c.tMarlo) << c.config;
        EXPECT_EQ(settings.usEdition, c.usEdition) << c.config;
    }
}

}  // namespace
}  // namespace kvr
