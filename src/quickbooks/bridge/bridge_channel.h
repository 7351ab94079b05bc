// The messages between the 64-bit programs and the 32-bit bridge that hosts
// QuickBooks' session manager for them: each message a list of texts, sent
// over a pipe as a 32-bit length and the texts, each with its own length.
// A request is the operation's name and its arguments; an answer starts with
// "ok" and the results, or with "error", the HRESULT in hexadecimal and the
// error's text.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::bridge {

using Message = std::vector<std::string>;

inline constexpr std::string_view kAnswerOk = "ok";
inline constexpr std::string_view kAnswerError = "error";

// The operations, one for each of the session manager's (plus its creation).
inline constexpr std::string_view kOpCreate = "create";
inline constexpr std::string_view kOpOpenConnection = "OpenConnection";
inline constexpr std::string_view kOpBeginSession = "BeginSession";
inline constexpr std::string_view kOpCompanyFileName = "GetCurrentCompanyFileName";
inline constexpr std::string_view kOpRequest = "DoRequestsFromXMLString";
inline constexpr std::string_view kOpEndSession = "EndSession";
inline constexpr std::string_view kOpCloseConnection = "CloseConnection";

// Larger messages are refused as corrupt: no request or answer comes near.
inline constexpr std::uint32_t kMaxMessageBytes = 1u << 30;

// The bytes of a message and back. Decode returns false for bytes that are
// not exactly one whole message.
std::string Encode(const Message& message);
bool Decode(std::string_view bytes, Message& message);

// Why a read ended without a message.
enum class ReadEnd { Received, Closed, TimedOut, Corrupt };

// Writes all of a message; false when the pipe is broken.
bool WriteMessage(HANDLE pipe, const Message& message);

// Reads one message, waiting as long as it takes; for the bridge's side.
ReadEnd ReadMessage(HANDLE pipe, Message& message);

// Reads one message from an anonymous pipe, giving up at the limit; for the
// program's side, which must never hang on a bridge that does not answer.
ReadEnd ReadMessage(HANDLE pipe, Message& message, std::chrono::milliseconds limit);

}  // namespace kvr::bridge
