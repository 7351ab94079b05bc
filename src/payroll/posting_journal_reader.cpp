// Reading the posting journal: its records as a stream, and the history of
// earlier passes kept of it.
#include "payroll/posting_journal_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "support/collation.h"
#include "support/errors.h"
#include "support/native_path.h"
#include "support/numtext.h"

namespace kvr {

namespace {

using Fields = std::vector<std::string>;

// No record comes near this: longer lines are damage, and are not kept
// while they are skipped.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::size_t kBlockSize = 256 * 1024;

bool ToInt(const std::string& text, int& value) {
    std::int32_t parsed = 0;
    if (!TryParseInt32(text, parsed)) return false;
    value = parsed;
    return true;
}

bool ToPass(const std::string& text, std::int64_t& pass) {
    return TryParseInt64(text, pass) && pass >= 1 && pass <= kLargestPassNumber;
}

bool ReadPass(const Fields& f, const JournalRecordHandlers& handlers) {
    JournalPass pass;
    if (!ToPass(f[1], pass.pass) || !ToInt(f[6], pass.rows)) return false;
    if (f[2] == "post") {
        pass.kind = JournalPassKind::Post;
    } else if (f[2] == "undo") {
        pass.kind = JournalPassKind::Undo;
    } else {
        return false;
    }
    pass.started = f[3];
    pass.company = f[4];
    pass.payrollFile = f[5];
    if (handlers.pass) handlers.pass(std::move(pass));
    return true;
}

bool ParseRow(Fields& f, JournalRow& row) {
    const std::optional<JournalRowState> state = ParseJournalRowState(f[2]);
    if (!state || !ToPass(f[1], row.pass) || !ToInt(f[3], row.row) || !TryParseInt32(f[4], row.id) ||
        !TryParseInt32(f[7], row.minutes)) {
        return false;
    }
    row.state = *state;
    row.earn = std::move(f[5]);
    row.date = std::move(f[6]);
    row.employeeListID = std::move(f[8]);
    row.wageItemListID = std::move(f[9]);
    row.txnID = std::move(f[10]);
    row.statusCode = std::move(f[11]);
    row.message = std::move(f[12]);
    return true;
}

bool ReadEnd(const Fields& f, const JournalRecordHandlers& handlers) {
    JournalEnd end;
    if (!ToPass(f[1], end.pass) || !ToInt(f[2], end.accepted) || !ToInt(f[3], end.alreadyThere) ||
        !ToInt(f[4], end.notSent)) {
        return false;
    }
    end.error = f[5];
    if (handlers.end) handlers.end(std::move(end));
    return true;
}

bool ReadArchive(const Fields& f, const JournalRecordHandlers& handlers) {
    JournalArchive archive;
    if (!ToPass(f[1], archive.pass)) return false;
    archive.payrollFile = f[2];
    archive.archiveFile = f[3];
    if (handlers.archive) handlers.archive(std::move(archive));
    return true;
}

bool IsRecord(const Fields& f, std::string_view tag, std::size_t count) { return f[0] == tag && f.size() == count + 1; }

// A record of a known tag with its number of fields; false for anything else.
bool ReadRecord(Fields& f, std::uint64_t offset, const JournalRecordHandlers& handlers) {
    if (IsRecord(f, kPassTag, kPassFields)) return ReadPass(f, handlers);
    if (IsRecord(f, kRowTag, kRowFields)) {
        JournalRow row;
        if (!ParseRow(f, row)) return false;
        row.offset = offset;
        if (handlers.row) handlers.row(std::move(row));
        return true;
    }
    if (IsRecord(f, kEndTag, kEndFields)) return ReadEnd(f, handlers);
    if (IsRecord(f, kArchiveTag, kArchiveFields)) return ReadArchive(f, handlers);
    return false;
}

// The signature line, checked; false when the line is some other record.
bool ReadFirstLine(const Fields& f, const std::string& path) {
    if (f.size() != 2 || f[0] != kJournalSignature) return false;
    int version = 0;
    if (!ToInt(f[1], version) || version < 1) return false;
    if (version > kJournalVersion) {
        throw EStreamError(
            FormatMessage("The posting journal \"%s\" was written by a later version of the program.", {path}));
    }
    return true;
}

[[noreturn]] void ThrowNotAJournal(const std::string& path) {
    throw EStreamError(FormatMessage("The file \"%s\" is not a posting journal.", {path}));
}

[[noreturn]] void ThrowReadError(const std::string& path, const std::string& reason) {
    throw EFileError(FormatMessage("Cannot open file \"%s\". %s", {path, reason}));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The journal opened for reading; null when there is none.
File OpenJournal(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(FsPath(path), error);
    if (status.type() == std::filesystem::file_type::not_found) return nullptr;
    if (error) ThrowReadError(path, error.message());
    // A pipe or a device would never end, or hang the pass.
    if (status.type() != std::filesystem::file_type::regular) ThrowReadError(path, "It is not a regular file.");
#ifdef _WIN32
    File file(_wfopen(FsPath(path).c_str(), L"rb"));
#else
    File file(std::fopen(FsPath(path).c_str(), "rb"));
#endif
    if (!file) ThrowReadError(path, std::strerror(errno));
    return file;
}

// Hands the journal's lines to the scan one at a time, each with the offset
// where it starts; a line longer than kLongestLine comes as damaged.
class TLineReader {
public:
    TLineReader(std::FILE* file, const std::string& path) : file_(file), path_(path), block_(kBlockSize) {}

    // The next line (without its LF) in line, or false at the end. damaged
    // is set for a line longer than kLongestLine (line is then not given)
    // and for a last line without its LF, a write cut short (CutShort).
    bool Next(std::string_view& line, bool& damaged) {
        carried_.clear();
        bool tooLong = false;
        lineStart_ = position_;
        while (true) {
            if (at_ == size_ && !Fill()) {
                if (carried_.empty() && !tooLong) return false;
                cutShort_ = true;
                damaged = true;
                return true;
            }
            const char* begin = block_.data() + at_;
            const void* lf = std::memchr(begin, '\n', size_ - at_);
            const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : size_ - at_;
            if (!tooLong && carried_.size() + take > kLongestLine) {
                tooLong = true;
                carried_.clear();
            }
            if (lf && carried_.empty() && !tooLong) {
                line = std::string_view(begin, take);
            } else if (!tooLong) {
                carried_.append(begin, take);
                line = carried_;
            }
            at_ += take;
            position_ += take;
            if (!lf) continue;
            ++at_;
            ++position_;
            damaged = tooLong;
            return true;
        }
    }

    std::uint64_t LineStart() const { return lineStart_; }
    bool CutShort() const { return cutShort_; }
    bool SawLineFeed() const { return sawLineFeed_; }

private:
    bool Fill() {
        size_ = std::fread(block_.data(), 1, block_.size(), file_);
        at_ = 0;
        if (size_ == 0 && std::ferror(file_)) ThrowReadError(path_, std::strerror(errno));
        if (!sawLineFeed_ && std::memchr(block_.data(), '\n', size_) != nullptr) sawLineFeed_ = true;
        return size_ > 0;
    }

    std::FILE* file_;
    const std::string& path_;
    std::vector<char> block_;
    std::size_t size_ = 0, at_ = 0;
    std::uint64_t position_ = 0, lineStart_ = 0;
    std::string carried_;
    bool cutShort_ = false, sawLineFeed_ = false;
};

}  // namespace

JournalScan ScanPostingJournal(const std::string& path, const JournalRecordHandlers& handlers) {
    JournalScan scan;
    const File file = OpenJournal(path);
    if (!file) return scan;
    TLineReader lines(file.get(), path);
    std::string_view line;
    bool damaged = false;
    // Lines that do not read are skipped wherever they are: a write cut short
    // leaves one at the end, and the next pass ends it and appends after it.
    while (lines.Next(line, damaged)) {
        std::optional<Fields> fields;
        if (!damaged) fields = DecodeJournalLine(line);
        damaged = false;
        if (!fields) {
            ++scan.damagedLines;
        } else if (!scan.hasFirstLine) {
            if (!ReadFirstLine(*fields, path)) ThrowNotAJournal(path);
            scan.hasFirstLine = true;
        } else if (!ReadRecord(*fields, lines.LineStart(), handlers)) {
            ++scan.damagedLines;
        }
    }
    scan.endsInLineFeed = !lines.CutShort();
    // Before its signature line the journal can hold only the start of that
    // line, cut short; a whole line there is some other file.
    if (!scan.hasFirstLine && lines.SawLineFeed()) ThrowNotAJournal(path);
    return scan;
}

JournalRow ReadJournalRowAt(const std::string& path, std::uint64_t offset) {
    const File file = OpenJournal(path);
    const auto changed = [&path] {
        return EStreamError(FormatMessage("The posting journal \"%s\" changed while it was read.", {path}));
    };
    if (!file) throw changed();
#ifdef _WIN32
    const bool placed = _fseeki64(file.get(), static_cast<long long>(offset), SEEK_SET) == 0;
#else
    const bool placed = fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (!placed) throw changed();
    TLineReader lines(file.get(), path);
    std::string_view line;
    bool damaged = false;
    if (!lines.Next(line, damaged) || damaged) throw changed();
    std::optional<Fields> fields = DecodeJournalLine(line);
    JournalRow row;
    if (!fields || !IsRecord(*fields, kRowTag, kRowFields) || !ParseRow(*fields, row)) throw changed();
    row.offset = offset;
    return row;
}

PostingJournal ReadPostingJournal(const std::string& path) {
    PostingJournal journal;
    const JournalRecordHandlers collect{
        [&journal](JournalPass&& r) { journal.passes.push_back(std::move(r)); },
        [&journal](JournalRow&& r) { journal.rows.push_back(std::move(r)); },
        [&journal](JournalEnd&& r) { journal.ends.push_back(std::move(r)); },
        [&journal](JournalArchive&& r) { journal.archives.push_back(std::move(r)); },
    };
    static_cast<JournalScan&>(journal) = ScanPostingJournal(path, collect);
    return journal;
}

const JournalPass* PostingJournal::FindPass(std::int64_t pass) const {
    for (const JournalPass& record : passes) {
        if (record.pass == pass) return &record;
    }
    return nullptr;
}

std::string DamagedLinesText(std::int64_t count) {
    return "The posting journal has " + std::to_string(count) + " damaged lines.";
}

// The history of earlier passes, gathered as the records stream past.
namespace {

struct PassRow {
    std::int64_t pass = 0;
    int row = 0;
    bool operator==(const PassRow&) const = default;
};

struct PassRowHash {
    std::size_t operator()(const PassRow& key) const noexcept {
        return std::hash<std::int64_t>()(key.pass * 1000003 + key.row);
    }
};

const std::string kNotFoundStatus = std::to_string(kQBStatusNotFound);

bool TellsHowTheRequestWent(JournalRowState state) {
    switch (state) {
        case JournalRowState::Sending:
        case JournalRowState::AnswerLost:
        case JournalRowState::Accepted:
        case JournalRowState::Refused:
        case JournalRowState::AlreadyThere: return true;
        default: return false;
    }
}

// A record that tells what became of its row in its own pass.
bool TellsTheOutcome(JournalRowState state) {
    switch (state) {
        case JournalRowState::Sending:
        case JournalRowState::AnswerLost:
        case JournalRowState::Deleted:
        case JournalRowState::NotDeleted: return false;
        default: return true;
    }
}

// Gathers the history record by record. Requests without an answer yet are
// few at any time (a row's sending record is followed by its outcome), so
// only they are kept whole until their outcome comes.
class THistoryReader {
public:
    explicit THistoryReader(PostingHistory& history) : history_(history) {}

    void Pass(JournalPass&& pass) {
        history_.largestPass = std::max(history_.largestPass, pass.pass);
        if (pass.kind == JournalPassKind::Undo) undoPasses_.insert(pass.pass);
        history_.passes.push_back(std::move(pass));
    }
    void Archive(JournalArchive&& archive) {
        history_.largestPass = std::max(history_.largestPass, archive.pass);
        history_.archives.push_back(std::move(archive));
    }
    void Row(JournalRow&& row) {
        history_.largestPass = std::max(history_.largestPass, row.pass);
        if (row.state == JournalRowState::Accepted && !row.txnID.empty()) {
            history_.created.insert_or_assign(row.txnID, CreatedEntry{row.pass, row.offset});
        } else if (row.state == JournalRowState::Deleted) {
            Deleted(row);
        }
        if (!TellsHowTheRequestWent(row.state)) return;
        // Only the row's latest record tells how its request went.
        const PassRow key{row.pass, row.row};
        // A put-back whose answer was lost is still to be looked for.
        if (row.state != JournalRowState::Sending && row.state != JournalRowState::AnswerLost) replaced_.erase(key);
        if (const auto found = open_.find(key); found != open_.end()) {
            openRows_.erase(found->second);
            open_.erase(found);
        }
        if (row.state == JournalRowState::Sending || row.state == JournalRowState::AnswerLost) {
            open_.emplace(key, sequence_);
            openRows_.emplace(sequence_++, std::move(row));
        }
    }

    void Finish() {
        for (const std::string& txnID : deletedEarly_) history_.created.erase(txnID);
        for (const auto& [key, entry] : replaced_) history_.replaced.push_back(entry);
        std::sort(history_.replaced.begin(), history_.replaced.end(),
                  [](const ReplacedEntry& a, const ReplacedEntry& b) { return a.offset < b.offset; });
        history_.unresolved.reserve(openRows_.size());
        for (auto& [sequence, row] : openRows_) history_.unresolved.push_back(std::move(row));
    }

private:
    void Deleted(const JournalRow& row) {
        const auto found = history_.created.find(row.txnID);
        if (found == history_.created.end()) {
            // Deleted before its creation was read: a damaged or reordered
            // journal. It still counts as deleted.
            deletedEarly_.insert(row.txnID);
            return;
        }
        // A posting pass deletes an entry only to replace it; one QuickBooks
        // no longer held was not the pass's to put back.
        if (!undoPasses_.contains(row.pass) && row.statusCode != kNotFoundStatus) {
            const std::int64_t createdBy = found->second.pass;
            replaced_.insert_or_assign(PassRow{createdBy, row.row}, ReplacedEntry{row.pass, createdBy, row.row, row.offset});
        }
        history_.created.erase(found);
    }

    PostingHistory& history_;
    std::unordered_set<std::string> deletedEarly_;
    std::unordered_set<std::int64_t> undoPasses_;
    // By the creating pass and row.
    std::unordered_map<PassRow, ReplacedEntry, PassRowHash> replaced_;
    // The open requests in file order, and by pass and row.
    std::uint64_t sequence_ = 0;
    std::map<std::uint64_t, JournalRow> openRows_;
    std::unordered_map<PassRow, std::uint64_t, PassRowHash> open_;
};

}  // namespace

PostingHistory ReadPostingHistory(const std::string& path) {
    PostingHistory history;
    THistoryReader reader(history);
    history.scan = ScanPostingJournal(
        path, JournalRecordHandlers{[&reader](JournalPass&& r) { reader.Pass(std::move(r)); },
                                    [&reader](JournalRow&& r) { reader.Row(std::move(r)); },
                                    [&history](JournalEnd&& r) {
                                        history.largestPass = std::max(history.largestPass, r.pass);
                                    },
                                    [&reader](JournalArchive&& r) { reader.Archive(std::move(r)); }});
    reader.Finish();
    return history;
}

std::string RowValuesText(std::int32_t id, std::string_view earn, std::string_view date, std::int32_t minutes) {
    std::string text = std::to_string(id);
    text.append("\t").append(earn).append("\t").append(date).append("\t").append(std::to_string(minutes));
    return text;
}

std::int64_t NextPassNumber(const PostingHistory& history) { return history.largestPass + 1; }

std::optional<PostingBatch> LastPostingBatch(const PostingHistory& history, const std::string& path,
                                             std::string_view company) {
    std::unordered_set<std::int64_t> passesWithEntries;
    for (const auto& [txnID, entry] : history.created) passesWithEntries.insert(entry.pass);
    for (const ReplacedEntry& entry : history.replaced) passesWithEntries.insert(entry.pass);
    const JournalPass* last = nullptr;
    for (const JournalPass& pass : history.passes) {
        if (pass.kind == JournalPassKind::Post && SameText(pass.company, company) &&
            passesWithEntries.contains(pass.pass)) {
            last = &pass;
        }
    }
    if (last == nullptr) return std::nullopt;
    std::unordered_set<std::uint64_t> offsets;
    for (const auto& [txnID, entry] : history.created) {
        if (entry.pass == last->pass) offsets.insert(entry.offset);
    }
    std::unordered_map<std::uint64_t, std::int64_t> putBack;  // offset -> the creating pass
    for (const ReplacedEntry& entry : history.replaced) {
        if (entry.pass == last->pass) putBack.emplace(entry.offset, entry.createdBy);
    }
    // Read again, in the order they were posted; only this batch is kept whole.
    PostingBatch batch{last, {}, nullptr};
    batch.entries.reserve(offsets.size());
    std::unordered_map<int, JournalRow> outcomes;
    ScanPostingJournal(path, JournalRecordHandlers{{}, [&](JournalRow&& row) {
                                                       if (row.pass != last->pass) return;
                                                       if (TellsTheOutcome(row.state)) outcomes[row.row] = row;
                                                       if (offsets.contains(row.offset)) {
                                                           batch.entries.push_back(std::move(row));
                                                       } else if (const auto found = putBack.find(row.offset);
                                                                  found != putBack.end()) {
                                                           row.pass = found->second;
                                                           batch.putBack.push_back(std::move(row));
                                                       }
                                                   }});
    for (const auto& [number, row] : outcomes) ++batch.rowsKnown[RowValuesText(row.id, row.earn, row.date, row.minutes)];
    if (batch.entries.size() != offsets.size() || batch.putBack.size() != putBack.size()) {
        throw EStreamError(FormatMessage("The posting journal \"%s\" changed while it was read.", {path}));
    }
    for (const JournalArchive& archive : history.archives) {
        if (archive.pass == last->pass) batch.archive = &archive;
    }
    return batch;
}

}  // namespace kvr
