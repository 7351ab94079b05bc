// The QuickBooks employee file commands, choosing the company file, and
// commands that arrive while another runs.
#include <filesystem>

#include "shell_fixture.h"
#include "tables/schemas.h"

namespace kvr {
namespace {

using test::ShellTest;
using Strings = std::vector<std::string>;

// Fixture whose helpers write binary employee tables into the test directory and read a table's
// ListId values back in their current order.
class EmployeeFileTest : public ShellTest {
protected:
    // Builds an employee table with CreateQBEmployeeTable and appends one posted record per list
    // id, each with ID 7, then saves it in binary form under Path(name), so "qbEmp.bin" is the
    // cache the window opens at Start.
    void WriteEmployees(const std::string& name, const Strings& listIds) {
        TMemTable employees("mtQBEmp");
        employees.DefaultFormat = TableFormat::Binary;
        CreateQBEmployeeTable(employees);
        for (const std::string& id : listIds) {
            employees.Append();
            employees.FieldByName("ListId").SetAsString(id);
            employees.FieldByName("ID").SetAsInteger(7);
            employees.Post();
        }
        employees.SaveToFile(Path(name));
    }
    Strings ListIds(TMemTable& table) {
        Strings ids;
        // The walk follows whatever index is active, so callers set the index first when the order
        // of the ids matters.
        for (table.First(); !table.Eof(); table.Next()) ids.push_back(table.FieldByName("ListId").AsString());
        return ids;
    }
};

TEST_F(EmployeeFileTest, ALoadedEmployeeFileIsWrittenOverTheCacheAtClose) {
    WriteEmployees("qbEmp.bin", {"A"});
    WriteEmployees("other.bin", {"X", "Y"});
    TfrmQBExp& w = Start();
    // A known filter is put on the shared dialog first, so the check below can tell that the
    // command restores it after using its own.
    view.OpenDialog().Filter = "Payroll File|*.bin";
    view.ExpectOpenDialog(Path("other.bin"));
    w.LoadEmployeeFile1Click();
    EXPECT_EQ(view.OpenDialog().Filter, "Payroll File|*.bin") << "the shared dialog's filter is put back";
    EXPECT_EQ(ListIds(w.mtQBEmp), (Strings{"X", "Y"}));
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "2 Employees");
    // The loaded table counts as a change, which makes Stop write it out.
    EXPECT_TRUE(w.fEmpModified);
    // The cache path is kept rather than switched to other.bin, so closing writes X and Y into
    // qbEmp.bin and the cache holds 2 records.
    EXPECT_EQ(w.fnQBEmp, Path("qbEmp.bin"));
    Stop();
    TMemTable cache("cache");
    cache.DefaultFormat = TableFormat::Binary;
    cache.LoadFromFile(Path("qbEmp.bin"));
    EXPECT_EQ(cache.RecordCount(), 2);
}

// A file that cannot be read, or that holds another table (a payroll's
// archive), costs the operator nothing: the employees and links held before
// come back, and closing writes nothing over the cache.
TEST_F(EmployeeFileTest, AFileThatIsNoEmployeeFileLeavesTheEmployeesAsTheyWere) {
    WriteEmployees("qbEmp.bin", {"A", "B"});
    // Bytes that are no table stream give the first failure, "Invalid stream format".
    dir.Write("broken.bin", "not a table file");
    {
        TMemTable pay("pay");
        pay.DefaultFormat = TableFormat::Binary;
        CreatePayrollTable(pay, 1);
        // A valid binary table that lacks a ListID field gives the second failure.
        pay.SaveToFile(Path("qbData.bin20261212"));
    }
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"broken.bin", "LoadMemoryTable:Invalid stream format"},
        {"qbData.bin20261212", "LoadMemoryTable:The file has no field 'ListID'; it does not hold this table."},
    };
    TfrmQBExp& w = Start();
    // The time is taken after Start, so the comparison after Stop covers only what closing writes,
    // and fEmpModified staying false means nothing is written.
    const auto before = std::filesystem::last_write_time(Path("qbEmp.bin"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A non-default index is set before each load to show that a failed load restores the
        // operator's index.
        w.mtQBEmp.SetIndexName("QBEmpIndex3");
        view.ExpectOpenDialog(Path(c.file));
        view.ExpectBox(TMessageKind::Error, c.message);
        w.LoadEmployeeFile1Click();
        EXPECT_EQ(w.mtQBEmp.IndexName(), "QBEmpIndex3");
        // The index is switched before reading, so the ids are compared in one fixed order on
        // every pass.
        w.mtQBEmp.SetIndexName("QBEmpIndex1");
        EXPECT_EQ(ListIds(w.mtQBEmp), (Strings{"A", "B"}));
        // The index definitions come back with the records after a failed load.
        EXPECT_EQ(w.mtQBEmp.IndexDefs.Count(), 4);
        EXPECT_FALSE(w.fEmpModified);
        EXPECT_EQ(view.LabelText(TLabel::lbCount1), "2 Employees");
    }
    Stop();
    EXPECT_EQ(std::filesystem::last_write_time(Path("qbEmp.bin")), before);
}

TEST_F(EmployeeFileTest, CancellingTheDialogChangesNothing) {
    WriteEmployees("qbEmp.bin", {"A"});
    TfrmQBExp& w = Start();
    view.ExpectOpenDialog(std::nullopt);
    w.LoadEmployeeFile1Click();
    EXPECT_EQ(ListIds(w.mtQBEmp), (Strings{"A"}));
    // The filter is back to its empty starting value after the cancelled open.
    EXPECT_EQ(view.OpenDialog().Filter, "");
    view.ExpectSaveDialog(std::nullopt);
    w.SaveEmployeeFile1Click();
    EXPECT_EQ(view.PanelText(0), "") << "a cancelled save shows no status";
}

TEST_F(EmployeeFileTest, SavingRecordsThePathForTheNextRunOnly) {
    WriteEmployees("qbEmp.bin", {"A", "B"});
    TfrmQBExp& w = Start();
    // Switched on before the save, so the panel texts the save shows can be read afterwards.
    view.RecordPanels = true;
    // Turns on the filter that the record count below shows is ignored when saving.
    w.cbRefClick(true);
    view.ExpectSaveDialog(Path("saved.bin"));
    w.SaveEmployeeFile1Click();
    EXPECT_EQ(view.SaveDialog().Filter, "Employee File|*.bin");
    EXPECT_EQ(view.PanelText(0), "Operation:Save Employee File");
    EXPECT_EQ(view.PanelText(1), "Complete");
    EXPECT_EQ(w.fnQBEmp, Path("qbEmp.bin")) << "this run keeps its cache path";
    TMemTable saved("saved");
    saved.DefaultFormat = TableFormat::Binary;
    saved.LoadFromFile(Path("saved.bin"));
    EXPECT_EQ(saved.RecordCount(), 2) << "the filter does not keep employees out of the file";
    Stop();
    // The second Start reads the path recorded by the save and uses saved.bin as its cache.
    Start();
    EXPECT_EQ(window->fnQBEmp, Path("saved.bin"));
}

TEST_F(EmployeeFileTest, ChoosingTheCompanyFile) {
    WriteConfig("[SPECIAL]\r\nQBCompany=C:\\Books\\old.qbw\r\n");
    TfrmQBExp& w = Start();
    view.ExpectOpenDialog(Path("Acme Ltd.qbw"));
    w.mnuOpenClick();
    // The dialog starts from the company path stored in the configuration.
    EXPECT_EQ(view.OpenDialog().InitialDir, "C:\\Books\\old.qbw");
    EXPECT_EQ(view.Caption(), "Payroll Transfer for QUICK BOOKS [Acme Ltd.qbw] ver 2.0  (Rev 5)");
    EXPECT_EQ(w.ReadSpecial("QBCompany"), Path("Acme Ltd.qbw"));
    // Cancelling the second open leaves the company file chosen by the first.
    view.ExpectOpenDialog(std::nullopt);
    w.mnuOpenClick();
    EXPECT_EQ(w.fCompFileName, Path("Acme Ltd.qbw"));
}

// A command that arrives while another lets the window process its events
// is refused and changes nothing; the running one finishes.
TEST_F(EmployeeFileTest, ACommandArrivingWhileAnotherRunsIsRefused) {
    WriteEmployees("qbEmp.bin", {"A"});
    TfrmQBExp& w = Start();
    int arrivals = 0;
    // Called each time the running save lets the window process its events; each call tries two
    // other commands, both of which must be refused.
    view.OnProcessMessages = [&] {
        ++arrivals;
        w.mnuOpenClick();  // would ask for a file if it ran
        w.LoadEmployeeFile1Click();
    };
    view.ExpectSaveDialog(Path("copy.bin"));
    w.SaveEmployeeFile1Click();
    // Cleared so that later commands run without the hook calling back into the window.
    view.OnProcessMessages = nullptr;
    // A count of zero would mean the save never processed events, and the refusal would go
    // untested.
    EXPECT_GT(arrivals, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("copy.bin")));
    EXPECT_FALSE(w.CommandRunning());
    // Expecting a cancelled dialog shows that mnuOpenClick reaches its dialog again once the save
    // has finished.
    view.ExpectOpenDialog(std::nullopt);
    w.mnuOpenClick();  // once nothing runs, commands run again
}

}  // namespace
}  // namespace kvr
