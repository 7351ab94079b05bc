// How the payroll table is shown: the hidden columns, the clock text of
// "Time" both ways, and the views told to read the table again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payroll/payroll_grid.h"
#include "support/util_time.h"
#include "tables/schemas.h"

namespace kvr {
namespace {

class PayrollGridTest : public ::testing::Test {
protected:
    // Every test starts from a single row: employee 101, code REG, and 480 minutes in "Time".
    void SetUp() override {
        CreatePayrollTable(pay, 0);
        pay.Append();
        pay.FieldByName("Id").SetAsInteger(101);
        pay.FieldByName("Earn").SetAsString("REG");
        pay.FieldByName("Time").SetAsInteger(480);
        pay.Post();
    }
    // Names of the visible fields, in field order.
    std::vector<std::string> VisibleFields() const {
        std::vector<std::string> names;
        for (int i = 0; i < pay.FieldCount(); ++i) {
            if (pay.Fields(i).Visible) names.push_back(pay.Fields(i).FieldName());
        }
        return names;
    }
    TMemTable pay{"mtPay"};
    TU_Time time;
};

TEST_F(PayrollGridTest, ShowsOnlyWhatTheTransferNeedsAndTellsTheViewsOnce) {
    std::vector<TableChange::Kind> heard;
    pay.AddChangeListener([&](const TableChange& change) { heard.push_back(change.kind); });
    PreparePayrollGrid(pay, time);
    EXPECT_EQ(VisibleFields(), (std::vector<std::string>{"Id", "Earn", "Date", "Time"}));
    // Preparing the grid sends exactly one change, a Reset, to listeners, whatever number of
    // fields it hides.
    EXPECT_EQ(heard, std::vector<TableChange::Kind>{TableChange::Kind::Reset});
}

// 480 minutes are shown as "  8:00". The typed text " 7 : 30 " is accepted despite its spaces and
// stored as 7*60 + 30 = 450.
TEST_F(PayrollGridTest, TimeReadsAndIsTypedAsClockText) {
    PreparePayrollGrid(pay, time);
    TField& minutes = pay.FieldByName("Time");
    EXPECT_EQ(minutes.Tag, 6);
    EXPECT_EQ(minutes.DisplayText(), "  8:00");
    pay.Edit();
    minutes.SetDisplayText(" 7 : 30 ");
    pay.Post();
    EXPECT_EQ(minutes.AsInteger(), 450);

    pay.Edit();
    // Text that does not parse throws, and the field keeps 450; Cancel then ends the edit.
    EXPECT_THROW(minutes.SetDisplayText("7:3x"), std::exception);
    EXPECT_EQ(minutes.AsInteger(), 450) << "bad text leaves the value";
    pay.Cancel();
}

// Only "Id" and "Earn" exist here, so PreparePayrollGrid has no field to hide and no "Time" to
// format, and it leaves both fields visible without failing.
TEST_F(PayrollGridTest, ATableWithoutTheHiddenFieldsOrTimeIsLeftAsItIs) {
    pay.Close();
    pay.FieldDefs.Clear();
    pay.IndexDefs.Clear();
    pay.FieldDefs.Add("Id", FieldType::Integer);
    pay.FieldDefs.Add("Earn", FieldType::String, 4);
    pay.Open();
    PreparePayrollGrid(pay, time);
    EXPECT_EQ(VisibleFields(), (std::vector<std::string>{"Id", "Earn"}));
}

}  // namespace
}  // namespace kvr
