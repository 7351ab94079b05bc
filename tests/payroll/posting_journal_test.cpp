// The posting journal's file: what is written reads back, a last line cut
// short anywhere (a power cut) is skipped and never fatal, a damaged line is
// skipped wherever it is and counted, files that are no journal are
// refused, pass numbers are 64-bit, the history a pass keeps, read as a
// stream, and the locks that keep a second pass out.
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/posting_journal_format.h"
#include "payroll/posting_journal_lock.h"
#include "payroll/posting_journal_reader.h"
#include "payroll/posting_journal_writer.h"
#include "support/errors.h"
#include "test_support/temp_dir.h"

namespace kvr::test {
namespace {

// Builds one row record of the given pass and state; the Id is 100 plus the row number, so row 1
// has Id 101 and row 2 has Id 102, which the history test relies on through RowValuesText. Every
// other field is fixed, and the transaction ID is empty unless one is given.
JournalRow Row(std::int64_t pass, JournalRowState state, int row, std::string txnID = {}) {
    JournalRow record;
    record.pass = pass;
    record.state = state;
    record.row = row;
    record.id = 100 + row;
    record.earn = "REG";
    record.date = "2018-03-05";
    record.minutes = 480;
    record.employeeListID = "80000001-1193694932";
    record.wageItemListID = "80000004-1193694932";
    record.txnID = std::move(txnID);
    return record;
}

// Compares every field, including the status code and message, so a test of equality also checks
// that escaped text reads back byte for byte.
bool operator==(const JournalRow& a, const JournalRow& b) {
    return a.pass == b.pass && a.state == b.state && a.row == b.row && a.id == b.id && a.earn == b.earn &&
           a.date == b.date && a.minutes == b.minutes && a.employeeListID == b.employeeListID &&
           a.wageItemListID == b.wageItemListID && a.txnID == b.txnID && a.statusCode == b.statusCode &&
           a.message == b.message;
}

// Each test gets its own temporary folder. dir_ is declared before path_, so it is built first and
// path_ can be taken from it; swapping the two declarations would build path_ from a folder that
// does not exist yet.
class PostingJournalTest : public testing::Test {
protected:
    // One pass with a row of every state, its end and its archive.
    void WriteOnePass() {
        // The writer is given the journal as it is now read from the file; for a fresh folder that
        // is the empty journal of a missing file.
        TJournalWriter writer(path_, ReadPostingJournal(path_));
        writer.Add(JournalPass{1, JournalPassKind::Post, "2026-12-12 09:30:05", "C:\\QB\\Korvex.qbw",
                               "C:\\Korvex\\qbData.bin", 10});
        // Walks the states as integers from 0 up to Differs, so each state has one row. Row
        // numbers run from 1: the state numbered 0 is row 1, and so on.
        for (int state = 0; state <= static_cast<int>(JournalRowState::Differs); ++state) {
            rows_.push_back(Row(1, static_cast<JournalRowState>(state), state + 1, "1A-1193694932"));
        }
        // Text that needs escaping and bytes above 127 travel unchanged.
        rows_[2].statusCode = "3180";
        rows_[2].message = "Tab\there, CR\rLF\nand a backslash \\ and caf\xE9";
        // A backslash followed by 't' is the written form of an escape, so it must read back as
        // those two characters and not as a tab.
        rows_[3].earn = "\\t";
        for (const JournalRow& row : rows_) writer.Add(row);
        // The counts add up to the pass's 10 rows: 7 accepted, 1 already there and 2 not sent.
        writer.Add(JournalEnd{1, 7, 1, 2, ""});
        writer.Add(JournalArchive{1, "C:\\Korvex\\qbData.bin", "C:\\Korvex\\qbData.bin20261212"});
        writer.Commit();
    }

    std::string Text() const { return TempDir::Read(path_); }
    // The old file is removed first so that the journal then holds exactly the given bytes and
    // nothing left over from a longer earlier file.
    void Rewrite(const std::string& bytes) const {
        std::filesystem::remove(path_);
        dir_.Write(kJournalFileName, bytes);
    }

    TempDir dir_;
    std::string path_ = dir_.File(kJournalFileName);
    std::vector<JournalRow> rows_;
};

TEST_F(PostingJournalTest, EveryRecordReadsBackAsWritten) {
    WriteOnePass();
    const PostingJournal journal = ReadPostingJournal(path_);
    EXPECT_TRUE(journal.hasFirstLine);
    EXPECT_EQ(journal.damagedLines, 0);
    ASSERT_EQ(journal.passes.size(), 1u);
    const JournalPass& pass = journal.passes[0];
    EXPECT_EQ(pass.pass, 1);
    EXPECT_EQ(pass.kind, JournalPassKind::Post);
    EXPECT_EQ(pass.started, "2026-12-12 09:30:05");
    EXPECT_EQ(pass.company, "C:\\QB\\Korvex.qbw");
    EXPECT_EQ(pass.payrollFile, "C:\\Korvex\\qbData.bin");
    EXPECT_EQ(pass.rows, 10);
    ASSERT_EQ(journal.rows.size(), rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SCOPED_TRACE(JournalRowStateName(rows_[i].state));
        EXPECT_TRUE(journal.rows[i] == rows_[i]);
    }
    ASSERT_EQ(journal.ends.size(), 1u);
    EXPECT_EQ(journal.ends[0].accepted, 7);
    EXPECT_EQ(journal.ends[0].alreadyThere, 1);
    EXPECT_EQ(journal.ends[0].notSent, 2);
    ASSERT_EQ(journal.archives.size(), 1u);
    EXPECT_EQ(journal.archives[0].archiveFile, "C:\\Korvex\\qbData.bin20261212");
    // One record a line: the escapes keep line breaks out of the fields.
    const std::string text = Text();
    // There is one line feed for each line: the first line, the pass, each row, the end and the
    // archive, which is the row count plus 4.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + static_cast<long>(rows_.size()) + 2);
    // The first line is the journal's name followed by a tab and layout 1.
    EXPECT_TRUE(text.starts_with("KVRTime posting journal\t1\t")) << text.substr(0, 40);
}

TEST_F(PostingJournalTest, ALastLineCutShortAnywhereIsSkippedAndTheNextPassWritesAfterIt) {
    WriteOnePass();
    const std::string whole = Text();
    // The search starts at size minus 2, which skips the final line feed and finds the one ending
    // the line before. One past it is where the archive line, the last line, starts. Cuts run from
    // that start up to one byte short of the whole file.
    const std::size_t lastStart = whole.rfind('\n', whole.size() - 2) + 1;
    for (std::size_t cut = lastStart; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Rewrite(whole.substr(0, cut));
        PostingJournal journal;
        ASSERT_NO_THROW(journal = ReadPostingJournal(path_));
        EXPECT_EQ(journal.rows.size(), rows_.size());
        EXPECT_EQ(journal.ends.size(), 1u);
        EXPECT_TRUE(journal.archives.empty());
        // A cut at the line's very start leaves no partial line and so no damage. Any later cut
        // leaves one partial line, which is counted as damaged but still costs no earlier record.
        EXPECT_EQ(journal.damagedLines, cut == lastStart ? 0 : 1);

        // A new pass is written over the cut journal. The rows that read back show the new row
        // after all the old ones.
        TJournalWriter writer(path_, journal);
        writer.Add(Row(2, JournalRowState::Sending, 1));
        writer.Commit();
        const PostingJournal after = ReadPostingJournal(path_);
        ASSERT_EQ(after.rows.size(), rows_.size() + 1);
        EXPECT_TRUE(after.rows.back() == Row(2, JournalRowState::Sending, 1));
        // A line that lacked only its line feed is whole once the writer ends it.
        const bool wholeButTheLineFeed = cut == whole.size() - 1;
        EXPECT_EQ(after.archives.size(), wholeButTheLineFeed ? 1u : 0u);
        EXPECT_EQ(after.damagedLines, wholeButTheLineFeed ? 0 : journal.damagedLines);
    }
}

TEST_F(PostingJournalTest, AFirstWriteCutShortLeavesAnEmptyJournal) {
    WriteOnePass();
    const std::string whole = Text();
    // Each cut falls inside the first line, from the empty file (cut 0) up to the last character
    // before its line feed. None of these counts as a journal's first line, and each one is still
    // writable.
    for (std::size_t cut = 0; cut < whole.find('\n'); ++cut) {
        SCOPED_TRACE(cut);
        Rewrite(whole.substr(0, cut));
        const PostingJournal journal = ReadPostingJournal(path_);
        EXPECT_FALSE(journal.hasFirstLine);
        EXPECT_TRUE(journal.passes.empty());
        TJournalWriter writer(path_, journal);
        writer.Add(JournalPass{1, JournalPassKind::Undo, "2026-12-12 10:00:00", "c.qbw", "", 0});
        writer.Commit();
        EXPECT_EQ(ReadPostingJournal(path_).passes.size(), 1u);
    }
}

TEST_F(PostingJournalTest, ADamagedLineIsSkippedWhereverItIs) {
    WriteOnePass();
    std::string text = Text();
    // A byte of the third row record changed: its checksum no longer matches.
    const std::size_t third = text.find("\trefused\t");
    ASSERT_NE(third, std::string::npos);
    // Offset 0 is the tab, so offset 3 is a letter inside the word.
    text[third + 3] = 'X';
    Rewrite(text);
    const PostingJournal journal = ReadPostingJournal(path_);
    EXPECT_EQ(journal.damagedLines, 1);
    // Only that one row is lost. The end record after it still reads, so the damage does not stop
    // the read.
    EXPECT_EQ(journal.rows.size(), rows_.size() - 1);
    EXPECT_EQ(journal.ends.size(), 1u);
}

TEST_F(PostingJournalTest, MissingFileIsAnEmptyJournalAndOtherFilesAreRefused) {
    // A missing journal reads as empty and, as the next line checks, reading it does not create
    // the file.
    EXPECT_TRUE(ReadPostingJournal(path_).passes.empty());
    EXPECT_FALSE(std::filesystem::exists(path_));

    // Three kinds of file are refused: a file whose first line is no journal name, a valid record
    // before any first line, and a first line of a layout newer than 1. The last gets its own
    // message.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } refused[] = {
        {"another file", "Id,Earn,Date\n1,REG,2018-03-05\n",
         "The file \"" + path_ + "\" is not a posting journal."},
        {"a record before the first line", EncodeJournalLine({"pass", "1", "post", "", "", "", "0"}),
         "The file \"" + path_ + "\" is not a posting journal."},
        {"a later layout", EncodeJournalLine({"KVRTime posting journal", "2"}),
         "The posting journal \"" + path_ + "\" was written by a later version of the program."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Rewrite(c.bytes);
        // Reaching ADD_FAILURE means the read did not throw. Only EStreamError is caught, so
        // another exception type fails the test too.
        try {
            ReadPostingJournal(path_);
            ADD_FAILURE() << "read";
        } catch (const EStreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(PostingJournalTest, HistoryKnowsCreatedEntriesUnresolvedSendsAndTheLastBatch) {
    {
        // Pass 1 leaves row 1 accepted, row 2 with its answer lost and row 3 still sending. Passes
        // 2 and 3 post to two companies, and undo pass 4 deletes T2 of pass 2.
        TJournalWriter writer(path_, ReadPostingJournal(path_));
        writer.Add(JournalPass{1, JournalPassKind::Post, "2026-12-05 09:00:00", "C:\\QB\\Korvex.qbw", "a.bin", 3});
        writer.Add(Row(1, JournalRowState::Sending, 1));
        writer.Add(Row(1, JournalRowState::Accepted, 1, "T1"));
        writer.Add(Row(1, JournalRowState::Sending, 2));
        writer.Add(Row(1, JournalRowState::AnswerLost, 2));
        writer.Add(Row(1, JournalRowState::Sending, 3));
        writer.Add(JournalPass{2, JournalPassKind::Post, "2026-12-12 09:00:00", "c:\\qb\\KORVEX.QBW", "b.bin", 2});
        writer.Add(Row(2, JournalRowState::Accepted, 1, "T2"));
        writer.Add(Row(2, JournalRowState::Accepted, 2, "T3"));
        writer.Add(JournalArchive{2, "b.bin", "b.bin20261212"});
        writer.Add(JournalPass{3, JournalPassKind::Post, "2026-12-13 09:00:00", "other.qbw", "c.bin", 1});
        writer.Add(Row(3, JournalRowState::Accepted, 1, "T4"));
        // An undo took one entry of pass 2 back already.
        writer.Add(JournalPass{4, JournalPassKind::Undo, "2026-12-14 09:00:00", "C:\\QB\\Korvex.qbw", "b.bin", 2});
        writer.Add(Row(4, JournalRowState::Deleted, 1, "T2"));
        writer.Commit();
    }
    const PostingHistory history = ReadPostingHistory(path_);
    // The highest pass number is 4, so the next one is 5.
    EXPECT_EQ(NextPassNumber(history), 5);
    EXPECT_EQ(history.scan.damagedLines, 0);

    // T2 was created and then deleted, so it is not counted as created; T1, T3 and T4 remain.
    EXPECT_EQ(history.created.size(), 3u);
    EXPECT_TRUE(history.created.contains("T1") && history.created.contains("T3") && history.created.contains("T4"));
    // Each creation reads back from where its line starts.
    const JournalRow t3 = ReadJournalRowAt(path_, history.created.at("T3").offset);
    EXPECT_TRUE(t3 == Row(2, JournalRowState::Accepted, 2, "T3"));
    EXPECT_EQ(history.created.at("T3").pass, 2);

    // Only the latest state of each row counts. Row 1's sending is settled by its acceptance,
    // which leaves row 2 with its answer lost and row 3 still sending, in row order.
    ASSERT_EQ(history.unresolved.size(), 2u);
    EXPECT_EQ(history.unresolved[0].state, JournalRowState::AnswerLost);
    EXPECT_EQ(history.unresolved[0].row, 2);
    EXPECT_EQ(history.unresolved[1].state, JournalRowState::Sending);
    EXPECT_EQ(history.unresolved[1].row, 3);

    // The company is named without regard to letter case; pass 3 is another company's.
    const std::optional<PostingBatch> batch = LastPostingBatch(history, path_, "C:\\QB\\korvex.qbw");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->pass->pass, 2);
    ASSERT_EQ(batch->entries.size(), 1u);
    EXPECT_EQ(batch->entries[0].txnID, "T3");
    // Both rows of pass 2 tell their outcome, as the same values.
    EXPECT_EQ(batch->rowsKnown, (std::unordered_map<std::string, int>{{RowValuesText(101, "REG", "2018-03-05", 480), 1},
                                                                     {RowValuesText(102, "REG", "2018-03-05", 480), 1}}));
    ASSERT_NE(batch->archive, nullptr);
    EXPECT_EQ(batch->archive->archiveFile, "b.bin20261212");
    // No pass names this company, so there is no batch.
    EXPECT_FALSE(LastPostingBatch(history, path_, "none.qbw"));
}

TEST_F(PostingJournalTest, PassNumbersAre64BitAndANumberBeyondIsADamagedLine) {
    // The value is the largest 32-bit signed number, so the next pass number needs 64 bits.
    constexpr std::int64_t kBeyond32Bits = 2147483647;
    {
        TJournalWriter writer(path_, ReadPostingJournal(path_));
        writer.Add(JournalPass{kBeyond32Bits, JournalPassKind::Post, "2026-12-05 09:00:00", "c.qbw", "a.bin", 1});
        writer.Add(Row(kBeyond32Bits, JournalRowState::Accepted, 1, "T1"));
        writer.Commit();
    }
    // The pass after 2147483647 is 2147483648, not -2147483648: its entries
    // stay its own.
    TPassJournal next(path_, JournalPass{0, JournalPassKind::Post, "2026-12-06 09:00:00", "c.qbw", "b.bin", 1});
    EXPECT_EQ(next.Pass(), kBeyond32Bits + 1);
    next.Add(Row(0, JournalRowState::Accepted, 1, "T2"));
    next.Commit();
    PostingHistory history = ReadPostingHistory(path_);
    EXPECT_EQ(history.created.at("T1").pass, kBeyond32Bits);
    EXPECT_EQ(history.created.at("T2").pass, kBeyond32Bits + 1);
    // Only T2 is in the last batch, so the two passes kept their entries apart.
    EXPECT_EQ(LastPostingBatch(history, path_, "c.qbw")->entries.size(), 1u);

    // Numbers the reader cannot take are damage, whatever their checksum.
    const struct {
        const char* name;
        std::string number;
    } refused[] = {{"beyond 64 bits", "9223372036854775808"}, {"zero", "0"}, {"negative", "-2147483648"},
                   {"not a number", "1e3"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The file is saved before each case and put back afterwards, so every case appends to the
        // same good journal.
        const std::string before = Text();
        // EncodeJournalLine builds a properly encoded line, so the only fault in it is the pass
        // number.
        std::ofstream(path_, std::ios::app | std::ios::binary)
            << EncodeJournalLine({"row", c.number, "accepted", "1", "101", "REG", "2018-03-05", "480", "E", "W",
                                  "T9", "", ""});
        history = ReadPostingHistory(path_);
        EXPECT_EQ(history.scan.damagedLines, 1);
        EXPECT_FALSE(history.created.contains("T9"));
        Rewrite(before);
    }
    // The largest number there is takes no pass after it.
    std::ofstream(path_, std::ios::app | std::ios::binary)
        << EncodeJournalLine({"pass", "9223372036854775807", "post", "", "c.qbw", "", "0"});
    try {
        TPassJournal(path_, JournalPass{});
        ADD_FAILURE() << "numbered";
    } catch (const EStreamError& e) {
        EXPECT_EQ(std::string(e.what()), "The posting journal \"" + path_ + "\" has no pass numbers left.");
    }
}

TEST_F(PostingJournalTest, ReadAsAStreamAcrossBlocksWithLongLinesCountedAsDamage) {
    TJournalWriter writer(path_, ReadPostingJournal(path_));
    // 20000 rows make a file far larger than the reader's blocks.
    writer.Add(JournalPass{1, JournalPassKind::Post, "2026-12-05 09:00:00", "c.qbw", "a.bin", 20000});
    for (int row = 1; row <= 20000; ++row) writer.Add(Row(1, JournalRowState::Accepted, row, "T" + std::to_string(row)));
    writer.Commit();
    // A line far longer than any record, then one more record after it.
    std::ofstream(path_, std::ios::app | std::ios::binary) << std::string(300 * 1024, 'x') << "\n";
    // The same writer keeps appending after its first Commit, and this line lands after the long
    // one.
    writer.Add(Row(1, JournalRowState::Deleted, 7, "T7"));
    writer.Commit();

    const PostingHistory history = ReadPostingHistory(path_);
    EXPECT_EQ(history.scan.damagedLines, 1);
    // T7 is deleted by the row after the long line, which shows that reading went on past it:
    // 20000 created minus T7 leaves 19999.
    EXPECT_EQ(history.created.size(), 19999u);
    EXPECT_FALSE(history.created.contains("T7"));
    // Lines that straddle the reader's blocks read back whole.
    for (const int row : {1, 4000, 9999, 20000}) {
        const std::string txnID = "T" + std::to_string(row);
        EXPECT_TRUE(ReadJournalRowAt(path_, history.created.at(txnID).offset) ==
                    Row(1, JournalRowState::Accepted, row, txnID));
    }
    const PostingJournal whole = ReadPostingJournal(path_);
    // The full read counts all 20000 rows plus the deleted one, and only the long line as damage.
    EXPECT_EQ(whole.rows.size(), 20001u);
    EXPECT_EQ(whole.damagedLines, 1);
}

TEST_F(PostingJournalTest, SomethingOtherThanAFileIsRefused) {
    // A folder at the journal's path must be refused as a file error, not read as an empty
    // journal.
    std::filesystem::create_directory(path_);
    try {
        ReadPostingHistory(path_);
        ADD_FAILURE() << "read";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path_ + "\". It is not a regular file.");
    }
}

TEST_F(PostingJournalTest, APassHoldsTheJournalAndTheCompanyFilesLockOrSaysWhyNot) {
    const std::string company = dir_.Write("Korvex.qbw", "company");
    const std::string companyLock = company + ".kvrtime-lock";
    // A second lock that succeeds fails the test. One that fails must throw with exactly the
    // message that another posting is running.
    const auto expectBusy = [&](const std::string& journal) {
        try {
            TPostingLock second(journal, company);
            ADD_FAILURE() << "locked twice";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), kAnotherPostingRunning);
        }
    };
    {
        // Holding the lock creates the company's lock file beside the company file and leaves no
        // note.
        const TPostingLock pass(path_, company);
        EXPECT_EQ(pass.CompanyLockNote(), "");
        EXPECT_TRUE(std::filesystem::exists(companyLock));
        // Another pass of this folder, and one of another folder over the same company file.
        expectBusy(path_);
        // Another journal path is still kept out, because the company lock is held too.
        expectBusy(dir_.File("other.journal"));
    }
    // The lock is released when its scope ends, so a new lock succeeds. This temporary is
    // destroyed at once.
    EXPECT_NO_THROW(TPostingLock(path_, company));

    // A company file's folder that refuses the lock file: the pass goes on
    // under the journal's lock, and its report says so.
    std::filesystem::remove(companyLock);
    // A folder where the company lock file belongs makes that file impossible to open.
    std::filesystem::create_directory(companyLock);
    // The lock is still taken under the journal alone, and its note gives the reason.
    const TPostingLock refused(path_, company);
    EXPECT_EQ(refused.CompanyLockNote(),
              "Postings from other program folders to this company file were not kept out: Cannot open file \"" +
                  companyLock + "\". Is a directory");
    // PassNotes puts the company lock note first and then a note for the given number of damaged
    // lines.
    EXPECT_EQ(PassNotes(refused, 2), (std::vector<std::string>{refused.CompanyLockNote(),
                                                                "The posting journal has 2 damaged lines."}));
    // The journal lock alone still keeps a second pass out.
    expectBusy(path_);

    // No lock file beside a company file that is not there.
    const TPostingLock nowhere(dir_.File("second.journal"), dir_.File("gone.qbw"));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("gone.qbw.kvrtime-lock")));
}

}  // namespace
}  // namespace kvr::test
