// The wage item import and the numbering of earn codes against the company
// simulator.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "quickbooks/exchange/session_manager_slot.h"
#include "quickbooks/exchange/wage_item_import.h"
#include "tables/schemas.h"

namespace kvr::test {
namespace {

using qbsim::FaultCall;

// The fixture routes the import's two screen callbacks into the same screen log that
// ExchangeFixture fills with progress and message boxes, so one vector records the whole order of
// pointer, page and progress events.
class WageItemImportTest : public ExchangeFixture {
protected:
    WageItemImportTest() {
        import_.showWageTypesPage = [this] { screen_.Note("page Wage Types"); };
        import_.showBusyPointer = [this](bool busy) { screen_.Note(busy ? "pointer busy" : "pointer normal"); };
    }

    // The earn code of each wage item QuickBooks lists as active, in its order.
    std::vector<std::string> EarnCodes() {
        // Only active items are listed, in the order the company file returns them. An item with
        // no row in mtQBPay_ shows as "missing", so a lost row shows up as a wrong entry rather
        // than as a shorter list.
        std::vector<std::string> codes;
        for (const qbsim::WageItem& w : qbsim::CompanyFile(company_).WageItems()) {
            if (!w.isActive) continue;
            codes.push_back(GotoListID(mtQBPay_, w.listID) ? mtQBPay_.FieldByName("EID").AsString() : "missing");
        }
        return codes;
    }

    void SetEarnCode(const std::string& wageItem, const std::string& code) {
        // The row is found by the ListID the company gave the named item, then changed in place
        // through Edit and Post, the way the import's own rows are written.
        ASSERT_TRUE(GotoListID(mtQBPay_, WageItemListID(company_, wageItem)));
        mtQBPay_.Edit();
        mtQBPay_.FieldByName("EID").SetAsString(code);
        mtQBPay_.Post();
    }

    // Adds an hourly item directly to the company file, outside any session, and returns the
    // ListID the company assigned. Tests use that ID to find the item's row after the next import.
    std::string AddWageItem(const std::string& name) {
        qbsim::WageItem item;
        item.name = name;
        item.wageType = "HourlyRegular";
        return qbsim::CompanyFile(company_).AddWageItem(item);
    }

    TMemTable mtQBPay_{"mtQBPay"};
    std::int32_t fPIDMax_ = 0;
    // Members are built in declaration order, so mtQBPay_ and fPIDMax_ already exist when import_
    // is constructed with them.
    WageItemImport import_{exchange_, mtQBPay_, fPIDMax_, {}, {}};
};

// One load over the demo company sends a single query with MaxReturned 9999 and no name range. The
// five active items get earn codes 1 to 5 in response order, and fPIDMax_ ends at 5, the last
// number given.
TEST_F(WageItemImportTest, NewItemsAreNumberedInDocumentOrder) {
    LoadWageTypes(import_);
    EXPECT_EQ(screen_.log, (std::vector<std::string>{
                               "operation:Load Wage Types", "pointer busy", "progress:Open Connection",
                               "progress:Begin Session", "progress:Get Company File Name", "progress: Processing ...",
                               "progress:End Session", "progress:Close Connection", "progress:Complete ! !",
                               "pointer normal", "progress:Complete", "page Wage Types"}));
    EXPECT_EQ(memResults_.ToVector(), (std::vector<std::string>{"<?xml version=\"1.0\" ?>", std::string(kUSDoctype), "<QBXML>",
                                                     "  <QBXMLMsgsRq onError=\"stopOnError\">",
                                                     "    <PayrollItemWageQueryRq requestID=\"1\">",
                                                     "      <MaxReturned>", "        9999", "      </MaxReturned>",
                                                     "    </PayrollItemWageQueryRq>", "  </QBXMLMsgsRq>", "</QBXML>"}));
    EXPECT_EQ(EarnCodes(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(fPIDMax_, 5);
    EXPECT_EQ(mtQBPay_.RecordCount(), 5);
    ASSERT_TRUE(GotoListID(mtQBPay_, WageItemListID(company_, "Regular Pay")));
    EXPECT_EQ(mtQBPay_.FieldByName("WageType").AsString(), "HourlyRegular");
    EXPECT_EQ(mtQBPay_.FieldByName("IsActive").AsString(), "True");
}

// After the edits the earn codes are 1, 2, "" (Salary), 4 and "REG" (Vacation Hourly). The largest
// whole code is therefore 4, so the next new item, Weekend Pay, gets 5. Rows already present keep
// their codes, blank and non-numeric ones included.
TEST_F(WageItemImportTest, NumberingContinuesFromTheLargestWholeEarnCode) {
    LoadQBPayTypes(import_);
    // Overtime Rate 1, Regular Pay 2, Salary 3, Sick Hourly 4, Vacation Hourly 5.
    SetEarnCode("Vacation Hourly", "REG");
    SetEarnCode("Salary", "");
    mtQBPay_.Last();
    UpdatePIDMax(mtQBPay_, fPIDMax_);
    EXPECT_EQ(fPIDMax_, 4);
    // The scan moves the cursor from where Last left it, and this check pins where it ends.
    EXPECT_EQ(mtQBPay_.RecNo(), 0);

    const std::string weekend = AddWageItem("Weekend Pay");
    LoadQBPayTypes(import_);
    EXPECT_EQ(EarnCodes(), (std::vector<std::string>{"1", "2", "", "4", "REG", "5"}));

    // Over an unchanged company nothing changes.
    LoadQBPayTypes(import_);
    // The second load finds every ListID already in the table. No row is added and no number is
    // used, so there are still six rows and fPIDMax_ stays 5.
    EXPECT_EQ(EarnCodes(), (std::vector<std::string>{"1", "2", "", "4", "REG", "5"}));
    EXPECT_EQ(mtQBPay_.RecordCount(), 6);
    EXPECT_EQ(fPIDMax_, 5);
}

// Only codes made entirely of digits count. "-4", " 5", "5 ", "1.5", "x1" and the blank code are
// ignored. Leading zeros are read as the number, so "0012" gives 12. With no counting row the
// result is 0, not the 99 left from before.
TEST_F(WageItemImportTest, UpdatePIDMaxCountsOnlyWholeNumbers) {
    const struct {
        std::vector<const char*> codes;
        std::int32_t max;
    } cases[] = {
        {{}, 0},           {{"7"}, 7},          {{"12", "3"}, 12},  {{"REG", "2"}, 2}, {{"", "x1", "OT"}, 0},
        {{"-4"}, 0},       {{"0012", "9"}, 12}, {{" 5", "5 "}, 0},  {{"1.5"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.codes));
        // The table is recreated empty for each case, so codes from the previous case cannot raise
        // the maximum.
        CreateQBWageTable(mtQBPay_);
        int n = 0;
        for (const char* code : c.codes) {
            mtQBPay_.Append();
            mtQBPay_.FieldByName("ListID").SetAsString("id" + std::to_string(++n));
            mtQBPay_.FieldByName("EID").SetAsString(code);
            mtQBPay_.Post();
        }
        // Setting 99 first shows that UpdatePIDMax replaces the value rather than keeping a larger
        // old one.
        fPIDMax_ = 99;
        UpdatePIDMax(mtQBPay_, fPIDMax_);
        EXPECT_EQ(fPIDMax_, c.max);
    }
    // Once the table is closed there are no rows to scan, and the result is still reset to 0.
    mtQBPay_.Close();
    fPIDMax_ = 99;
    UpdatePIDMax(mtQBPay_, fPIDMax_);
    EXPECT_EQ(fPIDMax_, 0);
}

// Starting at 9999, the five items are given 10000 through 10004. The EID field keeps only four
// characters, so each is stored as "1000", while fPIDMax_ still follows the full numbers and
// NextPID continues from 10004 to 10005.
TEST_F(WageItemImportTest, NumberBeyondFourDigitsIsCutByTheField) {
    fPIDMax_ = 9999;
    LoadQBPayTypes(import_);
    EXPECT_EQ(EarnCodes(), (std::vector<std::string>{"1000", "1000", "1000", "1000", "1000"}));
    EXPECT_EQ(fPIDMax_, 10004);
    EXPECT_EQ(NextPID(fPIDMax_), 10005);
}

// The response carries the names escaped, and the rows hold them decoded. The 38-character name is
// cut to its first 35 characters, "Hourly pay for the night shift work".
TEST_F(WageItemImportTest, NamesAreStoredDecodedAndCutToTheField) {
    const std::string apostrophe = AddWageItem("Tom's & Co <\"A\">");
    const std::string longName = AddWageItem("Hourly pay for the night shift workers");  // 38 characters
    LoadQBPayTypes(import_);
    ASSERT_TRUE(GotoListID(mtQBPay_, apostrophe));
    EXPECT_EQ(mtQBPay_.FieldByName("Name").AsString(), "Tom's & Co <\"A\">");
    ASSERT_TRUE(GotoListID(mtQBPay_, longName));
    EXPECT_EQ(mtQBPay_.FieldByName("Name").AsString(), "Hourly pay for the night shift work");
}

TEST_F(WageItemImportTest, ItemsBeyondOnePageAreFetchedFromTheLastNameReceived) {
    // The demo's five active items and 10,000 more, the last of the first
    // page named with an ampersand.
    {
        qbsim::CompanyFile company(company_);
        // One transaction wraps the 10,000 adds to the company file.
        company.BeginTransaction();
        for (int i = 1; i <= 10000; ++i) {
            qbsim::WageItem item;
            // to_string(100000 + i).substr(1) pads to five digits, for example i = 42 gives
            // "00042", so name order matches number order. The item for i = 9999 becomes "Bonus
            // 09999 & Co".
            item.name = "Bonus " + std::to_string(100000 + i).substr(1) + (i == 9999 ? " & Co" : "");
            item.wageType = "Bonus";
            company.AddWageItem(item);
        }
        company.Commit();
    }
    // "Bonus" sorts before all five demo names, so the first page of 9999 ends at "Bonus 09999 &
    // Co". The second page starts at that same name and holds it again with the five demo items
    // and "Bonus 10000". The repeat adds no row, since the count stays 10005.
    LoadQBPayTypes(import_);

    EXPECT_EQ(mtQBPay_.RecordCount(), 10005);
    ASSERT_EQ(manager_.requests.size(), 2u);
    EXPECT_EQ(manager_.requests[0].find("NameRangeFilter"), std::string::npos);
    std::string next = manager_.requests[1];
    // Spaces and line breaks are removed before the search, so the sent FromName "Bonus 09999
    // &amp; Co" is matched as "Bonus09999&amp;Co", escaped again for the request.
    std::erase_if(next, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
    EXPECT_NE(next.find("<MaxReturned>9999</MaxReturned><NameRangeFilter><FromName>Bonus09999&amp;Co</FromName>"
                        "</NameRangeFilter></PayrollItemWageQueryRq>"),
              std::string::npos)
        << next;
    // All 10005 items were numbered once each, 1 through 10005, even though one item arrived
    // twice.
    EXPECT_EQ(fPIDMax_, 10005);
}

// Pointing the QBCompany setting at a newly created empty company makes the next import get a
// response with no items. The earlier rows, their codes and fPIDMax_ must all stay as they were.
TEST_F(WageItemImportTest, ResponseWithoutItemsLeavesTheTableAsItWas) {
    LoadQBPayTypes(import_);
    const std::vector<std::string> before = Rows(mtQBPay_, {"ListID", "Name", "EID"});
    const std::string empty = dir_.File("empty.qbw");
    qbsim::CompanyFile::Create(empty, "Empty", qbsim::Edition::US);
    ini_.WriteString("SPECIAL", "QBCompany", empty);
    LoadQBPayTypes(import_);
    EXPECT_EQ(Rows(mtQBPay_, {"ListID", "Name", "EID"}), before);
    EXPECT_EQ(fPIDMax_, 5);
}

TEST_F(WageItemImportTest, ErrorsAreShownWithTheCommandsPrefix) {
    // Making the request step fail with the parse error shows that the box text is
    // "LoadQBPayTypes:" followed by QuickBooks' message. The closing steps still run afterwards:
    // normal pointer, Complete, and the Wage Types page.
    FailCall(FaultCall::Request, kQBErrParse);
    screen_.ExpectBox("LoadQBPayTypes:QuickBooks found an error when parsing the provided XML text stream.",
                      TMessageKind::Error);
    LoadWageTypes(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    const std::vector<std::string> end(screen_.log.end() - 4, screen_.log.end());
    EXPECT_EQ(end, (std::vector<std::string>{
                       "box:LoadQBPayTypes:QuickBooks found an error when parsing the provided XML text stream.",
                       "pointer normal", "progress:Complete", "page Wage Types"}));
    EXPECT_EQ(mtQBPay_.RecordCount(), 0);

    // The exchange now gets its session manager from a slot whose factory always throws. The
    // creation failure must reach the same prefixed box, with the advice added on its own line.
    const TSessionManagerSlot missing(
        []() -> std::unique_ptr<IQBSessionManager> { throw EQBSessionError(0x80040154, "Class not registered"); });
    exchange_.sessionManager = [&]() -> IQBSessionManager& { return missing.Get(); };
    // The session manager's failure comes with its advice on a line of its own.
    screen_.ExpectBox("LoadQBPayTypes:Class not registered\n"
                      "Install QuickBooks Desktop on this computer (it brings the request processor this program "
                      "uses), or the QBFC13 redistributable of the QuickBooks SDK; keep kvrbridge.exe beside this "
                      "program for QuickBooks before 2022.",
                      TMessageKind::Error);
    LoadQBPayTypes(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
}

// With no company file set, the import shows the bare message without the command prefix and with
// no progress steps. The table is still created with its five fields and no rows.
TEST_F(WageItemImportTest, NoCompanyFileIsAMessageNotAnError) {
    ini_.WriteString("SPECIAL", "QBCompany", "");
    screen_.ExpectBox("Company File not Setup", TMessageKind::Error);
    LoadWageTypes(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(screen_.log, (std::vector<std::string>{"operation:Load Wage Types", "pointer busy",
                                                     "box:Company File not Setup", "pointer normal",
                                                     "progress:Complete", "page Wage Types"}));
    EXPECT_EQ(mtQBPay_.FieldCount(), 5);
    EXPECT_EQ(mtQBPay_.RecordCount(), 0);
}

// Once the first refused row ends the import, the rows already there stay as they were. The Browse
// state shows that the refused append was not left pending in an insert.
TEST_F(WageItemImportTest, RowTheTableRefusesEndsTheImportKeepingTheRowsBefore) {
    LoadQBPayTypes(import_);
    // Under the earn-code index the search by ListID finds nothing, and every
    // item comes as new; the unique ListID index refuses it.
    mtQBPay_.SetIndexName("QBPayIndex2");
    const std::vector<std::string> before = Rows(mtQBPay_, {"ListID", "EID"});
    screen_.ExpectBox("LoadQBPayTypes:" + std::string(kDuplicateIndexValue), TMessageKind::Error);
    LoadQBPayTypes(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(Rows(mtQBPay_, {"ListID", "EID"}), before);
    EXPECT_EQ(mtQBPay_.State(), TDataSetState::Browse);
}

}  // namespace
}  // namespace kvr::test
