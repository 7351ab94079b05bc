// Reading the posting journal.
#include "payroll/posting_journal.h"

#include <filesystem>
#include <system_error>

#include "payroll/posting_journal_format.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/numtext.h"

namespace kvr {

namespace {

using Fields = std::vector<std::string>;

bool ToInt(const std::string& text, int& value) {
    std::int32_t parsed = 0;
    if (!TryParseInt32(text, parsed)) return false;
    value = parsed;
    return true;
}

bool ReadPass(const Fields& f, PostingJournal& journal) {
    JournalPass pass;
    if (!ToInt(f[1], pass.pass) || !ToInt(f[6], pass.rows)) return false;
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
    journal.passes.push_back(std::move(pass));
    return true;
}

bool ReadRow(const Fields& f, PostingJournal& journal) {
    JournalRow row;
    const std::optional<JournalRowState> state = ParseJournalRowState(f[2]);
    if (!state || !ToInt(f[1], row.pass) || !ToInt(f[3], row.row) || !TryParseInt32(f[4], row.id) ||
        !TryParseInt32(f[7], row.minutes)) {
        return false;
    }
    row.state = *state;
    row.earn = f[5];
    row.date = f[6];
    row.employeeListID = f[8];
    row.wageItemListID = f[9];
    row.txnID = f[10];
    row.statusCode = f[11];
    row.message = f[12];
    journal.rows.push_back(std::move(row));
    return true;
}

bool ReadEnd(const Fields& f, PostingJournal& journal) {
    JournalEnd end;
    if (!ToInt(f[1], end.pass) || !ToInt(f[2], end.accepted) || !ToInt(f[3], end.alreadyThere) ||
        !ToInt(f[4], end.notSent)) {
        return false;
    }
    end.error = f[5];
    journal.ends.push_back(std::move(end));
    return true;
}

bool ReadArchive(const Fields& f, PostingJournal& journal) {
    JournalArchive archive;
    if (!ToInt(f[1], archive.pass)) return false;
    archive.payrollFile = f[2];
    archive.archiveFile = f[3];
    journal.archives.push_back(std::move(archive));
    return true;
}

// A record of a known tag with its number of fields; false for anything else.
bool ReadRecord(const Fields& f, PostingJournal& journal) {
    const auto is = [&f](std::string_view tag, std::size_t count) { return f[0] == tag && f.size() == count + 1; };
    if (is(kPassTag, kPassFields)) return ReadPass(f, journal);
    if (is(kRowTag, kRowFields)) return ReadRow(f, journal);
    if (is(kEndTag, kEndFields)) return ReadEnd(f, journal);
    if (is(kArchiveTag, kArchiveFields)) return ReadArchive(f, journal);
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

}  // namespace

PostingJournal ReadPostingJournal(const std::string& path) {
    PostingJournal journal;
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::path(path), missing)) return journal;
    const std::string text = ReadWholeFile(path);
    journal.endsInLineFeed = text.empty() || text.back() == '\n';
    // Lines that do not read are skipped wherever they are: a write cut short
    // leaves one at the end, and the next pass ends it and appends after it.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ++journal.skippedLines;
            break;
        }
        const std::optional<Fields> fields = DecodeJournalLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (!fields) {
            ++journal.skippedLines;
        } else if (!journal.hasFirstLine) {
            if (!ReadFirstLine(*fields, path)) {
                throw EStreamError(FormatMessage("The file \"%s\" is not a posting journal.", {path}));
            }
            journal.hasFirstLine = true;
        } else if (!ReadRecord(*fields, journal)) {
            ++journal.skippedLines;
        }
    }
    // Before its signature line the journal can hold only the start of that
    // line, cut short; a whole line there is some other file.
    if (!journal.hasFirstLine && text.find('\n') != std::string::npos) {
        throw EStreamError(FormatMessage("The file \"%s\" is not a posting journal.", {path}));
    }
    return journal;
}

}  // namespace kvr
