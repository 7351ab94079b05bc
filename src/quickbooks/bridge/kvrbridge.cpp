// kvrbridge: the 32-bit program that hosts QuickBooks' session manager for
// the 64-bit programs beside it, where QuickBooks registered its COM entry
// points for 32-bit programs only. It serves the messages of its parent on
// standard input and answers on standard output (bridge_channel.h), one
// at a time, until its input closes; then it releases the session manager,
// which ends whatever was left open, and ends.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "quickbooks/bridge/bridge_channel.h"
#include "quickbooks/com_session_manager.h"
#include "quickbooks/qb_error.h"

namespace {

using kvr::bridge::Message;

Message Ok(std::string result = {}) { return {std::string(kvr::bridge::kAnswerOk), std::move(result)}; }

Message Error(kvr::QBResult code, const std::string& text) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code));
    return {std::string(kvr::bridge::kAnswerError), hex, text};
}

bool Is(const Message& request, std::string_view operation, std::size_t arguments) {
    return request.front() == operation && request.size() == arguments + 1;
}

int OpenMode(const std::string& text) {
    int mode = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || mode > 1000) return -1;
        mode = mode * 10 + (c - '0');
    }
    return text.empty() ? -1 : mode;
}

// One operation on the session manager, which exists after "create".
Message Serve(std::unique_ptr<kvr::ComSessionManager>& manager, const Message& request) {
    namespace op = kvr::bridge;
    if (Is(request, op::kOpCreate, 0)) {
        if (!manager) manager = std::make_unique<kvr::ComSessionManager>();
        return Ok(kvr::EntryPointName(manager->EntryPoint()));
    }
    if (!manager) return Error(kvr::kQBErrOrder, "The bridge was asked for a call before its session manager was made.");
    if (Is(request, op::kOpOpenConnection, 2)) {
        manager->OpenConnection(request[1], request[2]);
        return Ok();
    }
    if (Is(request, op::kOpBeginSession, 2)) {
        manager->BeginSession(request[1], OpenMode(request[2]));
        return Ok();
    }
    if (Is(request, op::kOpCompanyFileName, 0)) return Ok(manager->GetCurrentCompanyFileName());
    if (Is(request, op::kOpRequest, 1)) return Ok(manager->DoRequestsFromXMLString(request[1])->ToXMLString());
    if (Is(request, op::kOpEndSession, 0)) {
        manager->EndSession();
        return Ok();
    }
    if (Is(request, op::kOpCloseConnection, 0)) {
        manager->CloseConnection();
        return Ok();
    }
    return Error(kvr::kQBErrOrder, "The bridge does not know the call \"" + request.front() + "\".");
}

}  // namespace

int main() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::unique_ptr<kvr::ComSessionManager> manager;
    Message request;
    while (kvr::bridge::ReadMessage(input, request) == kvr::bridge::ReadEnd::Received && !request.empty()) {
        Message answer;
        try {
            answer = Serve(manager, request);
        } catch (const kvr::EQBSessionError& e) {
            answer = Error(e.HResult(), e.what());
        } catch (const std::exception& e) {
            answer = Error(kvr::kQBErrUnexpected, e.what());
        }
        if (!kvr::bridge::WriteMessage(output, answer)) break;
    }
    manager.reset();
    return 0;
}
