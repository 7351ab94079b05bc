// What the COM tests and their QBFC13 test double agree on: the environment
// variables naming the double's script and journal, the line format of both
// files, and the export that counts the double's live objects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr::comdouble {

// The script file (UTF-8 lines) the session manager answers from; read when
// the session manager object is created. Without it every call succeeds and
// every request is answered with its own text.
inline constexpr wchar_t kScriptVariable[] = L"KVR_QBFC_DOUBLE_SCRIPT";
// The journal file (UTF-8 lines) each call received is appended to.
inline constexpr wchar_t kJournalVariable[] = L"KVR_QBFC_DOUBLE_JOURNAL";

// long __stdcall LiveObjects(): the session managers and response sets not
// yet released in this process.
inline constexpr char kLiveObjectsExport[] = "LiveObjects";
using LiveObjectsFunction = long(__stdcall*)();

inline constexpr char kDllName[] = "qbfc_double.dll";

// Script lines, fields separated by tabs:
//   company TEXT                     what GetCurrentCompanyFileName answers
//                                    (else the file BeginSession was given)
//   answer TEXT                      the next request's response text
//   refuse METHOD N 0xHRESULT [TEXT [errorinfo]]
//                                    the Nth call of METHOD fails; the text
//                                    comes in EXCEPINFO, or with "errorinfo"
//                                    through IErrorInfo. For ToXMLString, N
//                                    counts requests: the Nth response refuses.
//   hang METHOD N                    the Nth call of METHOD never returns
//   exit METHOD N                    the Nth call of METHOD ends the process
//                                    serving it (exit code 3)
//   absent PROGID                    creating PROGID fails as for a class
//                                    that is not registered
//   unknown                          object results come as VT_UNKNOWN
// Journal lines: "Created", the ProgID and the bitness (32 or 64) of the
// process that created it; the method's name and its arguments as received
// (numbers in decimal); "Released" when the last reference to a session
// manager or request processor goes, followed by "session" and "connection"
// for what was still open.
inline constexpr char kCompanyLine[] = "company";
inline constexpr char kAnswerLine[] = "answer";
inline constexpr char kRefuseLine[] = "refuse";
inline constexpr char kErrorInfoMark[] = "errorinfo";
inline constexpr char kReleasedLine[] = "Released";
inline constexpr char kHangLine[] = "hang";
inline constexpr char kExitLine[] = "exit";
inline constexpr char kAbsentLine[] = "absent";
inline constexpr char kUnknownLine[] = "unknown";
inline constexpr char kCreatedLine[] = "Created";

inline constexpr char kQBFC13ProgID[] = "QBFC13.QBSessionManager";
inline constexpr char kRequestProcessorProgID[] = "QBXMLRP2.RequestProcessor";
// The 32-bit build of the double, registered for 32-bit programs.
inline constexpr char kDllName32[] = "qbfc_double32.dll";

// One line of fields; tab, CR, LF and backslash within a field are written
// as \t, \r, \n and \\, so that any text fits on one line. No line end.
std::string JoinFields(const std::vector<std::string>& fields);

// The fields of one line (without its line end). A backslash before any
// other character, or at the end, stands for itself.
std::vector<std::string> SplitFields(std::string_view line);

// The lines of a text, each without its LF; a last line without LF counts.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace kvr::comdouble
