// Appending to the posting journal, each commit flushed to the disk.
#include "payroll/posting_journal_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/errors.h"
#include "support/native_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvr {

namespace {

#ifdef _WIN32
// The file is opened with _O_APPEND, so each write lands at the end, and with _O_BINARY, so line
// feeds reach the file unchanged.
int OpenForAppend(const std::string& path) {
    return _wopen(FsPath(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const char* data, std::size_t size) {
    // Each call writes at most 0x40000000 bytes, so the count fits _write's unsigned parameter and
    // its int result; the loop in Commit writes the rest.
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}
// _commit is FlushFileBuffers underneath.
int FlushToDisk(int fd) { return _commit(fd); }
void CloseFile(int fd) { _close(fd); }
// Windows makes a new file's name durable with the file's own flush.
void FlushFolderOf(const std::string&) {}
#else
// O_APPEND puts each write at the end of the file, and O_CLOEXEC keeps the descriptor out of child
// processes; 0666 is narrowed by the umask.
int OpenForAppend(const std::string& path) { return ::open(FsPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); }
ssize_t WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int FlushToDisk(int fd) { return ::fsync(fd); }
void CloseFile(int fd) { ::close(fd); }
// A new file's name lives in its folder; syncing the folder makes it durable.
void FlushFolderOf(const std::string& path) {
    const std::string folder = FsPath(path).parent_path().string();
    // A bare file name has an empty parent path, which means the current folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}
#endif

std::string Number(std::int64_t value) { return std::to_string(value); }

}  // namespace

TJournalWriter::TJournalWriter(std::string path, const JournalScan& journal) : path_(std::move(path)) {
    std::error_code ignored;
    // Checked before opening, since opening creates the file. An error in the check counts as no
    // file, which only costs one extra folder flush.
    const bool created = !std::filesystem::exists(FsPath(path_), ignored);
    fd_ = OpenForAppend(path_);
    if (fd_ < 0) throw EFileError(FormatMessage("Cannot open file \"%s\". %s", {path_, std::strerror(errno)}));
    if (created) FlushFolderOf(path_);
    // The line feed leads the pending bytes, so the first new record starts a line of its own.
    if (!journal.endsInLineFeed) pending_ += '\n';
    if (!journal.hasFirstLine) pending_ += EncodeJournalLine({std::string(kJournalSignature), Number(kJournalVersion)});
}

TJournalWriter::~TJournalWriter() {
    if (fd_ >= 0) CloseFile(fd_);
}

void TJournalWriter::Add(const JournalPass& r) {
    pending_ += EncodeJournalLine({std::string(kPassTag), Number(r.pass), std::string(JournalPassKindName(r.kind)),
                                   r.started, r.company, r.payrollFile, Number(r.rows)});
}

void TJournalWriter::Add(const JournalRow& r) {
    pending_ += EncodeJournalLine({std::string(kRowTag), Number(r.pass), std::string(JournalRowStateName(r.state)),
                                   Number(r.row), Number(r.id), r.earn, r.date, Number(r.minutes), r.employeeListID,
                                   r.wageItemListID, r.txnID, r.statusCode, r.message});
}

void TJournalWriter::Add(const JournalEnd& r) {
    pending_ += EncodeJournalLine({std::string(kEndTag), Number(r.pass), Number(r.accepted), Number(r.alreadyThere),
                                   Number(r.notSent), r.error});
}

void TJournalWriter::Add(const JournalArchive& r) {
    pending_ +=
        EncodeJournalLine({std::string(kArchiveTag), Number(r.pass), r.payrollFile, r.archiveFile});
}

void TJournalWriter::Commit() {
    // A write that failed part way left the start of a line; it is ended
    // first, so that it stays one unreadable line of its own.
    const std::string bytes = (cutShort_ ? "\n" : "") + std::move(pending_);
    // The pending text is dropped here whether or not the write below succeeds, as the header
    // promises.
    pending_.clear();
    // cutShort records that part of a line is now on file, so the next Commit first writes a line
    // feed to end it.
    const auto fail = [this](bool cutShort) {
        cutShort_ = cutShort;
        throw EFileError(FormatMessage("Cannot write file \"%s\". %s", {path_, std::strerror(errno)}));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = WriteSome(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes fails too, or the loop would never end. A line stays open when
        // part of it was written, or when the previous cut was not yet ended because the leading
        // line feed never went out.
        if (n <= 0) fail(written > 0 || cutShort_);
        written += static_cast<std::size_t>(n);
    }
    cutShort_ = false;
    // All bytes reached the file, so no line is open. Only the flush failed.
    if (FlushToDisk(fd_) != 0) fail(false);
}

TPassJournal::TPassJournal(const std::string& path, JournalPass pass) : path_(path) {
    // Without a path there is no history and no writer, so Add and Commit do nothing and the pass
    // number stays 0.
    if (path.empty()) return;
    history_ = ReadPostingHistory(path);
    // Checked before the writer opens the file, so nothing is written.
    if (history_.largestPass == kLargestPassNumber) {
        throw EStreamError(FormatMessage("The posting journal \"%s\" has no pass numbers left.", {path}));
    }
    writer_ = std::make_unique<TJournalWriter>(path, history_.scan);
    // NextPassNumber is one more than the largest: after pass 41 this pass is 42.
    pass_ = pass.pass = NextPassNumber(history_);
    writer_->Add(pass);
    // The pass record reaches the disk before any row record of the pass.
    writer_->Commit();
}

JournalRow TPassJournal::CreatedRow(const std::string& txnID) const {
    // at raises std::out_of_range when txnID is not among the created entries.
    return ReadJournalRowAt(path_, history_.created.at(txnID).offset);
}

std::unordered_set<std::string> TPassJournal::CreatedOn(std::string_view date) const {
    std::unordered_set<std::string> created;
    if (path_.empty()) return created;
    // Only the row handler is set, so pass, end and archive records are skipped. The whole file is
    // read on each call.
    ScanPostingJournal(path_, JournalRecordHandlers{{}, [&](JournalRow&& row) {
                                                        if (row.pass == pass_ && row.state == JournalRowState::Accepted &&
                                                            row.date == date) {
                                                            created.insert(std::move(row.txnID));
                                                        }
                                                    }});
    return created;
}

void TPassJournal::Commit() {
    if (writer_) writer_->Commit();
}

std::string JournalTimeText(const DateTimeParts& time) {
    // Four-digit years fill 19 characters. snprintf cuts off anything longer than the 32-byte
    // buffer instead of writing past it.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

}  // namespace kvr
