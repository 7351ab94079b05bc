// Start-up, shutdown, the caption, the status texts and the enabling of the
// window's controls, over real files in a temporary program folder.
#include <filesystem>

#include "shell_fixture.h"
#include "tables/schemas.h"
#include "test_support/temp_dir.h"

namespace kvr {
namespace {

using test::ShellTest;

// Adds writers for the two binary caches that start-up restores, qbEarnCodes.bin and qbEmp.bin,
// and reads a file's modification time so a test can show that closing left a cache untouched.
class StartupTest : public ShellTest {
protected:
    // Writes a wage item cache with the given earn codes.
    void WriteWageCache(const std::vector<std::string>& earnCodes) {
        TMemTable wages("mtQBPay");
        wages.DefaultFormat = TableFormat::Binary;
        CreateQBWageTable(wages);
        int n = 0;
        for (const std::string& code : earnCodes) {
            wages.Append();
            // ListIds and names are numbered from 1, so codes {"1", "7"} give rows W-1 and W-2.
            // The earn codes are stored as given, empty and non-numeric ones included.
            wages.FieldByName("ListId").SetAsString("W-" + std::to_string(++n));
            wages.FieldByName("Name").SetAsString("Wage " + std::to_string(n));
            wages.FieldByName("EID").SetAsString(code);
            wages.Post();
        }
        wages.SaveToFile(Path("qbEarnCodes.bin"));
    }
    // Writes linked + unlinked rows with ListIds E-0, E-1 and so on. Only the first linked rows
    // get an ID, counting up from 100, so (2, 3) gives IDs 100 and 101 and three rows with no ID.
    void WriteEmployeeCache(int linked, int unlinked) {
        TMemTable employees("mtQBEmp");
        employees.DefaultFormat = TableFormat::Binary;
        CreateQBEmployeeTable(employees);
        for (int i = 0; i < linked + unlinked; ++i) {
            employees.Append();
            employees.FieldByName("ListId").SetAsString("E-" + std::to_string(i));
            employees.FieldByName("LastName").SetAsString("Last" + std::to_string(i));
            if (i < linked) employees.FieldByName("ID").SetAsInteger(100 + i);
            employees.Post();
        }
        employees.SaveToFile(Path("qbEmp.bin"));
    }
    // Compared before and after Stop to show whether a cache file was rewritten.
    std::filesystem::file_time_type Stamp(const std::string& name) const {
        return std::filesystem::last_write_time(Path(name));
    }
};

TEST_F(StartupTest, FirstRunWithNothing) {
    TfrmQBExp& w = Start();
    EXPECT_EQ(view.Caption(), "Payroll Transfer for QUICK BOOKS [] ver 2.0  (Rev 5)");
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "0 Employees");
    EXPECT_EQ(view.LabelText(TLabel::lbCount2), "");
    EXPECT_EQ(view.ActiveTab(), TTab::Employees);
    EXPECT_FALSE(view.TabVisible(TTab::SandBox));
    // In an empty program folder every control listed in kSwitchedControls starts disabled, and
    // the trace names any that fail.
    for (const TControl control : kSwitchedControls) {
        SCOPED_TRACE(std::string(ControlCaption(control)));
        EXPECT_FALSE(view.Enabled(control));
    }
    EXPECT_EQ(w.fnQBEarn, Path("qbEarnCodes.bin"));
    EXPECT_EQ(w.fnQBEmp, Path("qbEmp.bin"));
    EXPECT_EQ(w.fnKXEmp, Path("kxEmp.bin"));
    EXPECT_EQ(w.fnPayroll, Path("qbData.bin"));
    EXPECT_TRUE(w.mtPay.Active());
    EXPECT_TRUE(w.mtQBEmp.Active());
    EXPECT_TRUE(w.mtQBPay.Active());
    // No kxEmp.bin exists, so the time-system list stays closed while the other three tables open
    // empty.
    EXPECT_FALSE(w.mtKXEmp.Active());
    EXPECT_EQ(test::TempDir::Read(Path("KorvexQB.log")), "") << "the log exists, empty, and nothing is logged at start";

    Stop();
    // Closing an unchanged session writes neither cache nor KVRTime.cfg. Only the closing line is
    // logged, with the fixed clock 2026-12-12 09:30:05 written as 261212 093005.
    EXPECT_FALSE(std::filesystem::exists(Path("qbEmp.bin"))) << "nothing changed, so nothing is saved";
    EXPECT_FALSE(std::filesystem::exists(Path("qbEarnCodes.bin")));
    EXPECT_FALSE(std::filesystem::exists(Path("KVRTime.cfg")));
    EXPECT_EQ(test::TempDir::Read(Path("KorvexQB.log")), "261212 093005 ******Program Closed*****\r\n");
}

TEST_F(StartupTest, SwitchesOfTheConfigurationFile) {
    // In these cases only a value reading exactly 0 after trimming selects the US edition, and
    // only TMarlo=1 sets TMarlo. NoTables is set by 2 or 0x1 but not by one, -1 or an absent key.
    const struct {
        const char* special;
        const char* quickBooks;
        bool usEdition, tMarlo, noTables;
    } cases[] = {
        {"QBEdition=0\r\nTMarlo=1\r\n", "", true, true, false},
        {"QBEdition=1\r\nTMarlo=01\r\n", "NoTables=2\r\n", false, false, true},
        {"QBEdition=US\r\nTMarlo=yes\r\n", "NoTables=0x1\r\n", false, false, true},
        {"QBEdition= 0\r\n", "NoTables=one\r\n", true, false, false},  // values are trimmed
        {"QBEdition=00\r\n", "NoTables=-1\r\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.special) + c.quickBooks);
        WriteConfig(std::string("[SPECIAL]\r\n") + c.special + "[Quick Books]\r\n" + c.quickBooks);
        TfrmQBExp& w = Start();
        EXPECT_EQ(w.FlagUSEdition, c.usEdition);
        EXPECT_EQ(w.FlagTMarlo, c.tMarlo);
        EXPECT_EQ(w.fNoTables, c.noTables);
        // With NoTables set the employee table is never opened, yet the count label still reads 0
        // Employees.
        EXPECT_EQ(w.mtQBEmp.Active(), !c.noTables);
        EXPECT_EQ(view.LabelText(TLabel::lbCount1), "0 Employees") << "a table never opened counts as empty";
        Stop();
    }
}

TEST_F(StartupTest, CachesAreRestoredAndClosingWritesNothingUnchanged) {
    // Among these codes only 1, 7 and 3 are whole numbers, so the highest, 7, becomes fPIDMax, and
    // REG and the empty code are ignored.
    WriteWageCache({"1", "7", "REG", "", "3"});
    WriteEmployeeCache(2, 3);
    TfrmQBExp& w = Start();
    EXPECT_EQ(w.mtQBPay.RecordCount(), 5);
    EXPECT_EQ(w.fPIDMax, 7) << "earn codes that are not whole numbers are skipped";
    EXPECT_EQ(w.mtQBEmp.RecordCount(), 5);
    EXPECT_EQ(w.mtQBEmp.IndexName(), "QBEmpIndex1");
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "5 Employees");
    EXPECT_FALSE(w.fEmpModified);
    EXPECT_FALSE(w.fEarnCodesModified);
    // Stamps are taken before Stop, so matching stamps afterwards show that neither cache was
    // rewritten while both modified flags stayed false.
    const auto wages = Stamp("qbEarnCodes.bin");
    const auto employees = Stamp("qbEmp.bin");
    Stop();
    EXPECT_EQ(Stamp("qbEarnCodes.bin"), wages);
    EXPECT_EQ(Stamp("qbEmp.bin"), employees);
}

TEST_F(StartupTest, AnEditLeftPendingIsPostedAndSavedAtClose) {
    WriteWageCache({"1", "2"});
    TfrmQBExp& w = Start();
    w.mtQBPay.First();
    w.mtQBPay.Edit();
    // The edit is left open, not posted, so Stop must post it, save the wage cache and record its
    // path in KVRTime.cfg under Earn Code Path.
    w.mtQBPay.FieldByName("EID").SetAsString("REG");
    Stop();
    EXPECT_NE(test::TempDir::Read(Path("KVRTime.cfg")).find("Earn Code Path=" + Path("qbEarnCodes.bin")),
              std::string::npos);
    TMemTable back("back");
    back.DefaultFormat = TableFormat::Binary;
    back.LoadFromFile(Path("qbEarnCodes.bin"));
    back.SetIndexName("QBPayIndex1");
    back.First();
    EXPECT_EQ(back.FieldByName("EID").AsString(), "REG");
}

TEST_F(StartupTest, ADamagedCacheIsReportedAndStartUpGoesOn) {
    // Bytes that are not a table make the wage cache load fail with the scripted error box, and
    // the employee cache loaded after it still arrives.
    dir.Write("qbEarnCodes.bin", "not a table file");
    WriteEmployeeCache(1, 1);
    view.ExpectBox(TMessageKind::Error, "LoadMemoryTable:Invalid stream format");
    TfrmQBExp& w = Start();
    EXPECT_EQ(w.mtQBEmp.RecordCount(), 2) << "the steps after the damaged file still ran";
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "2 Employees");
    EXPECT_TRUE(w.mtQBPay.Active()) << "the wage items keep their empty definition";
}

TEST_F(StartupTest, AStoredCompanyFileThatIsGoneLeavesTheCaptionEmpty) {
    // The configured company file does not exist, so the caption and fCompFileName stay empty
    // while ReadSpecial still returns the stored path.
    WriteConfig("[SPECIAL]\r\nQBCompany=" + Path("gone.qbw") + "\r\n");
    TfrmQBExp& w = Start();
    EXPECT_EQ(view.Caption(), "Payroll Transfer for QUICK BOOKS [] ver 2.0  (Rev 5)");
    EXPECT_EQ(w.fCompFileName, "");
    EXPECT_EQ(w.ReadSpecial("QBCompany"), Path("gone.qbw")) << "the exchanges still pass the stored value";
}

TEST_F(StartupTest, StatusTextsAndLinkButtons) {
    WriteEmployeeCache(1, 1);
    TfrmQBExp& w = Start();
    // The second ShowOperation clears the progress and detail panels filled since the first,
    // leaving only the operation text.
    w.ShowOperation("Load Employee File");
    w.ShowProgress("half");
    w.ShowDetail("detail");
    w.ShowOperation("Load Employee File");
    EXPECT_EQ(view.PanelText(0), "Operation:Load Employee File");
    EXPECT_EQ(view.PanelText(1), "");
    EXPECT_EQ(view.PanelText(2), "");

    // Unlink follows the current employee's link; Link and Auto Link the time-system list.
    w.mtQBEmp.First();
    // With a cache of one linked and one unlinked row, the first row carries ID 100 and enables
    // Unlink (ToolButton4), and the next row, which has no ID, disables it.
    EXPECT_TRUE(view.Enabled(TControl::ToolButton4));
    w.mtQBEmp.Next();
    EXPECT_FALSE(view.Enabled(TControl::ToolButton4));
    // fKXEmpLoaded is set directly. Returning to the Employees tab then enables Link and Auto
    // Link, while Synchronize1 stays off because mtKXEmp is not open.
    w.fKXEmpLoaded = true;
    w.PageControl1Change(TTab::WageTypes);
    EXPECT_FALSE(view.Enabled(TControl::ToolButton1)) << "other tabs leave the three buttons as they were";
    w.PageControl1Change(TTab::Employees);
    EXPECT_TRUE(view.Enabled(TControl::ToolButton1));
    EXPECT_TRUE(view.Enabled(TControl::ToolButton2));
    EXPECT_FALSE(view.Enabled(TControl::Synchronize1)) << "no time-system list is open";
}

}  // namespace
}  // namespace kvr
