// The session manager through the 32-bit bridge.
#include "quickbooks/bridge/bridge_session_manager.h"

#include <cstdio>
#include <cstdlib>

#include "quickbooks/qb_error.h"

namespace kvr {

namespace {

using bridge::Message;
using bridge::ReadEnd;

// Large enough that a request never waits for the bridge to read it.
constexpr DWORD kPipeBytes = 1u << 20;
// How long a bridge that was told to go may take to end what is open.
constexpr DWORD kEndingMilliseconds = 10'000;

// Names the bridge by its file name in every error text.
std::string BridgeName(const std::filesystem::path& program) {
    return "The 32-bit bridge to QuickBooks (" + program.filename().string() + ")";
}

// Rounds up to whole seconds: 1500 ms gives "2 seconds", and 1000 ms gives "1 second".
std::string Seconds(std::chrono::milliseconds limit) {
    const long long seconds = (limit.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Nulls the handle, so Stop can run any number of times and after a partial Start.
void CloseIfOpen(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

// The quotes keep a path with spaces as one argument.
std::wstring Quoted(const std::filesystem::path& program) { return L"\"" + program.wstring() + L"\""; }

}  // namespace

// GetModuleFileNameW returns the buffer size when the path was cut short. The buffer is then
// doubled (260, 520, 1040, ...) until the path fits.
std::filesystem::path BridgeBesideProgram() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD got;
    while ((got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    path.resize(got);
    return std::filesystem::path(path).parent_path() / kBridgeProgram;
}

// Start runs here, so a constructed manager has a running bridge that has already answered
// "create".
BridgeSessionManager::BridgeSessionManager(std::filesystem::path program, BridgeTimeLimits limits)
    : program_(std::move(program)), limits_(limits) {
    Start();
}

BridgeSessionManager::~BridgeSessionManager() { Stop(); }

void BridgeSessionManager::Start() {
    // Both pipes are made inheritable so the bridge gets its ends. Our own ends are then made
    // non-inheritable. If the bridge also held our write end, closing toBridge_ would never show
    // it the end of its input.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE bridgeIn = nullptr, bridgeOut = nullptr;
    const bool piped = CreatePipe(&bridgeIn, &toBridge_, &inherit, kPipeBytes) &&
                       CreatePipe(&fromBridge_, &bridgeOut, &inherit, kPipeBytes) &&
                       SetHandleInformation(toBridge_, HANDLE_FLAG_INHERIT, 0) &&
                       SetHandleInformation(fromBridge_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = bridgeIn;
    startup.hStdOutput = bridgeOut;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = Quoted(program_);
    // The bridge starts suspended so it is in the job before it runs.
    const bool started = piped && CreateProcessW(program_.wstring().c_str(), commandLine.data(), nullptr, nullptr,
                                                 TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                                                 &startup, &process);
    // The error is saved before the CloseHandle calls can replace it.
    const DWORD error = GetLastError();
    // Once the bridge holds its own copies, ours are closed. When the bridge ends, the read end
    // then sees a broken pipe instead of waiting forever.
    CloseIfOpen(bridgeIn);
    CloseIfOpen(bridgeOut);
    if (!started) {
        // Stop closes any pipe ends made before the failure.
        Stop();
        throw EQBSessionError(0, BridgeName(program_) + " could not be started from " + program_.string() +
                                     " (Windows error " + std::to_string(error) + ").");
    }
    // Ends with the last handle to the job, ours: when this program ends,
    // however it ends, the bridge goes with it.
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &info, sizeof info) ||
            !AssignProcessToJobObject(job_, process.hProcess))
            CloseIfOpen(job_);  // the bridge still ends when its input closes
    }
    process_ = process.hProcess;
    processId_ = process.dwProcessId;
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    // The "create" answer's first result is the name of the entry point the bridge found. It is
    // used only by Description.
    const Message created = Call({std::string(bridge::kOpCreate)}, limits_.start);
    entryPoint_ = created.empty() ? std::string() : created.front();
}

// Closing its input tells the bridge to release QuickBooks and end; one that
// does not is ended.
void BridgeSessionManager::Stop() {
    // Closing the input first is the signal to end. The bridge is given up to 10 seconds, then
    // terminated. Only after that are the other handles closed.
    CloseIfOpen(toBridge_);
    // With no process (a failed Start) the wait is skipped.
    if (process_ && WaitForSingleObject(process_, kEndingMilliseconds) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseIfOpen(fromBridge_);
    CloseIfOpen(process_);
    CloseIfOpen(job_);
    processId_ = 0;
    connected_ = false;
    inSession_ = false;
}

DWORD BridgeSessionManager::ProcessId() const { return processId_; }

// Builds the error text, ends the bridge and clears all state through Stop, then throws. A later
// OpenConnection starts a new bridge.
void BridgeSessionManager::Lost(std::string_view operation, ReadEnd end, std::chrono::milliseconds limit) {
    std::string text = BridgeName(program_);
    // A silent or garbled bridge cannot be trusted to finish, so it is killed at once.
    if (end == ReadEnd::TimedOut) {
        TerminateProcess(process_, 1);
        text += " gave no answer to " + std::string(operation) + " within " + Seconds(limit) + " and was stopped.";
    } else if (end == ReadEnd::Corrupt) {
        TerminateProcess(process_, 1);
        text += " answered " + std::string(operation) + " with a message that cannot be read, and was stopped.";
    } else {
        DWORD code = 0;
        // A bridge whose pipe closed is given time to exit so that its exit code is real. Codes
        // below 0x10000 print in decimal, larger ones as eight hex digits.
        if (WaitForSingleObject(process_, kEndingMilliseconds) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
        GetExitCodeProcess(process_, &code);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        text += " ended during " + std::string(operation) + " (exit code " +
                (code < 0x10000 ? std::to_string(code) : std::string(hex)) + ").";
    }
    Stop();
    throw EQBSessionError(0, text);
}

// Every call writes one request and reads one answer, each under limit.
Message BridgeSessionManager::Call(const Message& request, std::chrono::milliseconds limit) {
    const std::string& operation = request.front();
    if (!process_) throw EQBSessionError(0, BridgeName(program_) + " is not running.");
    // A failed write is reported as the bridge having ended.
    if (!bridge::WriteMessage(toBridge_, request)) Lost(operation, ReadEnd::Closed, limit);
    Message answer;
    const ReadEnd end = bridge::ReadMessage(fromBridge_, answer, limit);
    if (end != ReadEnd::Received) Lost(operation, end, limit);
    // The results of an "ok" answer are everything after "ok", possibly none.
    if (!answer.empty() && answer.front() == bridge::kAnswerOk) {
        answer.erase(answer.begin());
        return answer;
    }
    // An error answer counts only when it has exactly three fields and the second is nothing but
    // hex digits. For example, {"error","0000001F",text} raises code 31 with text. Anything else
    // is treated as corrupt and kills the bridge.
    if (answer.size() == 3 && answer.front() == bridge::kAnswerError) {
        char* rest = nullptr;
        const unsigned long code = std::strtoul(answer[1].c_str(), &rest, 16);
        if (!answer[1].empty() && rest && *rest == '\0') throw EQBSessionError(static_cast<QBResult>(code), answer[2]);
    }
    Lost(operation, ReadEnd::Corrupt, limit);
}

void BridgeSessionManager::OpenConnection(const std::string& appID, const std::string& appName) {
    // Start may throw here just as it does in the constructor.
    if (!process_) Start();  // a bridge lost earlier is replaced between conversations
    Call({std::string(bridge::kOpOpenConnection), appID, appName}, limits_.call);
    // Set only after the call succeeds, since Call throws on any failure.
    connected_ = true;
}

void BridgeSessionManager::BeginSession(const std::string& qbFile, int openMode) {
    Call({std::string(bridge::kOpBeginSession), qbFile, std::to_string(openMode)}, limits_.call);
    inSession_ = true;
}

std::string BridgeSessionManager::GetCurrentCompanyFileName() {
    const Message results = Call({std::string(bridge::kOpCompanyFileName)}, limits_.call);
    // An "ok" with no result gives an empty name.
    return results.empty() ? std::string() : results.front();
}

namespace {

// The bridge asks its response set for the text at once.
class BridgedResponse final : public IQBResponseSet {
public:
    // Holds text already fetched by the bridge, so ToXMLString makes no further call.
    explicit BridgedResponse(std::string text) : text_(std::move(text)) {}
    std::string ToXMLString() override { return text_; }

private:
    std::string text_;
};

}  // namespace

std::unique_ptr<IQBResponseSet> BridgeSessionManager::DoRequestsFromXMLString(const std::string& request) {
    Message results = Call({std::string(bridge::kOpRequest), request}, limits_.call);
    // An "ok" with no result becomes an empty response text.
    return std::make_unique<BridgedResponse>(results.empty() ? std::string() : std::move(results.front()));
}

// A bridge lost on the way has taken the session and the connection with
// it: QuickBooks ends what a process that is gone left open.
void BridgeSessionManager::EndSession() {
    // With no bridge running there is nothing to end. EndSession is a no-op then, not an error.
    if (!inSession_ || !process_) return;
    // Cleared before the call, so a failing EndSession is not sent again later.
    inSession_ = false;
    Call({std::string(bridge::kOpEndSession)}, limits_.call);
}

void BridgeSessionManager::CloseConnection() {
    if (!connected_ || !process_) return;
    // Cleared before the call for the same reason as in EndSession.
    connected_ = false;
    Call({std::string(bridge::kOpCloseConnection)}, limits_.call);
}

std::string BridgeSessionManager::Description() const {
    return entryPoint_ + ", through the 32-bit bridge (" + program_.filename().string() + ")";
}

// A bridge that reports no registered entry point gets a text naming both entry points and both
// bitnesses. Any other failure combines the in-process failure's text with the bridge's.
std::unique_ptr<IQBSessionManager> SessionManagerThroughBridge(const std::exception& inProcessFailure) {
    try {
        return std::make_unique<BridgeSessionManager>(BridgeBesideProgram());
    } catch (const EQBSessionError& e) {
        if (e.HResult() == kQBErrClassNotRegistered) {
            throw EQBSessionError(kQBErrClassNotRegistered,
                                  "Neither QuickBooks' request processor (QBXMLRP2.RequestProcessor) nor the QBFC13 "
                                  "session manager (QBFC13.QBSessionManager) is registered on this computer, for "
                                  "64-bit programs nor, through the bridge, for 32-bit programs.");
        }
        // Start failures and a lost bridge carry code 0. These are raised as
        // kQBErrClassNotRegistered, so callers see one code for "no session manager anywhere".
        throw EQBSessionError(e.HResult() ? e.HResult() : kQBErrClassNotRegistered,
                              std::string(inProcessFailure.what()) + " " + e.what());
    }
}

}  // namespace kvr
