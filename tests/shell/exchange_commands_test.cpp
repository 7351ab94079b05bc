// The window's QuickBooks commands against the simulator: the imports from
// the menus and at start-up, and how their failures reach the operator.
#include <filesystem>

#include "quickbooks/qb_error.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#include "shell_fixture.h"

namespace kvr {
namespace {

using test::ShellTest;

// Fixture that builds a simulated company file and counts the employees an unfiltered query
// returns from it.
class ExchangeCommandsTest : public ShellTest {
protected:
    // Creates a US company file named demo.qbw, fills it with the demo lists and returns its path
    // for configs and dialogs.
    std::string MakeCompany() {
        const std::string path = Path("demo.qbw");
        qbsim::CompanyFile::Create(path, "Demo Company", qbsim::Edition::US);
        qbsim::CompanyFile company(path);
        qbsim::AddDemoLists(company);
        return path;
    }
    // QuickBooks answers a query without filters with the active employees.
    int DemoEmployees(const std::string& company) {
        int active = 0;
        // Only employees marked active are counted, matching what an unfiltered query returns.
        for (const auto& employee : qbsim::CompanyFile(company).Employees()) active += employee.isActive ? 1 : 0;
        return active;
    }
};

TEST_F(ExchangeCommandsTest, WithoutACacheStartUpImportsTheEmployeesOfTheCompany) {
    const std::string company = MakeCompany();
    // The configuration names a company and no qbEmp.bin exists, so start-up imports from the
    // company.
    WriteConfig("[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n");
    TfrmQBExp& w = Start();
    const int employees = DemoEmployees(company);
    ASSERT_GT(employees, 0);
    EXPECT_EQ(w.mtQBEmp.RecordCount(), employees);
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), std::to_string(employees) + " Employees");
    EXPECT_EQ(view.Caption(), "Payroll Transfer for QUICK BOOKS [demo.qbw] ver 2.0  (Rev 5)");
    // The results memo holds the response XML line by line, starting with its declaration, and the
    // parse memo gets output too.
    ASSERT_GE(view.memResults().size(), 3u);
    EXPECT_EQ(view.memResults()[0], "<?xml version=\"1.0\" ?>");
    EXPECT_FALSE(view.memParse().empty());
    EXPECT_FALSE(w.fEmpModified) << "start-up's own posts do not count as changes";
    Stop();
    // No cache is written at close, because posts made by start-up's import are not counted as
    // changes.
    EXPECT_FALSE(std::filesystem::exists(Path("qbEmp.bin")));
}

TEST_F(ExchangeCommandsTest, ImportsFromTheMenusAreKeptInTheCachesAtClose) {
    const std::string company = MakeCompany();
    WriteConfig("[SPECIAL]\r\nQBEdition=0\r\n");
    TfrmQBExp& w = Start();
    // Here the company is chosen through the menu instead of the configuration.
    view.ExpectOpenDialog(company);
    w.mnuOpenClick();
    view.RecordPanels = true;
    // The import switches to the Employees tab, reports Complete and restores the normal pointer.
    w.LoadEmployeeList1Click();
    EXPECT_EQ(view.ActiveTab(), TTab::Employees);
    EXPECT_EQ(view.PanelText(1), "Complete");
    EXPECT_FALSE(view.BusyPointer());
    EXPECT_EQ(w.mtQBEmp.RecordCount(), DemoEmployees(company));
    w.LoadWageTypes1Click();
    EXPECT_EQ(view.ActiveTab(), TTab::WageTypes);
    EXPECT_GT(w.mtQBPay.RecordCount(), 0);
    // Starting with no wage item cache, fPIDMax ends equal to the number of items imported.
    EXPECT_EQ(w.fPIDMax, w.mtQBPay.RecordCount()) << "each new wage item got the next earn code";
    Stop();
    EXPECT_TRUE(std::filesystem::exists(Path("qbEmp.bin")));
    EXPECT_TRUE(std::filesystem::exists(Path("qbEarnCodes.bin")));

    // The second Start finds both caches and loads them, and fPIDMax is rebuilt from the loaded
    // items.
    Start();
    EXPECT_EQ(window->mtQBEmp.RecordCount(), DemoEmployees(company));
    EXPECT_EQ(window->fPIDMax, window->mtQBPay.RecordCount());
}

TEST_F(ExchangeCommandsTest, WithoutACompanyFileTheImportsSaySo) {
    TfrmQBExp& w = Start();
    // Each import without a company file reports by error box and leaves the tables as they were.
    view.ExpectBox(TMessageKind::Error, "Company File not Setup");
    w.LoadEmployeeList1Click();
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "0 Employees");
    view.ExpectBox(TMessageKind::Error, "Company File not Setup");
    w.LoadWageTypes1Click();
    EXPECT_EQ(view.PanelText(1), "Complete");
}

// A machine without the session manager still starts with its files; each
// exchange then reports why it cannot reach QuickBooks.
TEST_F(ExchangeCommandsTest, ASessionManagerThatCannotBeCreatedFailsOnlyTheExchanges) {
    const std::string company = MakeCompany();
    WriteConfig("[SPECIAL]\r\nQBCompany=" + company + "\r\n");
    // The window is built with a session factory that always throws, before FormCreate runs, so
    // the start-up expectation can be set first.
    window = MakeWindow([]() -> std::unique_ptr<IQBSessionManager> {
        throw EQBSessionError(0x80040154, "Class not registered");
    });
    // Each error display adds the advice for a session manager that is not installed.
    const std::string advice = "\n"
        "Install QuickBooks Desktop on this computer (it brings the request processor this program uses), or the "
        "QBFC13 redistributable of the QuickBooks SDK; keep kvrbridge.exe beside this program for QuickBooks before "
        "2022.";
    // Start-up imports, and so throws, because no employee cache exists.
    view.ExpectException("Class not registered" + advice);  // start-up's import, as no cache exists
    window->FormCreate();
    // The employee table stays open after the failed start-up import.
    EXPECT_TRUE(window->mtQBEmp.Active());
    EXPECT_EQ(view.LabelText(TLabel::lbCount1), "0 Employees");
    view.ExpectException("Class not registered" + advice);
    window->LoadEmployeeList1Click();
    EXPECT_FALSE(view.BusyPointer());
    // The wage type import reports through an error box prefixed with LoadQBPayTypes, whereas the
    // employee import shows the exception itself.
    view.ExpectBox(TMessageKind::Error, "LoadQBPayTypes:Class not registered" + advice);
    window->LoadWageTypes1Click();
}

// A wage item cache the program cannot take (an index on a field of a type
// the copy leaves out) is reported at start-up; the table stays usable, so
// "Load Wage Types" fills it and closing writes a cache that loads again.
TEST_F(ExchangeCommandsTest, ACacheThatFailsToLoadIsRepairedByTheNextImport) {
    const std::string company = MakeCompany();
    WriteConfig("[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n");
    {
        // The cache has a Time field with an index on it, so loading it into mtQBPay fails with
        // "Field 'Since' not found".
        TMemTable cache("cache");
        cache.DefaultFormat = TableFormat::Binary;
        cache.FieldDefs.Add("ListId", FieldType::String, 20);
        cache.FieldDefs.Add("EID", FieldType::String, 4);
        cache.FieldDefs.Add("Since", FieldType::Time);
        cache.IndexDefs.Add("QBPayIndex1", "ListID", ixUnique);
        cache.IndexDefs.Add("BySince", "Since");
        cache.Open();
        cache.SaveToFile(Path("qbEarnCodes.bin"));
    }
    // The expectation is set before Start because the failure happens during start-up.
    view.ExpectBox(TMessageKind::Error, "LoadMemoryTable:mtQBPay: Field 'Since' not found");
    TfrmQBExp& w = Start();
    EXPECT_TRUE(w.mtQBPay.Active());
    w.LoadWageTypes1Click();
    EXPECT_GT(w.mtQBPay.RecordCount(), 0);
    const int items = w.mtQBPay.RecordCount();
    // Closing writes the imported items over the bad cache.
    Stop();

    Start();
    // The new cache loads at the next start with the same number of items.
    EXPECT_EQ(window->mtQBPay.RecordCount(), items);
}

TEST_F(ExchangeCommandsTest, ReloadAnsweredNoChangesNothing) {
    const std::string company = MakeCompany();
    WriteConfig("[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n");
    TfrmQBExp& w = Start();
    // Gives the first employee the manual link ID 42, which counts as a change, so Stop writes
    // qbEmp.bin.
    w.mtQBEmp.First();
    w.mtQBEmp.Edit();
    w.mtQBEmp.FieldByName("ID").SetAsInteger(42);
    w.mtQBEmp.Post();
    Stop();
    // ASSERT is used because the reload steps below need the cache to exist.
    ASSERT_TRUE(std::filesystem::exists(Path("qbEmp.bin")));

    Start();
    // Answering No leaves the cache and the records untouched.
    view.ExpectBox(TMessageKind::Confirmation,
                   "Are you sure you want to reload ALL QB employees. ALL manual links will be lost. Continue?", false);
    window->ReloadQBEmployees1Click();
    EXPECT_TRUE(std::filesystem::exists(Path("qbEmp.bin")));
    // Looks up ID 42 on QBEmpIndex3, setting the key and then searching with GotoKey.
    window->mtQBEmp.SetIndexName("QBEmpIndex3");
    window->mtQBEmp.SetKey();
    window->mtQBEmp.FieldByName("ID").SetAsInteger(42);
    EXPECT_TRUE(window->mtQBEmp.GotoKey()) << "the link survives";

    // Answering Yes reimports from the company, which removes every manual link and leaves only
    // the active demo employees.
    view.ExpectBox(TMessageKind::Confirmation,
                   "Are you sure you want to reload ALL QB employees. ALL manual links will be lost. Continue?", true);
    window->ReloadQBEmployees1Click();
    window->mtQBEmp.SetIndexName("QBEmpIndex3");
    window->mtQBEmp.SetKey();
    window->mtQBEmp.FieldByName("ID").SetAsInteger(42);
    EXPECT_FALSE(window->mtQBEmp.GotoKey()) << "every link is gone";
    EXPECT_EQ(window->mtQBEmp.RecordCount(), DemoEmployees(company));
}

}  // namespace
}  // namespace kvr
