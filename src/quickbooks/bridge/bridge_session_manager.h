// The session manager of a 32-bit bridge program (kvrbridge.exe): for the
// 64-bit programs on a computer where QuickBooks' COM entry points are
// registered for 32-bit programs only (every QuickBooks before 2022). The
// bridge hosts the COM calls and serves the six operations over its standard
// input and output; every exchange with it has a time limit, a bridge that
// dies or does not answer is ended and surfaces as a session error with its
// text, and a bridge outlives neither its session manager nor its parent.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "quickbooks/bridge/bridge_channel.h"
#include "quickbooks/qb_session.h"

namespace kvr {

inline constexpr char kBridgeProgram[] = "kvrbridge.exe";

struct BridgeTimeLimits {
    // Starting the bridge and creating the session manager in it.
    std::chrono::milliseconds start{60'000};
    // Every call; QuickBooks may wait for the operator (to allow the program,
    // to close a dialog) before it answers opening a connection or a session.
    std::chrono::milliseconds call{600'000};
};

// The bridge beside this program's executable.
std::filesystem::path BridgeBesideProgram();

class BridgeSessionManager final : public IQBSessionManager {
public:
    // Starts the bridge and has it create its session manager; raises
    // EQBSessionError with the bridge's error (kQBErrClassNotRegistered when
    // neither entry point is registered for 32-bit programs either), or with
    // a text that says why the bridge could not be started.
    explicit BridgeSessionManager(std::filesystem::path program, BridgeTimeLimits limits = {});
    ~BridgeSessionManager() override;
    BridgeSessionManager(const BridgeSessionManager&) = delete;
    BridgeSessionManager& operator=(const BridgeSessionManager&) = delete;

    void OpenConnection(const std::string& appID, const std::string& appName) override;
    void BeginSession(const std::string& qbFile, int openMode) override;
    std::string GetCurrentCompanyFileName() override;
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override;
    void EndSession() override;
    void CloseConnection() override;
    std::string Description() const override;

    // The running bridge's process id, 0 when none runs.
    DWORD ProcessId() const;

private:
    std::filesystem::path program_;
    BridgeTimeLimits limits_;
    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    HANDLE toBridge_ = nullptr;
    HANDLE fromBridge_ = nullptr;
    DWORD processId_ = 0;
    std::string entryPoint_;
    bool connected_ = false;
    bool inSession_ = false;

    void Start();
    void Stop();
    // Sends the request and returns the results of an "ok" answer; raises
    // the bridge's error, or ends the bridge and raises why it gave none.
    bridge::Message Call(const bridge::Message& request, std::chrono::milliseconds limit);
    [[noreturn]] void Lost(std::string_view operation, bridge::ReadEnd end, std::chrono::milliseconds limit);
};

// The session manager through the bridge beside the program, for a 64-bit
// program that found none in its own process (inProcessFailure). Raises
// kQBErrClassNotRegistered, with a text naming what was looked for in which
// bitness, when the bridge finds none either or cannot be started.
std::unique_ptr<IQBSessionManager> SessionManagerThroughBridge(const std::exception& inProcessFailure);

}  // namespace kvr
