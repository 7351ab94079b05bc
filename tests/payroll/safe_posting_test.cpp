// Safe posting against the company simulator: no payroll row reaches
// QuickBooks twice, however the pass before ended; a corrected export
// replaces what was posted only when the operator says so; an undo takes the
// last batch back; and the check with QuickBooks writes nothing anywhere.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/duplicate_check.h"
#include "payroll/payroll_qb_check.h"
#include "payroll/posting.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/undo_posting.h"
#include "posting_fixture.h"
#include "support/file_io.h"

namespace kvr::test {
namespace {

const TDateTime kMarch7 = EncodeDate(2018, 3, 7);
const TDateTime kMarch8 = EncodeDate(2018, 3, 8);

// An entry as the test compares it: employee, wage item, date and seconds.
using EntryKey = std::tuple<std::string, std::string, std::string, std::int64_t>;

class SafePostingTest : public PostingFixture {
protected:
    // What QuickBooks holds, each entry by its values; a multiset.
    std::multiset<EntryKey> StoredKeys() {
        std::multiset<EntryKey> keys;
        for (const qbsim::TimeEntry& e : Stored())
            keys.emplace(e.entityListID, e.payrollItemListID, e.txnDate, e.durationSeconds);
        return keys;
    }

    EntryKey Key(const std::string& employee, const std::string& wageItem, const std::string& date, int minutes) {
        return {EmployeeListID(company_, employee), WageItemListID(company_, wageItem), date, minutes * 60};
    }

    // The TimeTrackingAdd and TxnDel requests sent since the last call.
    int Sent(const std::string& request) {
        const auto count = std::count_if(manager_.requests.begin(), manager_.requests.end(),
                                         [&](const std::string& text) { return text.find("<" + request) != std::string::npos; });
        return static_cast<int>(count);
    }

    std::string AddHandEntry(const std::string& employee, const std::string& wageItem, const std::string& date,
                             int minutes) {
        qbsim::TimeEntry entry;
        entry.txnDate = date;
        entry.entityListID = EmployeeListID(company_, employee);
        entry.payrollItemListID = WageItemListID(company_, wageItem);
        entry.durationSeconds = minutes * 60;
        entry.billableStatus = "NotBillable";
        return qbsim::CompanyFile(company_).AddTimeEntry(entry).txnID;
    }

    void NewPayroll(const std::vector<PayRow>& rows, const std::string& file = "qbData.bin") {
        CreatePayrollTable(mtPay_, 0);
        AddPayRows(rows);
        fnPayroll_ = dir_.File(file);
        mtPay_.SaveToFile(fnPayroll_);
    }

    void Post() {
        manager_.requests.clear();
        reports_.clear();
        PostPayrolltoQB(Posting());
    }

    PostingUndo Undo() {
        return PostingUndo{exchange_, journalFile_, mtKXEmp_, FixedClock,
                           [this](const std::vector<std::string>& lines) { ShowReport(lines); }};
    }

    PostingJournal Journal() const { return ReadPostingJournal(journalFile_); }

    // An undo of a batch of one entry that the operator confirms, after which
    // nothing of the batch is left and the payroll file is back.
    void UndoTheOneEntryPuttingThePayrollBack() {
        screen_.ExpectBox("Delete the 1 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                          TMessageKind::Confirmation, true);
        screen_.ExpectBox("Deleted 1 time entries from QuickBooks.\nThe payroll file \"" + fnPayroll_ +
                              "\" is back in its place.",
                          TMessageKind::Information);
        UndoLastPosting(Undo());
        EXPECT_TRUE(screen_.AllBoxesShown());
    }
};

TEST_F(SafePostingTest, PassWithErrorsMendedAndRunAgainAddsOnlyTheMissingRows) {
    NewPayroll({{101, "REG", kMarch5, 510}, {104, "REG", kMarch5, 480}, {102, "OT", kMarch6, 480}});
    // QuickBooks refuses Michael Davis's entry (a record in use), and Linda Brown is not linked yet.
    sim_.SetFaultPlan({{}, {{2, 3170, ""}}});
    Post();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].size(), 2u);
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510)}));

    // The operator links Linda Brown; QuickBooks is free again.
    ASSERT_TRUE(GotoListID(mtQBEmp_, EmployeeListID(company_, "Linda M Brown")));
    mtQBEmp_.Edit();
    mtQBEmp_.FieldByName("ID").SetAsInteger(104);
    mtQBEmp_.Post();
    sim_.SetFaultPlan({});
    std::filesystem::remove(log_.LogFileName());
    Post();

    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Sent("TimeTrackingQueryRq"), 1);
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 2);
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510),
                                                     Key("Linda M Brown", "Regular Pay", "2018-03-05", 480),
                                                     Key("Michael Davis", "Overtime Rate", "2018-03-06", 480)}));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Records to process : 3", "Records processed : 3",
                                                       "Records already in QuickBooks : 1"}));
    // Every row is in QuickBooks: the pass was clean.
    EXPECT_FALSE(FileExists(fnPayroll_));
    EXPECT_TRUE(FileExists(fnPayroll_ + "20261212"));
}

TEST_F(SafePostingTest, EqualRowsEachNeedAnEntryOfTheirOwn) {
    // Two equal rows, one equal entry entered by hand: one row is there, the other is sent.
    AddHandEntry("Robert Williams", "Regular Pay", "2018-03-05", 60);
    NewPayroll({{101, "REG", kMarch5, 60}, {101, "REG", kMarch5, 60}});
    Post();
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 1);
    EXPECT_EQ(StoredKeys().count(Key("Robert Williams", "Regular Pay", "2018-03-05", 60)), 2u);
}

TEST_F(SafePostingTest, WithoutKnowingWhatQuickBooksHoldsNothingIsSent) {
    AddCleanPayroll();
    manager_.intercept = [](const std::string& request) -> std::optional<std::string> {
        if (request.find("<TimeTrackingQueryRq") == std::string::npos) return std::nullopt;
        return std::string("<QBXML><QBXMLMsgsRs><TimeTrackingQueryRs requestID=\"1\" statusCode=\"3020\" "
                           "statusSeverity=\"Error\" statusMessage=\"There was an error when converting the date "
                           "value &quot;2018-02-30&quot; in the field &quot;FromTxnDate&quot;.\"/></QBXMLMsgsRs></QBXML>");
    };
    Post();
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {"The time entries already in QuickBooks could not be read: There was an error when "
                             "converting the date value \"2018-02-30\" in the field \"FromTxnDate\".",
                             "Rows not sent: 3", "Post again to send them; rows already in QuickBooks are not sent twice."}}));
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(SafePostingTest, LostAnswerFollowedByASecondPassAddsNothingTwice) {
    AddCleanPayroll();
    mtPay_.SaveToFile(fnPayroll_);
    // Request 3 posts the second row: QuickBooks stores it, and its answer is lost.
    sim_.SetFaultPlan({{{FaultCall::Request, 3, FaultPhase::After, kQBErrUnexpected, "The answer was lost."}}, {}});
    Post();
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {"The answer was lost.", "Rows not sent: 1",
                             "Post again to send them; rows already in QuickBooks are not sent twice."}}));
    EXPECT_EQ(Stored().size(), 2u);

    sim_.SetFaultPlan({});
    Post();
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 1);
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510),
                                                     Key("Michael Davis", "Overtime Rate", "2018-03-06", 480),
                                                     Key("Robert Williams", "Sick Hourly", "2018-03-07", 45)}));
    // The query told the journal which entry the lost answer would have named.
    const PostingHistory history = ReadPostingHistory(journalFile_);
    EXPECT_EQ(history.created.size(), 3u);
    for (const qbsim::TimeEntry& entry : Stored()) EXPECT_TRUE(history.created.contains(entry.txnID)) << entry.txnID;
    EXPECT_TRUE(history.unresolved.empty());
}

// A pass that ends early says how many rows it never sent, and a row whose
// answer was lost counts as sent only when QuickBooks is found to hold it.
// Equal rows, so that the look after the lost answer must tell the entry it
// made from those of the rows before it.
TEST_F(SafePostingTest, PassEndedByAnErrorCountsTheRowsItNeverSent) {
    struct Case {
        const char* name;
        FaultPhase phase;  // After: QuickBooks stored the row, Before: it did not
        int stored;
    };
    // Request 5 is the fourth row's: the query is the first.
    for (const Case& c : {Case{"stored, answer lost", FaultPhase::After, 4}, Case{"not stored", FaultPhase::Before, 3}}) {
        SCOPED_TRACE(c.name);
        ForgetEveryPass();
        std::filesystem::remove(log_.LogFileName());
        NewPayroll(std::vector<PayRow>(10, PayRow{101, "REG", kMarch5, 60}));
        sim_.SetFaultPlan({{{FaultCall::Request, 5, c.phase, kQBErrUnexpected, "The answer was lost."}}, {}});
        Post();
        const int notSent = 10 - c.stored;
        EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                                {"The answer was lost.", "Rows not sent: " + std::to_string(notSent),
                                 "Post again to send them; rows already in QuickBooks are not sent twice."}}));
        EXPECT_EQ(Stored().size(), static_cast<std::size_t>(c.stored));
        const std::vector<std::string> log = LogMessages();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1], "Records processed : " + std::to_string(c.stored));
        const PostingJournal journal = Journal();
        ASSERT_EQ(journal.ends.size(), 1u);
        EXPECT_EQ(journal.ends[0].accepted, c.stored);
        EXPECT_EQ(journal.ends[0].notSent, notSent);
        EXPECT_EQ(journal.ends[0].error, "The answer was lost.");
        // The journal knows each entry stored, and nothing is left without an answer.
        const PostingHistory history = ReadPostingHistory(journalFile_);
        EXPECT_EQ(history.created.size(), static_cast<std::size_t>(c.stored));
        EXPECT_TRUE(history.unresolved.empty() == (c.phase == FaultPhase::After));
        EXPECT_TRUE(FileExists(fnPayroll_));

        // As the advice says: the next pass sends the rest, nothing twice.
        sim_.SetFaultPlan({});
        Post();
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Sent("TimeTrackingAddRq"), notSent);
        EXPECT_EQ(Stored().size(), 10u);
    }
}

// A pass that never reached its rows sent none of them.
TEST_F(SafePostingTest, PassEndedBeforeItsRowsCountsThemAllAsNotSent) {
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}});
    sim_.SetFaultPlan({{{FaultCall::BeginSession, 0, FaultPhase::Before, kQBErrUnexpected, "QuickBooks is closing."}}, {}});
    Post();
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {"QuickBooks is closing.", "Rows not sent: 2",
                             "Post again to send them; rows already in QuickBooks are not sent twice."}}));
    const PostingJournal journal = Journal();
    ASSERT_EQ(journal.ends.size(), 1u);
    EXPECT_EQ(journal.ends[0].notSent, 2);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Records to process : 2", "Records processed : 0",
                                                       "QuickBooks is closing.", "Rows not sent: 2",
                                                       "Post again to send them; rows already in QuickBooks are "
                                                       "not sent twice."}));
}

TEST_F(SafePostingTest, CorrectedExportAsksReplacesOnYesAndReportsOnNo) {
    AddCleanPayroll();
    Post();
    ASSERT_TRUE(reports_.empty());
    // Someone entered an hour for Michael Davis on the 8th by hand.
    AddHandEntry("Michael Davis", "Regular Pay", "2018-03-08", 60);

    // The corrected export: Michael Davis worked 7:30 on the 6th, not 8:00,
    // and an hour and a half on the 8th.
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 450}, {101, "SICK", kMarch7, 45},
                {102, "REG", kMarch8, 90}});
    const std::string question = DiffersQuestion(1);
    EXPECT_EQ(question, "1 rows differ from time entries posted earlier. Replace those entries in QuickBooks?");

    screen_.ExpectBox(question, TMessageKind::Confirmation, false);
    Post();
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {NamedLine("Posted Earlier, Differs ", "Davis", "Michael", " Earn OT Date 2018-03-06")}}));
    // The entry entered by hand is none of the program's business: the row went in beside it.
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 1);
    EXPECT_EQ(Sent("TxnDelRq"), 0);
    EXPECT_EQ(StoredKeys().count(Key("Michael Davis", "Overtime Rate", "2018-03-06", 480)), 1u);
    EXPECT_EQ(StoredKeys().count(Key("Michael Davis", "Regular Pay", "2018-03-08", 90)), 1u);
    EXPECT_TRUE(FileExists(fnPayroll_));

    screen_.ExpectBox(question, TMessageKind::Confirmation, true);
    Post();
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Sent("TxnDelRq"), 1);
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 1);
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510),
                                                     Key("Michael Davis", "Overtime Rate", "2018-03-06", 450),
                                                     Key("Robert Williams", "Sick Hourly", "2018-03-07", 45),
                                                     Key("Michael Davis", "Regular Pay", "2018-03-08", 60),
                                                     Key("Michael Davis", "Regular Pay", "2018-03-08", 90)}));
    EXPECT_FALSE(FileExists(fnPayroll_));
    const PostingJournal journal = Journal();
    EXPECT_EQ(std::count_if(journal.rows.begin(), journal.rows.end(),
                            [](const JournalRow& row) { return row.state == JournalRowState::Deleted; }),
              1);
}

TEST_F(SafePostingTest, UndoDeletesExactlyTheLastBatchAndPutsItsPayrollBack) {
    NewPayroll({{101, "REG", kMarch5, 510}});
    Post();
    NewPayroll({{102, "OT", kMarch6, 480}, {101, "SICK", kMarch7, 45}}, "week2.bin");
    Post();
    const std::string entered = AddHandEntry("Michael Davis", "Regular Pay", "2018-03-08", 60);
    ASSERT_TRUE(reports_.empty());
    ASSERT_FALSE(FileExists(fnPayroll_));
    // One entry of the batch was deleted in QuickBooks by hand already.
    for (const qbsim::TimeEntry& e : Stored())
        if (e.txnDate == "2018-03-07") qbsim::CompanyFile(company_).DeleteTimeEntry(e.txnID);

    screen_.ExpectBox("Delete the 2 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                      TMessageKind::Confirmation, true);
    manager_.requests.clear();
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(Sent("TxnDelRq"), 2);
    ASSERT_EQ(reports_.size(), 1u);
    const std::vector<std::string> expected{
        NamedLine("Already Deleted in QB   ", "Williams", "Robert", " Earn SICK Date 2018-03-07") + ": Object \"" +
            Journal().rows.back().txnID + "\" specified in the request cannot be found.",
        "The payroll file \"" + fnPayroll_ + "\" is back in its place."};
    EXPECT_EQ(reports_[0], expected);
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510),
                                                     Key("Michael Davis", "Regular Pay", "2018-03-08", 60)}));
    EXPECT_TRUE(FileExists(fnPayroll_));
    EXPECT_FALSE(FileExists(fnPayroll_ + "20261212"));

    // The next undo offers the batch before; No leaves everything as it is.
    screen_.ExpectBox("Delete the 1 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                      TMessageKind::Confirmation, false);
    manager_.requests.clear();
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_TRUE(manager_.requests.empty());
    const std::vector<qbsim::TimeEntry> stored = Stored();
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const auto& e) { return e.txnID == entered; }));

    // Another company file has nothing to undo.
    ini_.WriteString("SPECIAL", "QBCompany", dir_.File("other.qbw"));
    screen_.ExpectBox("Nothing to undo", TMessageKind::Information);
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
}

// Undoing a pass that replaced an entry puts the entry back as it was, so
// that QuickBooks holds what it held before the pass; a later undo then
// takes the earlier pass back whole, the entry put back included.
TEST_F(SafePostingTest, UndoOfAReplacingPassPutsBackWhatItReplaced) {
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}, {101, "SICK", kMarch7, 45}});
    Post();
    const std::multiset<EntryKey> first = StoredKeys();
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 450}, {101, "SICK", kMarch7, 45}});
    screen_.ExpectBox(DiffersQuestion(1), TMessageKind::Confirmation, true);
    Post();
    ASSERT_TRUE(reports_.empty());
    ASSERT_EQ(StoredKeys().count(Key("Michael Davis", "Overtime Rate", "2018-03-06", 450)), 1u);

    screen_.ExpectBox("Delete the 1 time entries posted on 2026-12-12 09:30 from QuickBooks and put back the 1 "
                      "entries they replaced?",
                      TMessageKind::Confirmation, true);
    screen_.ExpectBox("Deleted 1 time entries from QuickBooks.\nPut back 1 time entries that the posting had "
                      "replaced.\nThe payroll file \"" + fnPayroll_ + "\" is back in its place.",
                      TMessageKind::Information);
    manager_.requests.clear();
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(Sent("TxnDelRq"), 1);
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 1);
    EXPECT_EQ(StoredKeys(), first);
    // Journaled as an addition of the row that first posted it.
    const PostingJournal journal = Journal();
    ASSERT_GE(journal.rows.size(), 2u);
    const JournalRow& sending = journal.rows[journal.rows.size() - 2];
    const JournalRow& accepted = journal.rows.back();
    EXPECT_EQ(sending.state, JournalRowState::Sending);
    EXPECT_EQ(accepted.state, JournalRowState::Accepted);
    for (const JournalRow* record : {&sending, &accepted}) {
        EXPECT_EQ(record->pass, 1);
        EXPECT_EQ(record->row, 2);
        EXPECT_EQ(record->date, "2018-03-06");
        EXPECT_EQ(record->minutes, 480);
    }
    ASSERT_EQ(journal.ends.size(), 3u);
    EXPECT_EQ(journal.ends.back().accepted, 1);
    EXPECT_EQ(journal.ends.back().alreadyThere, 1);
    EXPECT_EQ(journal.ends.back().notSent, 0);

    screen_.ExpectBox("Delete the 3 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                      TMessageKind::Confirmation, true);
    screen_.ExpectBox("Deleted 3 time entries from QuickBooks.", TMessageKind::Information);
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_TRUE(Stored().empty());
}

// An undo ended between its deletions and its additions leaves its pass the
// last one: the next undo puts back what is missing, nothing twice, also
// when QuickBooks stored the addition whose answer was lost.
TEST_F(SafePostingTest, UndoEndedBeforeItPutBackFinishesItNextTime) {
    const struct {
        const char* name;
        FaultPhase phase;
        int storedBetween, sentAgain;
    } cases[] = {{"not stored", FaultPhase::Before, 1, 1}, {"stored, answer lost", FaultPhase::After, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEveryPass();
        NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}});
        Post();
        const std::multiset<EntryKey> first = StoredKeys();
        NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 450}});
        screen_.ExpectBox(DiffersQuestion(1), TMessageKind::Confirmation, true);
        Post();
        // The undo's second request is the addition.
        sim_.SetFaultPlan({{{FaultCall::Request, 2, c.phase, kQBErrModalDialog, ""}}, {}});
        screen_.ExpectBox("Delete the 1 time entries posted on 2026-12-12 09:30 from QuickBooks and put back the 1 "
                          "entries they replaced?",
                          TMessageKind::Confirmation, true);
        UndoLastPosting(Undo());
        EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                                {std::string(QBErrorText(kQBErrModalDialog)),
                                 "Close the dialog box that is open in QuickBooks, then try again."}}));
        EXPECT_EQ(Stored().size(), static_cast<std::size_t>(c.storedBetween));

        sim_.SetFaultPlan({});
        reports_.clear();
        manager_.requests.clear();
        screen_.ExpectBox("Delete the 0 time entries posted on 2026-12-12 09:30 from QuickBooks and put back the 1 "
                          "entries they replaced?",
                          TMessageKind::Confirmation, true);
        screen_.ExpectBox("Deleted 0 time entries from QuickBooks.\nPut back 1 time entries that the posting had "
                          "replaced.\nThe payroll file \"" + fnPayroll_ + "\" is back in its place.",
                          TMessageKind::Information);
        UndoLastPosting(Undo());
        EXPECT_TRUE(screen_.AllBoxesShown());
        EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(Sent("TimeTrackingAddRq"), c.sentAgain);
        EXPECT_EQ(StoredKeys(), first);
    }
}

// An entry QuickBooks will not take back is named, and not offered again.
TEST_F(SafePostingTest, EntryQuickBooksRefusesToTakeBackIsReported) {
    NewPayroll({{102, "OT", kMarch6, 480}});
    Post();
    NewPayroll({{102, "OT", kMarch6, 450}});
    screen_.ExpectBox(DiffersQuestion(1), TMessageKind::Confirmation, true);
    Post();
    sim_.SetFaultPlan({{}, {{1, 3180, "The employee is inactive."}}});
    screen_.ExpectBox("Delete the 1 time entries posted on 2026-12-12 09:30 from QuickBooks and put back the 1 "
                      "entries they replaced?",
                      TMessageKind::Confirmation, true);
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {NamedLine("Not Put Back in QB      ", "Davis", "Michael", " Earn OT Date 2018-03-06") +
                                 ": The employee is inactive.",
                             "The payroll file \"" + fnPayroll_ + "\" is back in its place."}}));
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Journal().ends.back().notSent, 1);
    screen_.ExpectBox("Nothing to undo", TMessageKind::Information);
    UndoLastPosting(Undo());
    EXPECT_TRUE(screen_.AllBoxesShown());
}

TEST_F(SafePostingTest, UndoReportsWhatQuickBooksKeepsAndTakesItBackNextTime) {
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}});
    Post();
    ASSERT_FALSE(FileExists(fnPayroll_));
    // QuickBooks refuses the first deletion without carrying it out, as it
    // does for a record someone has open.
    const std::string locked = "The record is in use by another user.";
    bool refused = false;
    manager_.intercept = [&](const std::string& request) -> std::optional<std::string> {
        if (request.find("<TxnDelRq") == std::string::npos || std::exchange(refused, true)) return std::nullopt;
        return "<QBXML><QBXMLMsgsRs><TxnDelRs requestID=\"1\" statusCode=\"3175\" statusSeverity=\"Error\" "
               "statusMessage=\"" + locked + "\"/></QBXMLMsgsRs></QBXML>";
    };
    screen_.ExpectBox("Delete the 2 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                      TMessageKind::Confirmation, true);
    UndoLastPosting(Undo());
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {NamedLine("Not Deleted from QB     ", "Williams", "Robert", " Earn REG Date 2018-03-05") +
                             ": " + locked}}));
    EXPECT_EQ(StoredKeys(), (std::multiset<EntryKey>{Key("Robert Williams", "Regular Pay", "2018-03-05", 510)}));
    // Something of the batch is still in QuickBooks: the payroll stays archived.
    EXPECT_FALSE(FileExists(fnPayroll_));

    manager_.intercept = nullptr;
    reports_.clear();
    UndoTheOneEntryPuttingThePayrollBack();
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(FileExists(fnPayroll_));
}

// The export's name posted again on the same day (the next export came
// under the same name): each pass keeps its own archive, under the first
// free name, and undo puts back the one its pass made.
TEST_F(SafePostingTest, PostingsOnOneDayKeepEachTheirOwnArchive) {
    const std::string dated = fnPayroll_ + "20261212";
    NewPayroll({{101, "REG", kMarch5, 510}});
    Post();
    const std::string firstArchive = TempDir::Read(dated);
    ASSERT_FALSE(firstArchive.empty());
    NewPayroll({{102, "OT", kMarch6, 480}});
    Post();
    // Something else took "-3" meanwhile.
    std::filesystem::create_directory(dated + "-3");
    NewPayroll({{101, "SICK", kMarch7, 45}});
    Post();
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(TempDir::Read(dated), firstArchive);
    EXPECT_TRUE(FileExists(dated + "-2"));
    EXPECT_TRUE(FileExists(dated + "-4"));
    EXPECT_FALSE(FileExists(fnPayroll_));

    UndoTheOneEntryPuttingThePayrollBack();
    EXPECT_FALSE(FileExists(dated + "-4"));
    EXPECT_TRUE(FileExists(dated + "-2"));
    EXPECT_EQ(TempDir::Read(dated), firstArchive);
    TMemTable back("back");
    back.DefaultFormat = TableFormat::Binary;
    back.LoadFromFile(fnPayroll_);
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("Earn").AsString(), "SICK");
}

TEST_F(SafePostingTest, UndoEndedByASessionErrorReportsItWithItsAdvice) {
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}});
    Post();
    sim_.SetFaultPlan({{{FaultCall::Request, 2, FaultPhase::Before, kQBErrModalDialog, ""}}, {}});
    screen_.ExpectBox("Delete the 2 time entries posted on 2026-12-12 09:30 from QuickBooks?",
                      TMessageKind::Confirmation, true);
    UndoLastPosting(Undo());
    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{
                            {std::string(QBErrorText(kQBErrModalDialog)),
                             "Close the dialog box that is open in QuickBooks, then try again."}}));
    EXPECT_EQ(Stored().size(), 1u);
    const PostingJournal journal = Journal();
    ASSERT_FALSE(journal.ends.empty());
    EXPECT_EQ(journal.ends.back().accepted, 1);
    EXPECT_EQ(journal.ends.back().error, QBErrorText(kQBErrModalDialog));
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = TempDir::Read(entry.path().string());
    return files;
}

TEST_F(SafePostingTest, CheckSendsNothingWritesNothingAndReportsWhatThePassWouldDo) {
    NewPayroll({{101, "REG", kMarch5, 510}, {102, "OT", kMarch6, 480}});
    Post();
    NewPayroll({{101, "REG", kMarch5, 510},
                {102, "OT", kMarch6, 450},
                {103, "REG", kMarch5, 60},
                {104, "REG", kMarch5, 60},
                {101, "XX", kMarch5, 60},
                {102, "SICK", kMarch7, 45}});
    const std::map<std::string, std::string> before = FolderBytes(dir_.Path());
    const std::vector<qbsim::TimeEntry> storedBefore = Stored();
    manager_.requests.clear();
    screen_.log.clear();

    CheckPayrollWithQB(PayrollQBCheck{exchange_, Tables(), journalFile_,
                                      [this](const std::vector<std::string>& lines) { ShowReport(lines); }});

    EXPECT_EQ(reports_, (std::vector<std::vector<std::string>>{{
                            "Would be sent : 1",
                            "Already in QuickBooks : 1",
                            "Posted earlier, differs : 1",
                            "Employee not joined : 1",
                            "Earning code error : 1",
                            "Employee or wage item missing or inactive in QuickBooks : 1",
                            "Without a date : 0",
                            "Entries in QuickBooks more than once : 0",
                            "",
                            NamedLine("Already in QuickBooks   ", "Williams", "Robert", " Earn REG Date 2018-03-05"),
                            NamedLine("Posted Earlier, Differs ", "Davis", "Michael", " Earn OT Date 2018-03-06"),
                            // Thomas Martin has left the company: QuickBooks keeps him inactive.
                            NamedLine("Not Found/Inactive in QB", "Martin", "Thomas", " Earn REG Date 2018-03-05"),
                            NamedLine("Emp Not Joined to QB    ", "Brown", "Linda", " Earn REG Date 2018-03-05"),
                            NamedLine("Earning Code Error      ", "Williams", "Robert", " Earn XX Date 2018-03-05"),
                        }}));
    EXPECT_EQ(Sent("TimeTrackingAddRq"), 0);
    EXPECT_EQ(Sent("TxnDelRq"), 0);
    EXPECT_EQ(manager_.requests.size(), 3u);  // time entries, employees, wage items
    EXPECT_EQ(FolderBytes(dir_.Path()), before);
    const std::vector<qbsim::TimeEntry> storedAfter = Stored();
    ASSERT_EQ(storedAfter.size(), storedBefore.size());
    for (std::size_t i = 0; i < storedAfter.size(); ++i) {
        EXPECT_EQ(storedAfter[i].txnID, storedBefore[i].txnID);
        EXPECT_EQ(storedAfter[i].editSequence, storedBefore[i].editSequence);
    }
    EXPECT_EQ(screen_.log.front(), "operation:Check Payroll with QuickBooks");
    EXPECT_EQ(screen_.log.back(), "progress:Complete");
    ExpectIndexesSetBack();
}

TEST_F(SafePostingTest, MatchingTakesEachEntryOnceAndDiffersOnlyFromEntriesThisProgramCreated) {
    const auto entry = [](std::string txnID, std::string employee, std::string date, std::int64_t seconds) {
        return QBTimeEntry{std::move(txnID), TimeEntryKey{std::move(employee), "W", std::move(date), seconds}};
    };
    const std::vector<QBTimeEntry> entries{entry("T1", "E1", "2018-03-05", 3600), entry("T2", "E1", "2018-03-06", 1800),
                                           entry("T3", "E2", "2018-03-06", 1800), entry("T4", "E1", "2018-03-05", 7200)};
    const CreatedEntries created{{"T2", CreatedEntry{}}, {"T4", CreatedEntry{}}};
    const TimeEntryKey rows[] = {
        {"E1", "W", "2018-03-05", 3600},  // equal to T1
        {"E1", "W", "2018-03-05", 3600},  // T1 is taken; T4 is ours, same day, other duration
        {"E1", "W", "2018-03-06", 2400},  // T2 is ours: differs
        {"E2", "W", "2018-03-06", 2400},  // T3 was entered by hand: sent
        {"E1", "W", "2018-03-05", 7200},  // equal to T4, which the second row must not have taken
    };
    std::vector<const TimeEntryKey*> keys;
    for (const TimeEntryKey& row : rows) keys.push_back(&row);
    keys.insert(keys.begin() + 2, nullptr);  // a row that cannot be sent

    const std::vector<RowVerdict> verdicts = MatchRowsToEntries(keys, entries, created);
    const std::vector<std::pair<DuplicateVerdict, std::size_t>> expected{
        {DuplicateVerdict::AlreadyThere, 0}, {DuplicateVerdict::Send, 0},   {DuplicateVerdict::Send, 0},
        {DuplicateVerdict::Differs, 1},      {DuplicateVerdict::Send, 0},   {DuplicateVerdict::AlreadyThere, 3}};
    ASSERT_EQ(verdicts.size(), expected.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(verdicts[i].verdict, expected[i].first);
        if (verdicts[i].verdict != DuplicateVerdict::Send) {
            EXPECT_EQ(verdicts[i].entry, expected[i].second);
        }
    }
}

}  // namespace
}  // namespace kvr::test
