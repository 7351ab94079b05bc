/*
 * Implements the double's three kinds of object on DispatchObject: a session manager and a request
 * processor that keep connection and session state, and the response sets that the manager hands
 * out. Each manager and processor method reads its arguments and journals the call before it
 * checks the order, so refused calls appear in the journal too. A call out of order is refused
 * with the simulator's text; otherwise the call is handed to the script. Answers come from the
 * script's queue or echo the request. The script can also override the company file, refuse a
 * response's ToXMLString, or hand response sets as IUnknown.
 */
#include "double_objects.h"

#include <vector>

#include "double_protocol.h"

namespace kvr::comdouble {

namespace {

// What QuickBooks answers to a call out of order; the texts are the company
// simulator's.
constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x80040402);

// Thrown before any state changes, so the refused call leaves the object as it was.
[[noreturn]] void OutOfOrder(const char* text) { throw Refusal{kUnexpected, text}; }

// These values must follow the order of the names given to the constructor, since a dispatch id is
// a list position counted from 1: OpenConnection is 1 and CloseConnection is 6.
enum ManagerMethod : DISPID {
    kOpenConnection = 1,
    kBeginSession,
    kGetCurrentCompanyFileName,
    kDoRequestsFromXMLString,
    kEndSession,
    kCloseConnection,
};

// The last field is the pointer width in bits, "64" in a 64-bit process.
void JournalCreation(const char* progID) { Journal({kCreatedLine, progID, std::to_string(sizeof(void*) * 8)}); }

// A clean shutdown journals just the released line. A session or connection still open at release
// adds "session" or "connection".
void JournalRelease(bool inSession, bool connected) {
    std::vector<std::string> line{kReleasedLine};
    if (inSession) line.push_back("session");
    if (connected) line.push_back("connection");
    Journal(line);
}

// The next request's answer: the script's, else the request itself.
std::wstring NextAnswer(Script& script, const std::wstring& request) {
    // Answers are taken front first, one for each request; once none are left, the request comes
    // back as its own answer.
    if (script.answers.empty()) return request;
    std::wstring answer = ToWide(script.answers.front());
    script.answers.pop_front();
    return answer;
}

}  // namespace

// GetCurrentCompanyFileName is a property in both, so that a caller must
// call it as one.
SessionManager::SessionManager(Script script)
    : ScriptedObject({L"OpenConnection", L"BeginSession", L"GetCurrentCompanyFileName", L"DoRequestsFromXMLString",
                      L"EndSession", L"CloseConnection"},
                     {L"GetCurrentCompanyFileName"}, std::move(script)) {
    JournalCreation(kQBFC13ProgID);
}

// Like the simulator's, a manager let go in the middle ends what is open.
SessionManager::~SessionManager() { JournalRelease(inSession_, connected_); }

void SessionManager::Call(DISPID id, const Arguments& args, VARIANT* result) {
    switch (id) {
        case kOpenConnection: OpenConnection(args); break;
        case kBeginSession: BeginSession(args); break;
        case kGetCurrentCompanyFileName: GetCurrentCompanyFileName(args, result); break;
        case kDoRequestsFromXMLString: DoRequestsFromXMLString(args, result); break;
        case kEndSession: EndSession(args); break;
        case kCloseConnection: CloseConnection(args); break;
        // Invoke rejects ids outside the list before Call runs.
        default: throw Refusal{DISP_E_MEMBERNOTFOUND, {}};
    }
}

void ScriptedObject::Received(const char* method, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), method);
    Journal(arguments);
    // The count goes up after journaling, so the first call of a method counts 1.
    ++calls_[method];
}

// Hands the script the method and its count from Received, for example 1 for the first
// BeginSession.
void ScriptedObject::Scripted(const char* method) { script_.Play(method, calls_[method]); }

void SessionManager::OpenConnection(const Arguments& args) {
    args.ExpectCount(2);
    Received("OpenConnection", {ToUtf8(args.Text(0)), ToUtf8(args.Text(1))});
    if (connected_) OutOfOrder("OpenConnection was called while a connection is open.");
    Scripted("OpenConnection");
    // Set only after the script has played, so a scripted refusal leaves the manager unconnected.
    connected_ = true;
}

void SessionManager::BeginSession(const Arguments& args) {
    args.ExpectCount(2);
    // Both arguments convert before journaling, so a mismatched type fails the call with no
    // journal line.
    const std::string file = ToUtf8(args.Text(0));
    const int mode = args.Integer(1);
    Received("BeginSession", {file, std::to_string(mode)});
    if (!connected_) OutOfOrder("BeginSession was called before OpenConnection.");
    if (inSession_) OutOfOrder("BeginSession was called while a session is active.");
    if (mode < 0 || mode > 2) throw Refusal{kUnexpected, "BeginSession was called with an unknown open mode."};
    Scripted("BeginSession");
    inSession_ = true;
    companyFile_ = file;
}

void SessionManager::GetCurrentCompanyFileName(const Arguments& args, VARIANT* result) {
    args.ExpectCount(0);
    Received("GetCurrentCompanyFileName", {});
    if (!inSession_) OutOfOrder("GetCurrentCompanyFileName was called outside a session.");
    Scripted("GetCurrentCompanyFileName");
    // A company file set in the script overrides the one the session began with.
    SetText(result, ToWide(script_.companyFile.value_or(companyFile_)));
}

void SessionManager::DoRequestsFromXMLString(const Arguments& args, VARIANT* result) {
    args.ExpectCount(1);
    const std::wstring request = args.Text(0);
    Received("DoRequestsFromXMLString", {ToUtf8(request)});
    if (!inSession_) OutOfOrder("DoRequestsFromXMLString was called outside a session.");
    Scripted("DoRequestsFromXMLString");
    // Requests are numbered from 1 for each manager. The script's ToXMLString refusal for that
    // number is copied into this response only: a refusal for request 2 fails the second response,
    // not the first.
    const int number = ++requests_;
    std::wstring answer = NextAnswer(script_, request);
    std::optional<Refusal> refusal;
    if (const Refusal* r = script_.RefusalOf("ToXMLString", number)) refusal = *r;
    // The set starts with one reference, which goes either to the caller or to the Release below.
    auto* set = new ResponseSet(std::move(answer), std::move(refusal));
    if (!result) {
        set->Release();
        return;
    }
    // the caller's reference now
    if (script_.objectsAsUnknown) {
        result->vt = VT_UNKNOWN;
        result->punkVal = set;
    } else {
        result->vt = VT_DISPATCH;
        result->pdispVal = set;
    }
}

void SessionManager::EndSession(const Arguments& args) {
    args.ExpectCount(0);
    Received("EndSession", {});
    // Outside a session the call is journaled but otherwise ignored, and the script is not played.
    if (!inSession_) return;
    // Cleared before the script plays, so even a refused EndSession ends the session and a later
    // CloseConnection is accepted.
    inSession_ = false;
    Scripted("EndSession");
}

void SessionManager::CloseConnection(const Arguments& args) {
    args.ExpectCount(0);
    Received("CloseConnection", {});
    if (!connected_) return;
    if (inSession_) OutOfOrder("CloseConnection was called before EndSession.");
    // As with EndSession, the connection is closed even if the script then refuses.
    connected_ = false;
    Scripted("CloseConnection");
}

namespace {

enum ProcessorMethod : DISPID {
    kRpOpenConnection2 = 1,
    kRpBeginSession,
    kRpGetCurrentCompanyFileName,
    kRpProcessRequest,
    kRpEndSession,
    kRpCloseConnection,
};

}  // namespace

RequestProcessor::RequestProcessor(Script script)
    : ScriptedObject({L"OpenConnection2", L"BeginSession", L"GetCurrentCompanyFileName", L"ProcessRequest",
                      L"EndSession", L"CloseConnection"},
                     {L"GetCurrentCompanyFileName"}, std::move(script)) {
    JournalCreation(kRequestProcessorProgID);
}

// A nonempty ticket marks an open session.
RequestProcessor::~RequestProcessor() { JournalRelease(!ticket_.empty(), connected_); }

void RequestProcessor::Call(DISPID id, const Arguments& args, VARIANT* result) {
    switch (id) {
        case kRpOpenConnection2: OpenConnection2(args); break;
        case kRpBeginSession: BeginSession(args, result); break;
        case kRpGetCurrentCompanyFileName: GetCurrentCompanyFileName(args, result); break;
        case kRpProcessRequest: ProcessRequest(args, result); break;
        case kRpEndSession: EndSession(args); break;
        case kRpCloseConnection: CloseConnection(args); break;
        default: throw Refusal{DISP_E_MEMBERNOTFOUND, {}};
    }
}

void RequestProcessor::ExpectTicket(const char* method, const std::string& ticket) const {
    // Refuses the call both when no session is open and when the ticket is not the current one.
    if (ticket_.empty() || ticket != ticket_)
        throw Refusal{kUnexpected, std::string(method) + " was called with a ticket of no open session."};
}

void RequestProcessor::OpenConnection2(const Arguments& args) {
    args.ExpectCount(3);
    const int type = args.Integer(2);
    Received("OpenConnection2", {ToUtf8(args.Text(0)), ToUtf8(args.Text(1)), std::to_string(type)});
    if (connected_) OutOfOrder("OpenConnection2 was called while a connection is open.");
    Scripted("OpenConnection2");
    connected_ = true;
}

void RequestProcessor::BeginSession(const Arguments& args, VARIANT* result) {
    args.ExpectCount(2);
    const std::string file = ToUtf8(args.Text(0));
    const int mode = args.Integer(1);
    Received("BeginSession", {file, std::to_string(mode)});
    if (!connected_) OutOfOrder("BeginSession was called before OpenConnection2.");
    if (!ticket_.empty()) OutOfOrder("BeginSession was called while a session is active.");
    if (mode < 0 || mode > 2) throw Refusal{kUnexpected, "BeginSession was called with an unknown open mode."};
    Scripted("BeginSession");
    // tickets_ is never reset, so a second session on the same object gets "{ticket-2}"; the
    // ticket is returned as the call's text.
    ticket_ = "{ticket-" + std::to_string(++tickets_) + "}";
    companyFile_ = file;
    SetText(result, ToWide(ticket_));
}

void RequestProcessor::GetCurrentCompanyFileName(const Arguments& args, VARIANT* result) {
    args.ExpectCount(1);
    const std::string ticket = ToUtf8(args.Text(0));
    Received("GetCurrentCompanyFileName", {ticket});
    ExpectTicket("GetCurrentCompanyFileName", ticket);
    Scripted("GetCurrentCompanyFileName");
    SetText(result, ToWide(script_.companyFile.value_or(companyFile_)));
}

void RequestProcessor::ProcessRequest(const Arguments& args, VARIANT* result) {
    args.ExpectCount(2);
    const std::string ticket = ToUtf8(args.Text(0));
    const std::wstring request = args.Text(1);
    Received("ProcessRequest", {ticket, ToUtf8(request)});
    ExpectTicket("ProcessRequest", ticket);
    Scripted("ProcessRequest");
    // Unlike the manager, the processor returns the answer as text, not as a response set.
    SetText(result, NextAnswer(script_, request));
}

void RequestProcessor::EndSession(const Arguments& args) {
    args.ExpectCount(1);
    const std::string ticket = ToUtf8(args.Text(0));
    Received("EndSession", {ticket});
    // Unlike the manager's EndSession, this one refuses outside a session, since the ticket must
    // match.
    ExpectTicket("EndSession", ticket);
    ticket_.clear();
    Scripted("EndSession");
}

void RequestProcessor::CloseConnection(const Arguments& args) {
    args.ExpectCount(0);
    Received("CloseConnection", {});
    if (!connected_) return;
    if (!ticket_.empty()) OutOfOrder("CloseConnection was called before EndSession.");
    connected_ = false;
    Scripted("CloseConnection");
}

ResponseSet::ResponseSet(std::wstring text, std::optional<Refusal> refusal)
    : DispatchObject({L"ToXMLString"}), text_(std::move(text)), refusal_(std::move(refusal)) {}

// The only member has id 1, so the id goes unchecked. Each call is journaled, and a stored refusal
// is thrown again on every call.
void ResponseSet::Call(DISPID, const Arguments& args, VARIANT* result) {
    args.ExpectCount(0);
    Journal({"ToXMLString"});
    if (refusal_) throw *refusal_;
    SetText(result, text_);
}

}  // namespace kvr::comdouble
