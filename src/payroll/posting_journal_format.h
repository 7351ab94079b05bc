// The layout of the posting journal (docs/formats/posting-journal.md): the
// file name, the first line, the records with their tags, field counts and
// row states, and the encoding of one line: fields joined by tabs, tab, CR,
// LF and backslash escaped inside a field, a CRC-32 of the fields as the last
// field, and a line feed. A line without its line feed or with a checksum
// that does not match (a write cut short by a power cut) decodes as nothing.
// The reader (posting_journal_reader.h) and the writer
// (posting_journal_writer.h) share it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

inline constexpr std::string_view kJournalFileName = "KVRTime.journal";

// The first line: the signature and the layout version.
inline constexpr std::string_view kJournalSignature = "KVRTime posting journal";
inline constexpr int kJournalVersion = 1;

// Record tags, the first field of every line after the first. Written to
// disk: never change one.
inline constexpr std::string_view kPassTag = "pass";
inline constexpr std::string_view kRowTag = "row";
inline constexpr std::string_view kEndTag = "end";
inline constexpr std::string_view kArchiveTag = "archive";

// The number of fields after the tag of each record.
inline constexpr std::size_t kPassFields = 6;
inline constexpr std::size_t kRowFields = 12;
inline constexpr std::size_t kEndFields = 5;
inline constexpr std::size_t kArchiveFields = 3;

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

// QuickBooks' status for an object it does not hold: a deletion record with
// it tells that the entry was gone already.
inline constexpr int kQBStatusNotFound = 3120;

// CRC-32 (the polynomial of zip and PNG) of text.
std::uint32_t JournalChecksum(std::string_view text);

// The field with backslash, tab, CR and LF escaped ("\\", "\t", "\r", "\n").
std::string EscapeJournalField(std::string_view field);

// One line: the fields escaped and joined by tabs, a tab, the checksum of
// all before it as eight lower-case hex digits, and a line feed.
std::string EncodeJournalLine(const std::vector<std::string>& fields);

// The fields of a line given without its line feed, or nothing when its
// checksum is missing or wrong or a field holds an unknown escape.
std::optional<std::vector<std::string>> DecodeJournalLine(std::string_view line);

}  // namespace kvr
