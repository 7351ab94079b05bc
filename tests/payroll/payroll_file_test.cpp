// "Open Payroll File" and the payroll grid's yellow cells.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/invalid_cells.h"
#include "payroll/payroll_file.h"
#include "quickbooks/exchange/exchange_fixture.h"
#include "tables/schemas.h"

namespace kvr::test {
namespace {

class OpenPayrollFileTest : public testing::Test {
protected:
    // Each hook notes its call on the screen, so the tests can check the order in which the
    // command uses them.
    PayrollFileCommand Command() {
        return PayrollFileCommand{screen_,
                                  mtPay_,
                                  &ini_,
                                  [this](const std::string& filter) {
                                      // std::exchange stores the new filter and hands back the old
                                      // one, so the command can put it back; filter_ shows which
                                      // filter is set at the end.
                                      screen_.Note("filter:" + filter);
                                      return std::exchange(filter_, filter);
                                  },
                                  [this] {
                                      screen_.Note("dialog");
                                      // A nullopt chosen_ is the dialog's cancel.
                                      return chosen_;
                                  },
                                  [this](const std::string& fileName) {
                                      screen_.Note("load:" + fileName);
                                      CreatePayrollTable(mtPay_, 0);
                                      for (const std::int32_t id : {7, 8}) {
                                          mtPay_.Append();
                                          mtPay_.FieldByName("Id").SetAsInteger(id);
                                          mtPay_.Post();
                                      }
                                      return true;
                                  },
                                  [this] { screen_.Note("payroll page"); }};
    }

    TempDir dir_;
    TIniFile ini_{dir_.File("KVRTime.cfg")};
    RecordingScreen screen_;
    TMemTable mtPay_{"mtPay"};
    std::string filter_ = "Employee File|*.bin";
    std::optional<std::string> chosen_;
};

// In the expected log, the filter is set back before the load and after the dialog, the payroll
// page is shown after loading, and the operation ends with "progress:Complete".
TEST_F(OpenPayrollFileTest, ChosenFileIsLoadedRecordedAndShownFromItsFirstRow) {
    chosen_ = dir_.File("week12.bin");
    OpenPayrollFile(Command());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Open Payroll File", "filter:Payroll File|*.bin",
                                                     "dialog", "filter:Employee File|*.bin", "load:" + *chosen_,
                                                     "payroll page", "progress:Complete"}));
    EXPECT_EQ(filter_, "Employee File|*.bin");
    EXPECT_EQ(ini_.ReadString("Quick Books", "Payroll File", ""), *chosen_);
    // After the load, the current row is Id 8, so RecNo 0 shows that the command moved back to the
    // first row.
    EXPECT_EQ(mtPay_.RecNo(), 0);
    EXPECT_EQ(screen_.pumps, 1);
}

// A file that did not load is not the file to reload at the next start:
// it would fail there again.
TEST_F(OpenPayrollFileTest, FileThatDoesNotLoadIsNotRecorded) {
    ini_.WriteString("Quick Books", "Payroll File", "before.bin");
    chosen_ = dir_.File("damaged.bin");
    PayrollFileCommand command = Command();
    // This load leaves an open table built with CreatePayrollTable(mtPay_, 1) and reports failure.
    command.loadPayroll = [this](const std::string&) {
        CreatePayrollTable(mtPay_, 1);
        return false;
    };
    OpenPayrollFile(command);
    // Even after the failed load, the table stays open and progress still ends on "Complete"; only
    // the ini keeps its earlier file name.
    EXPECT_TRUE(mtPay_.Active());
    EXPECT_EQ(ini_.ReadString("Quick Books", "Payroll File", ""), "before.bin");
    EXPECT_EQ(screen_.log.back(), "progress:Complete");
}

// chosen_ is left empty, so the dialog cancels; the log stops after the filter is put back, with
// nothing loaded and no page shown.
TEST_F(OpenPayrollFileTest, CancelEmptiesThePayrollUnderItsUniqueIndex) {
    CreatePayrollTable(mtPay_, 0);
    mtPay_.Append();
    mtPay_.FieldByName("Id").SetAsInteger(5);
    mtPay_.Post();
    ini_.WriteString("Quick Books", "Payroll File", "before.bin");
    OpenPayrollFile(Command());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Open Payroll File", "filter:Payroll File|*.bin",
                                                     "dialog", "filter:Employee File|*.bin"}));
    EXPECT_EQ(filter_, "Employee File|*.bin");
    EXPECT_TRUE(mtPay_.Active());
    // The row with Id 5 added before is gone, but the table stays open with "PyIndex1" as its
    // active index.
    EXPECT_EQ(mtPay_.RecordCount(), 0);
    EXPECT_EQ(mtPay_.IndexName(), "PyIndex1");
    EXPECT_EQ(ini_.ReadString("Quick Books", "Payroll File", ""), "before.bin");
}

class InvalidCellsTest : public testing::Test {
protected:
    InvalidCellsTest() {
        // invEmps_ lists employee number 123 and invCodes_ lists code "OT"; these are the only
        // values the cases treat as invalid.
        invEmps_.NewSortData(123, "");
        invCodes_.NewSortData(0, "OT");
        pay_.FieldDefs.Add("Id", FieldType::Integer);
        pay_.FieldDefs.Add("EARN", FieldType::String, 10);
        pay_.FieldDefs.Add("Dept", FieldType::String, 6);
        pay_.FieldDefs.Add("Comment", FieldType::String, 10);
        pay_.CreateTable();
        pay_.Open();
    }

    // An empty id leaves "Id" empty. "Earn" is written into the field defined as "EARN", so this
    // relies on field lookup ignoring letter case.
    void Row(std::optional<std::int32_t> id, const std::string& earn, const std::string& dept) {
        pay_.Append();
        if (id) pay_.FieldByName("Id").SetAsInteger(*id);
        pay_.FieldByName("Earn").SetAsString(earn);
        pay_.FieldByName("Dept").SetAsString(dept);
        pay_.Post();
    }

    TMemTable pay_{"mtPay"};
    TDataList invEmps_, invCodes_;
};

// Each case appends a new row and checks a field of it. A highlighted cell is never yellow, an
// empty number is never yellow, and "ot" is not matched to "OT".
TEST_F(InvalidCellsTest, OnlyListedNumbersAndCodesOfTheirOwnColumnsTurnYellow) {
    const struct {
        const char* name;
        std::optional<std::int32_t> id;
        const char* earn;
        const char* field;
        bool highlight;
        bool yellow;
    } cases[] = {
        {"listed employee", 123, "REG", "Id", false, true},
        {"listed employee, highlighted", 123, "REG", "Id", true, false},
        {"other employee", 124, "OT", "Id", false, false},
        {"empty employee number", std::nullopt, "OT", "Id", false, false},
        {"listed code", 124, "OT", "EARN", false, true},
        {"listed code, highlighted", 124, "OT", "EARN", true, false},
        {"code in other letter case", 123, "ot", "EARN", false, false},
        {"other column with a listed code", 123, "OT", "Dept", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The code goes into both "Earn" and "Dept", so the "Dept" case holds a listed code in a
        // column that is not checked against the code list.
        Row(c.id, c.earn, c.earn);
        EXPECT_EQ(wwDBGrid4CalcCellColors(pay_.FieldByName(c.field), c.highlight, invEmps_, invCodes_), c.yellow);
    }
}

// "ID" is rebuilt as a text field holding "12x"; the check returns false for it rather than
// throwing.
TEST_F(InvalidCellsTest, CellThatDoesNotReadAsANumberKeepsItsColours) {
    pay_.Close();
    pay_.FieldDefs.Clear();
    pay_.FieldDefs.Add("ID", FieldType::String, 10);
    pay_.CreateTable();
    pay_.Open();
    pay_.Append();
    pay_.FieldByName("ID").SetAsString("12x");
    pay_.Post();
    EXPECT_FALSE(wwDBGrid4CalcCellColors(pay_.FieldByName("ID"), false, invEmps_, invCodes_));
}

}  // namespace
}  // namespace kvr::test
