// The QBFC13 test double's script, read from the file the environment names,
// and its journal of the calls received (formats in double_protocol.h).
#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::comdouble {

// A failure the double reports to its caller: the HRESULT and its text
// (UTF-8), in EXCEPINFO or, when throughErrorInfo, through IErrorInfo.
struct Refusal {
    HRESULT code = E_FAIL;
    std::string text;
    bool throughErrorInfo = false;
};

struct ScriptedRefusal {
    std::string method;
    int ordinal = 0;
    Refusal refusal;
};

// A call that never comes back, or that ends the process serving it, as a
// QuickBooks that hangs or a bridge that dies would.
enum class CallEnd { Hang, Exit };

struct ScriptedEnd {
    std::string method;
    int ordinal = 0;
    CallEnd end = CallEnd::Hang;
};

// The exit code of a process the script ends.
inline constexpr UINT kScriptedExitCode = 3;

struct Script {
    std::optional<std::string> companyFile;
    std::deque<std::string> answers;
    std::vector<ScriptedRefusal> refusals;
    std::vector<ScriptedEnd> ends;
    std::vector<std::string> absent;  // ProgIDs that are not there
    bool objectsAsUnknown = false;    // object results as VT_UNKNOWN

    // The refusal of the ordinal-th call of method, or null.
    const Refusal* RefusalOf(std::string_view method, int ordinal) const;
    // Hangs or ends the process at the ordinal-th call of method, if the
    // script says so; else raises its refusal, if any.
    void Play(std::string_view method, int ordinal) const;
    bool IsAbsent(std::string_view progID) const;
};

// The script the environment names, or an empty one when it names none.
// Throws Refusal (E_INVALIDARG) for a file that cannot be read or a line it
// does not understand, so that a mistyped test fails loudly.
Script LoadScript();

// Appends one line of fields to the journal the environment names, if any.
void Journal(const std::vector<std::string>& fields);

// Windows' own conversions, so that the double does not share the client's.
std::string ToUtf8(std::wstring_view text);
std::wstring ToWide(std::string_view utf8);

}  // namespace kvr::comdouble
