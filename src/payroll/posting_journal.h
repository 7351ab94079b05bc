// The posting journal: the record, kept beside the configuration file, of
// every posting pass and undo and of every payroll row they handled, above
// all the time entries this program created in QuickBooks (their TxnIDs), so
// that a corrected export can replace what was posted earlier and a batch
// can be taken back. Records are only ever appended; each reaches the disk
// before the step it describes goes on. Format: posting_journal_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

enum class JournalPassKind { Post, Undo };

// What became of a row, or of a time entry of an earlier row. Written to
// disk by name: never rename one.
enum class JournalRowState {
    Sending,           // the request is about to go out
    Accepted,          // QuickBooks stored it: TxnID
    Refused,           // QuickBooks answered with an error status: code and message
    AnswerLost,        // the request failed after it may have been carried out: the error
    AlreadyThere,      // QuickBooks held an equal entry, which answers for the row: its TxnID
    Deleted,           // the entry TxnID is no longer in QuickBooks (undo, replace)
    NotDeleted,        // QuickBooks refused to delete the entry TxnID: code and message
    EarningCodeError,  // not sent: the earn code is no wage item's
    NotJoined,         // not sent: the employee is not linked
    Differs,           // not sent: posted earlier with another duration, not replaced
    JoinedTwice,       // not sent: the employee is linked to more than one QuickBooks employee
    CodeOnTwoItems,    // not sent: the earn code is more than one wage item's
    NoDate,            // not sent: the row has no date
};

std::string_view JournalPassKindName(JournalPassKind kind);             // "post", "undo"
std::string_view JournalRowStateName(JournalRowState state);            // "sending", "accepted", ...
std::optional<JournalRowState> ParseJournalRowState(std::string_view name);

// Pass numbers are 64-bit and never wrap: a journal line whose number does
// not read as one from 1 to kLargestPassNumber is damaged, and a journal
// that holds the largest takes no further pass.
inline constexpr std::int64_t kLargestPassNumber = std::numeric_limits<std::int64_t>::max();

struct JournalPass {
    std::int64_t pass = 0;  // from 1, one more than the journal's largest
    JournalPassKind kind = JournalPassKind::Post;
    std::string started;  // "yyyy-mm-dd hh:nn:ss"
    std::string company;  // the configured company file ("QBCompany")
    std::string payrollFile;
    int rows = 0;  // payroll rows (post), entries to delete (undo)
};

// A payroll row and its QuickBooks references; for the deletion records of
// an entry, the values of the row that created it.
struct JournalRow {
    std::int64_t pass = 0;
    JournalRowState state = JournalRowState::Sending;
    int row = 0;  // 1-based in payroll order
    std::int32_t id = 0;
    std::string earn;
    std::string date;  // "yyyy-mm-dd"
    std::int32_t minutes = 0;
    std::string employeeListID, wageItemListID, txnID;
    std::string statusCode, message;
    // Where the record's line starts in the file, as read; not written.
    std::uint64_t offset = 0;
};

struct JournalEnd {
    std::int64_t pass = 0;
    int accepted = 0, alreadyThere = 0, notSent = 0;
    std::string error;  // the error that ended the pass, empty when none did
};

// The payroll file of the pass was kept as archiveFile and removed.
struct JournalArchive {
    std::int64_t pass = 0;
    std::string payrollFile, archiveFile;
};

// What a reading of the journal met besides its records.
struct JournalScan {
    // Lines skipped: cut short, checksum wrong, or not readable as a record.
    std::int64_t damagedLines = 0;
    bool hasFirstLine = false;    // the signature line was read
    bool endsInLineFeed = true;   // false after a write cut short
};

// Each record as it is read, in file order; a handler left empty skips
// the records of its kind.
struct JournalRecordHandlers {
    std::function<void(JournalPass&&)> pass = {};
    std::function<void(JournalRow&&)> row = {};
    std::function<void(JournalEnd&&)> end = {};
    std::function<void(JournalArchive&&)> archive = {};
};

// Reads the journal as a stream, a block at a time, handing each record on
// as it is read; nothing when there is no file. A line longer than any
// record can be is damaged and not kept. Raises EFileError when the file
// cannot be read or is no regular file, EStreamError when its first
// readable line is not the signature line ("The file "%s" is not a posting
// journal.") or names a later layout version ("The posting journal "%s" was
// written by a later version of the program."). Errors of the handlers
// reach the caller.
JournalScan ScanPostingJournal(const std::string& path, const JournalRecordHandlers& handlers);

// The row record whose line starts at offset (JournalRow::offset). Raises
// EFileError when it cannot be read, EStreamError ("The posting journal "%s"
// changed while it was read.") when no row record starts there.
JournalRow ReadJournalRowAt(const std::string& path, std::uint64_t offset);

// The whole journal as read: each kind of record in file order. For tools
// and tests; the passes keep only what they need (posting_history.h).
struct PostingJournal : JournalScan {
    std::vector<JournalPass> passes;
    std::vector<JournalRow> rows;
    std::vector<JournalEnd> ends;
    std::vector<JournalArchive> archives;

    const JournalPass* FindPass(std::int64_t pass) const;
};

// The journal in the file, or an empty one when there is no file; errors
// as ScanPostingJournal's.
PostingJournal ReadPostingJournal(const std::string& path);

// "The posting journal has N damaged lines."; N from 1.
std::string DamagedLinesText(std::int64_t count);

// Appends records to the journal file. Nothing reaches the file before Commit.
class TJournalWriter {
public:
    // Opens path for appending, creating it. A last line cut short is ended
    // first, so that it stays one unreadable line; a journal without its
    // signature line gets one. journal is the file as read just before.
    TJournalWriter(std::string path, const JournalScan& journal);
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    void Add(const JournalPass& record);
    void Add(const JournalRow& record);
    void Add(const JournalEnd& record);
    void Add(const JournalArchive& record);

    // Writes what was added since the last Commit and flushes it to the disk.
    // Raises EFileError ("Cannot write file "%s". %s"); what was added is
    // then dropped.
    void Commit();

private:
    std::string path_;
    std::string pending_;
    int fd_ = -1;
    bool cutShort_ = false;
};

}  // namespace kvr
