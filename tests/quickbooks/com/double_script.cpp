/*
 * Reads the double's script from the file the environment names into a Script, refusing any line
 * it cannot parse, and lets a call look up whether it hangs, ends the process, is refused or
 * succeeds. It also appends journal lines and converts between UTF-16 and UTF-8. Each LoadScript
 * reads the file anew, and the journal file is reopened for every line.
 */
#include "double_script.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "double_protocol.h"

namespace kvr::comdouble {

namespace {

std::optional<std::wstring> Variable(const wchar_t* name) {
    // Asked with no buffer, the call returns the size the value needs including its terminating
    // null; 0 means the variable is not set.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), size);
    // The second call returns the length without the null; a result as large as the buffer means
    // the value grew between the calls, so it counts as unset.
    if (got == 0 || got >= size) return std::nullopt;
    value.resize(got);
    return value;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void BadScript(const std::string& what) {
    throw Refusal{E_INVALIDARG, "The QBFC13 test double cannot use its script: " + what, true};
}

std::string ReadScriptFile(const std::wstring& path) {
    const File file(_wfopen(path.c_str(), L"rb"));
    if (!file) BadScript("the file cannot be opened");
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    // fread returning 0 covers both end of file and a read error; ferror tells them apart.
    if (std::ferror(file.get())) BadScript("the file cannot be read");
    return text;
}

std::optional<HRESULT> ParseHResult(const std::string& text) {
    // Three to ten characters allows "0x" and one to eight hex digits, so the value fits in 32
    // bits; "0xZ" or "0x12G" fails at the end check.
    if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
    if (*end != '\0') return std::nullopt;
    return static_cast<HRESULT>(value);
}

std::optional<int> ParseOrdinal(const std::string& text) {
    // Six digits at most keeps atoi from overflowing; zero, as in "000", is rejected because
    // ordinals count calls from 1.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::atoi(text.c_str());
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// A line of a known kind with the wrong number of fields, or whose ordinal or HRESULT does not
// parse, falls through to BadScript with the line quoted.
void AddLine(Script& script, const std::vector<std::string>& fields, const std::string& line) {
    const std::string& kind = fields[0];
    if (kind == kCompanyLine && fields.size() == 2) {
        script.companyFile = fields[1];
        return;
    }
    if (kind == kAnswerLine && fields.size() == 2) {
        script.answers.push_back(fields[1]);
        return;
    }
    if ((kind == kHangLine || kind == kExitLine) && fields.size() == 3) {
        if (const auto ordinal = ParseOrdinal(fields[2])) {
            script.ends.push_back({fields[1], *ordinal, kind == kHangLine ? CallEnd::Hang : CallEnd::Exit});
            return;
        }
    }
    if (kind == kAbsentLine && fields.size() == 2) {
        script.absent.push_back(fields[1]);
        return;
    }
    if (kind == kUnknownLine && fields.size() == 1) {
        script.objectsAsUnknown = true;
        return;
    }
    // E.g. refuse, BeginSession, 2, 0x1234ABCD, No file (five fields) refuses the second
    // BeginSession with that text in EXCEPINFO; a sixth field must be exactly "errorinfo".
    if (kind == kRefuseLine && fields.size() >= 4 && fields.size() <= 6) {
        const auto ordinal = ParseOrdinal(fields[2]);
        const auto code = ParseHResult(fields[3]);
        const bool errorInfo = fields.size() == 6 && fields[5] == kErrorInfoMark;
        if (ordinal && code && (fields.size() < 6 || errorInfo)) {
            script.refusals.push_back({fields[1], *ordinal, {*code, fields.size() > 4 ? fields[4] : "", errorInfo}});
            return;
        }
    }
    BadScript("\"" + line + "\"");
}

}  // namespace

const Refusal* Script::RefusalOf(std::string_view method, int ordinal) const {
    // With two lines for the same call, the first in the script wins.
    for (const ScriptedRefusal& r : refusals)
        if (r.method == method && r.ordinal == ordinal) return &r.refusal;
    return nullptr;
}

void Script::Play(std::string_view method, int ordinal) const {
    // Ends are checked before refusals, so a call scripted both to hang and to be refused hangs.
    for (const ScriptedEnd& e : ends) {
        if (e.method != method || e.ordinal != ordinal) continue;
        if (e.end == CallEnd::Exit) ExitProcess(kScriptedExitCode);
        for (;;) Sleep(INFINITE);
    }
    if (const Refusal* refusal = RefusalOf(method, ordinal)) throw *refusal;
}

bool Script::IsAbsent(std::string_view progID) const {
    for (const std::string& name : absent)
        if (name == progID) return true;
    return false;
}

Script LoadScript() {
    Script script;
    const auto path = Variable(kScriptVariable);
    if (!path) return script;
    const std::string text = ReadScriptFile(*path);
    for (std::string_view line : SplitLines(text)) {
        if (line.empty()) continue;
        AddLine(script, SplitFields(line), std::string(line));
    }
    return script;
}

void Journal(const std::vector<std::string>& fields) {
    const auto path = Variable(kJournalVariable);
    // An unset variable, or a file that cannot be opened, drops the line without a word.
    if (!path) return;
    // Opening in append mode for each line and closing it on return puts the line in the file
    // before the process can hang or be ended.
    const File file(_wfopen(path->c_str(), L"ab"));
    if (!file) return;
    const std::string line = JoinFields(fields) + "\n";
    std::fwrite(line.data(), 1, line.size(), file.get());
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    // The first conversion measures the output and the second fills it; empty input returns early
    // because a zero length makes the measuring call fail.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring ToWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

}  // namespace kvr::comdouble
