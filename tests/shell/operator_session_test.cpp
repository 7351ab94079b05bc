// Whole operator sessions through the window against the simulator: import,
// link, earn codes, validate, post and archive; the next run restoring
// everything from the caches; the TMarlo variant.
#include <cctype>
#include <filesystem>
#include <tuple>

#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#include "shell_fixture.h"
#include "test_support/payroll_export.h"
#include "support/datetime.h"

namespace kvr {
namespace {

using test::ShellTest;
using Strings = std::vector<std::string>;

class OperatorSessionTest : public ShellTest {
protected:
    // A demo company, a time-system list holding its active employees by
    // name and hire date (the first under Id 101, the next 102, ...) and one
    // employee QuickBooks does not know, and a payroll of a day each.
    void SetUp() override {
        company = Path("demo.qbw");
        qbsim::CompanyFile::Create(company, "Demo Company", qbsim::Edition::US);
        {
            qbsim::CompanyFile file(company);
            qbsim::AddDemoLists(file);
            for (const auto& employee : file.Employees()) {
                if (employee.isActive && !employee.hiredDate.empty() && PlainName(employee.lastName) &&
                    PlainName(employee.firstName) && linked.size() < 3) {
                    linked.push_back(employee);
                }
            }
        }
        ASSERT_EQ(linked.size(), 3u);
        TMemTable kx("kx");
        kx.DefaultFormat = TableFormat::Csv;
        kx.FieldDefs.Add("Id", FieldType::Integer);
        kx.FieldDefs.Add("Last Name", FieldType::String, 20);
        kx.FieldDefs.Add("First Name", FieldType::String, 15);
        kx.FieldDefs.Add("Hire Date", FieldType::DateTime);
        kx.FieldDefs.Add("ListId", FieldType::String, 20);
        kx.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
        kx.IndexDefs.Add("EmpIDX2", "Id", ixUnique);
        kx.Open();
        int id = 101;
        for (const auto& employee : linked) {
            AddTimeSystemEmployee(kx, id++, employee.lastName, employee.firstName, employee.hiredDate);
        }
        AddTimeSystemEmployee(kx, 900, "Nobody", "Known", "2020-01-01");
        kx.SaveToFile(Path("kxEmp.bin"));
        WriteConfig("[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n");
    }
    // Names that travel through qbXML and the fields unchanged.
    static bool PlainName(const std::string& name) {
        if (name.empty() || name.size() > 15) return false;
        for (const char c : name) {
            if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return false;
        }
        return true;
    }
    static void AddTimeSystemEmployee(TMemTable& kx, int id, const std::string& last, const std::string& first,
                                      const std::string& hired) {
        kx.Append();
        kx.FieldByName("Id").SetAsInteger(id);
        kx.FieldByName("Last Name").SetAsString(last);
        kx.FieldByName("First Name").SetAsString(first);
        kx.FieldByName("Hire Date")
            .SetAsDateTime(EncodeDate(std::stoi(hired.substr(0, 4)), std::stoi(hired.substr(5, 2)),
                                      std::stoi(hired.substr(8, 2))));
        kx.Post();
    }
    // The payroll export, in the table format start-up reads it in once the
    // time-system list exists.
    void WritePayroll(const std::vector<test::PayRow>& rows) { test::WritePayrollExport(Path("qbData.bin"), rows); }
    // Gives the first wage item the earn code, as a grid edit does.
    void SetFirstEarnCode(TfrmQBExp& w, const std::string& code) {
        w.mtQBPay.First();
        w.mtQBPay.Edit();
        w.mtQBPay.FieldByName("EID").SetAsString(code);
        w.mtQBPay.Post();
    }
    std::vector<qbsim::TimeEntry> Entries() { return qbsim::CompanyFile(company).TimeEntries(); }

    std::string company;
    std::vector<qbsim::Employee> linked;
};

TEST_F(OperatorSessionTest, ImportLinkValidatePostAndArchive) {
    WritePayroll({{101, "REG", 480}, {102, "REG", 510}, {103, "REG", 45}, {900, "REG", 60}, {101, "BONUS", 30}});
    TfrmQBExp& w = Start();
    EXPECT_EQ(view.ActiveTab(), TTab::Payroll) << "the payroll found at start-up is shown";
    EXPECT_TRUE(view.Enabled(TControl::btnPost));
    EXPECT_EQ(view.LabelText(TLabel::lbCount2), "4 Employees");
    EXPECT_TRUE(w.fKXEmpLoaded);

    w.LoadWageTypes1Click();
    SetFirstEarnCode(w, "REG");
    w.PageControl1Change(TTab::Employees);
    w.ToolButton2Click();  // Auto Link
    w.cbRefClick(true);
    const int unlinked = w.mtQBEmp.RecordCount();
    w.cbRefClick(false);
    EXPECT_EQ(unlinked, w.mtQBEmp.RecordCount() - 3) << "the three matching employees are linked";

    view.ExpectReport();
    w.ValidatePayroll1Click();
    ASSERT_EQ(view.Reports().size(), 1u);
    EXPECT_EQ(view.Reports().back(), (Strings{"", "Employee IDs not found:", "900", "", "Invalid pay Codes:", "BONUS"}));
    for (w.mtPay.First(); !w.mtPay.Eof(); w.mtPay.Next()) {
        SCOPED_TRACE(w.mtPay.FieldByName("Id").AsString() + " " + w.mtPay.FieldByName("Earn").AsString());
        EXPECT_EQ(w.wwDBGrid4CalcCellColors(w.mtPay.FieldByName("Id"), false), w.mtPay.FieldByName("Id").AsInteger() == 900);
        EXPECT_EQ(w.wwDBGrid4CalcCellColors(w.mtPay.FieldByName("Earn"), false),
                  w.mtPay.FieldByName("Earn").AsString() == "BONUS");
        EXPECT_FALSE(w.wwDBGrid4CalcCellColors(w.mtPay.FieldByName("Earn"), true)) << "a selected cell keeps its colours";
    }

    view.ExpectReport();
    w.btnPostClick();  // validation fails again: nothing is posted
    EXPECT_TRUE(Entries().empty());

    view.ExpectReport();
    w.PostPayrolltoQB1Click();  // the menu command posts what it can and reports the rest
    EXPECT_EQ(Entries().size(), 3u);
    ASSERT_EQ(view.Reports().size(), 3u);
    EXPECT_EQ(view.Reports().back().size(), 2u);
    EXPECT_FALSE(view.Enabled(TControl::btnPost));
    EXPECT_TRUE(std::filesystem::exists(Path("qbData.bin"))) << "a pass with errors keeps the payroll";
    const std::string log = test::TempDir::Read(Path("KorvexQB.log"));
    EXPECT_NE(log.find("261212 093005 Records to process : 5\r\n"), std::string::npos);
    EXPECT_NE(log.find("261212 093005 Records processed : 3\r\n"), std::string::npos);
    Stop();

    // The next run restores links and earn codes from the caches; a payroll
    // of linked rows only posts cleanly and is archived under its date. It
    // corrects the time of employee 102 posted before: the operator lets the
    // entry posted before be replaced.
    WritePayroll({{102, "REG", 60}});
    TfrmQBExp& again = Start();
    EXPECT_FALSE(again.fEmpModified);
    view.ExpectBox(TMessageKind::Confirmation,
                   "1 rows differ from time entries posted earlier. Replace those entries in QuickBooks?", true);
    again.PostPayrolltoQB1Click();
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(Path("qbData.bin")));
    EXPECT_TRUE(std::filesystem::exists(Path("qbData.bin20261212")));
}

// The grids as an operator may leave them: only the QuickBooks employees
// still to be joined, both employee lists sorted by a title, and other
// current rows. Validation and posting see every link all the same, and
// leave the grids so.
TEST_F(OperatorSessionTest, ValidationAndPostingSeeEveryLinkWhateverTheGridsShowAndLeaveThemSo) {
    for (const bool tMarlo : {false, true}) {
        SCOPED_TRACE(tMarlo ? "TMarlo" : "normal");
        WriteConfig("[SPECIAL]\r\nQBEdition=0\r\n" + std::string(tMarlo ? "TMarlo=1\r\n" : "") +
                    "QBCompany=" + company + "\r\n");
        // Rows of other employees each time, so that none repeats one posted before.
        WritePayroll(tMarlo ? std::vector<test::PayRow>{{103, "REG", 60}}
                            : std::vector<test::PayRow>{{101, "REG", 30}, {102, "REG", 45}});
        TfrmQBExp& w = Start();
        w.LoadWageTypes1Click();
        SetFirstEarnCode(w, "REG");
        w.PageControl1Change(TTab::Employees);
        w.ToolButton2Click();  // Auto Link

        w.cbRefClick(true);
        w.wwDBGrid2TitleButtonClick("FirstName");
        w.wwDBGrid3TitleButtonClick("First Name");
        w.mtQBEmp.Last();
        w.mtKXEmp.Last();
        const auto grids = [this, &w] {
            return std::make_tuple(view.ShowUnlinkedOnly(), w.mtQBEmp.Filtered(), w.mtQBEmp.IndexName(),
                                   w.mtQBEmp.FieldByName("ListID").AsString(), w.mtKXEmp.IndexName(),
                                   w.mtKXEmp.FieldByName("Id").AsString());
        };
        const auto before = grids();

        w.ValidatePayroll1Click();
        EXPECT_EQ(grids(), before);
        w.btnPostClick();
        EXPECT_EQ(grids(), before);
        Stop();
    }
    // Every row of both payrolls reached QuickBooks.
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(OperatorSessionTest, TMarloLinksLiveOnTheTimeSystemSideAndComeBackAtStartUp) {
    WriteConfig("[SPECIAL]\r\nQBEdition=0\r\nTMarlo=1\r\nQBCompany=" + company + "\r\n");
    WritePayroll({{101, "REG", 480}});
    TfrmQBExp& w = Start();
    w.LoadWageTypes1Click();
    SetFirstEarnCode(w, "REG");
    w.PageControl1Change(TTab::Employees);
    w.ToolButton2Click();
    w.mtKXEmp.SetIndexName("EmpIDX2");
    w.mtKXEmp.SetKey();
    w.mtKXEmp.FieldByName("Id").SetAsInteger(101);
    ASSERT_TRUE(w.mtKXEmp.GotoKey());
    const std::string listId = w.mtKXEmp.FieldByName("ListId").AsString();
    EXPECT_FALSE(listId.empty());
    EXPECT_TRUE(w.CheckPayroll());
    Stop();

    // The time-system list is never saved; start-up links it again from the
    // QuickBooks employee cache.
    TfrmQBExp& again = Start();
    again.mtKXEmp.SetIndexName("EmpIDX2");
    again.mtKXEmp.SetKey();
    again.mtKXEmp.FieldByName("Id").SetAsInteger(101);
    ASSERT_TRUE(again.mtKXEmp.GotoKey());
    EXPECT_EQ(again.mtKXEmp.FieldByName("ListId").AsString(), listId);
    EXPECT_FALSE(again.fEmpModified) << "the relink at start-up is not a change";
    again.PostPayrolltoQB1Click();
    EXPECT_EQ(Entries().size(), 1u);
}

// Next week's export arrives under the name of the payroll posted and
// archived before, while the grid still holds that payroll: posting those
// rows again (QuickBooks has them all) must leave the new export alone, as
// its rows were never loaded.
TEST_F(OperatorSessionTest, PostingAgainLeavesANewExportUnderTheArchivedName) {
    WritePayroll({{101, "REG", 480}});
    TfrmQBExp& w = Start();
    w.LoadWageTypes1Click();
    SetFirstEarnCode(w, "REG");
    w.PageControl1Change(TTab::Employees);
    w.ToolButton2Click();  // Auto Link
    w.PostPayrolltoQB1Click();
    ASSERT_EQ(Entries().size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(Path("qbData.bin20261212")));

    WritePayroll({{102, "REG", 510}});
    const std::string nextWeek = test::TempDir::Read(Path("qbData.bin"));
    w.PostPayrolltoQB1Click();
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(test::TempDir::Read(Path("qbData.bin")), nextWeek);
    EXPECT_FALSE(std::filesystem::exists(Path("qbData.bin20261212-2")));
}

}  // namespace
}  // namespace kvr
