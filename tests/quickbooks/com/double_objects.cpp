#include "double_objects.h"

#include <vector>

#include "double_protocol.h"

namespace kvr::comdouble {

namespace {

// What QuickBooks answers to a call out of order; the texts are the company
// simulator's.
constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x80040402);

[[noreturn]] void OutOfOrder(const char* text) { throw Refusal{kUnexpected, text}; }

enum ManagerMethod : DISPID {
    kOpenConnection = 1,
    kBeginSession,
    kGetCurrentCompanyFileName,
    kDoRequestsFromXMLString,
    kEndSession,
    kCloseConnection,
};

}  // namespace

SessionManager::SessionManager(Script script)
    : DispatchObject({L"OpenConnection", L"BeginSession", L"GetCurrentCompanyFileName", L"DoRequestsFromXMLString",
                      L"EndSession", L"CloseConnection"}),
      script_(std::move(script)) {}

// Like the simulator's, a manager let go in the middle ends what is open.
SessionManager::~SessionManager() {
    std::vector<std::string> line{kReleasedLine};
    if (inSession_) line.push_back("session");
    if (connected_) line.push_back("connection");
    Journal(line);
}

void SessionManager::Call(DISPID id, const Arguments& args, VARIANT* result) {
    switch (id) {
        case kOpenConnection: OpenConnection(args); break;
        case kBeginSession: BeginSession(args); break;
        case kGetCurrentCompanyFileName: GetCurrentCompanyFileName(args, result); break;
        case kDoRequestsFromXMLString: DoRequestsFromXMLString(args, result); break;
        case kEndSession: EndSession(args); break;
        case kCloseConnection: CloseConnection(args); break;
        default: throw Refusal{DISP_E_MEMBERNOTFOUND, {}};
    }
}

void SessionManager::Received(const char* method, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), method);
    Journal(arguments);
    ++calls_[method];
}

void SessionManager::Scripted(const char* method) {
    if (const Refusal* refusal = script_.RefusalOf(method, calls_[method])) throw *refusal;
}

void SessionManager::OpenConnection(const Arguments& args) {
    args.ExpectCount(2);
    Received("OpenConnection", {ToUtf8(args.Text(0)), ToUtf8(args.Text(1))});
    if (connected_) OutOfOrder("OpenConnection was called while a connection is open.");
    Scripted("OpenConnection");
    connected_ = true;
}

void SessionManager::BeginSession(const Arguments& args) {
    args.ExpectCount(2);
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
    SetText(result, ToWide(script_.companyFile.value_or(companyFile_)));
}

void SessionManager::DoRequestsFromXMLString(const Arguments& args, VARIANT* result) {
    args.ExpectCount(1);
    const std::wstring request = args.Text(0);
    Received("DoRequestsFromXMLString", {ToUtf8(request)});
    if (!inSession_) OutOfOrder("DoRequestsFromXMLString was called outside a session.");
    Scripted("DoRequestsFromXMLString");
    const int number = ++requests_;
    std::wstring answer = request;
    if (!script_.answers.empty()) {
        answer = ToWide(script_.answers.front());
        script_.answers.pop_front();
    }
    std::optional<Refusal> refusal;
    if (const Refusal* r = script_.RefusalOf("ToXMLString", number)) refusal = *r;
    auto* set = new ResponseSet(std::move(answer), std::move(refusal));
    if (!result) {
        set->Release();
        return;
    }
    result->vt = VT_DISPATCH;
    result->pdispVal = set;  // the caller's reference now
}

void SessionManager::EndSession(const Arguments& args) {
    args.ExpectCount(0);
    Received("EndSession", {});
    if (!inSession_) return;
    inSession_ = false;
    Scripted("EndSession");
}

void SessionManager::CloseConnection(const Arguments& args) {
    args.ExpectCount(0);
    Received("CloseConnection", {});
    if (!connected_) return;
    if (inSession_) OutOfOrder("CloseConnection was called before EndSession.");
    connected_ = false;
    Scripted("CloseConnection");
}

ResponseSet::ResponseSet(std::wstring text, std::optional<Refusal> refusal)
    : DispatchObject({L"ToXMLString"}), text_(std::move(text)), refusal_(std::move(refusal)) {}

void ResponseSet::Call(DISPID, const Arguments& args, VARIANT* result) {
    args.ExpectCount(0);
    Journal({"ToXMLString"});
    if (refusal_) throw *refusal_;
    SetText(result, text_);
}

}  // namespace kvr::comdouble
