// The bridge's messages on the pipe.
#include "quickbooks/bridge/bridge_channel.h"

#include <cstring>

namespace kvr::bridge {

namespace {

// Writes the length as four bytes, low byte first: 300 becomes 0x2C, 0x01, 0x00, 0x00.
void AppendLength(std::string& bytes, std::uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((length >> shift) & 0xFF);
}

// Reads the four-byte little-endian length written by AppendLength and drops it from the view. It
// returns false, leaving the view untouched, when fewer than four bytes remain.
bool TakeLength(std::string_view& bytes, std::uint32_t& length) {
    if (bytes.size() < 4) return false;
    length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    bytes.remove_prefix(4);
    return true;
}

// Blocks until exactly size bytes are read, asking for at most 64 KiB per ReadFile. A failed read
// or a zero-byte read counts as the pipe having ended.
bool ReadExactly(HANDLE pipe, char* buffer, std::size_t size) {
    while (size > 0) {
        DWORD got = 0;
        const DWORD ask = size > 65536 ? 65536 : static_cast<DWORD>(size);
        // A zero-byte success would otherwise loop forever.
        if (!ReadFile(pipe, buffer, ask, &got, nullptr) || got == 0) return false;
        buffer += got;
        size -= got;
    }
    return true;
}

// Waits until the pipe holds size bytes or the deadline passes; an
// anonymous pipe has no waiting read with a time limit, so it is looked at
// often, more rarely the longer the wait.
ReadEnd AwaitBytes(HANDLE pipe, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    DWORD pause = 0;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return ReadEnd::Closed;
        // Returning at 64 KiB matters because a message larger than the pipe's buffer can never be
        // wholly available, and waiting for all of it would always time out. ReadTimed then takes
        // what is there and waits again for the rest.
        if (available >= size || available >= 65536) return ReadEnd::Received;
        if (std::chrono::steady_clock::now() >= deadline) return ReadEnd::TimedOut;
        // The first pass sleeps 0 ms, which only yields. Each later pass sleeps one millisecond
        // longer, up to a 10 ms pause.
        Sleep(pause);
        if (pause < 10) ++pause;
    }
}

// Reads size bytes before the deadline in pieces of whatever the pipe holds. Because each piece is
// already in the pipe, the blocking ReadExactly returns at once. The one deadline covers every
// piece.
ReadEnd ReadTimed(HANDLE pipe, char* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    while (size > 0) {
        const ReadEnd waited = AwaitBytes(pipe, size, deadline);
        if (waited != ReadEnd::Received) return waited;
        DWORD available = 0;
        // The second peek gets the current count, which may have grown since AwaitBytes looked.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return ReadEnd::Closed;
        const std::size_t take = available < size ? available : size;
        if (!ReadExactly(pipe, buffer, take)) return ReadEnd::Closed;
        buffer += take;
        size -= take;
    }
    return ReadEnd::Received;
}

// The length first, checked before anything is made for the rest.
template <typename ReadBytes>
ReadEnd ReadFramed(Message& message, ReadBytes readBytes) {
    char head[4];
    ReadEnd end = readBytes(head, sizeof head);
    if (end != ReadEnd::Received) return end;
    std::string_view headView(head, sizeof head);
    std::uint32_t size = 0;
    TakeLength(headView, size);
    // This check runs before the resize, so a corrupt length cannot make it allocate up to 4 GiB.
    if (size > kMaxMessageBytes) return ReadEnd::Corrupt;
    // The header is kept in front of the body because Decode expects the whole framed message. A
    // length of 0 reads nothing more and decodes to an empty message.
    std::string bytes(head, sizeof head);
    bytes.resize(4 + static_cast<std::size_t>(size));
    end = readBytes(bytes.data() + 4, size);
    if (end != ReadEnd::Received) return end;
    return Decode(bytes, message) ? ReadEnd::Received : ReadEnd::Corrupt;
}

}  // namespace

// Example: {"ok","x"} gives a body of 4+2 plus 4+1, 11 bytes, behind a header holding 11, 15 bytes
// in all.
std::string Encode(const Message& message) {
    std::string body;
    for (const std::string& field : message) {
        AppendLength(body, static_cast<std::uint32_t>(field.size()));
        body += field;
    }
    std::string bytes;
    bytes.reserve(body.size() + 4);
    AppendLength(bytes, static_cast<std::uint32_t>(body.size()));
    return bytes + body;
}

bool Decode(std::string_view bytes, Message& message) {
    message.clear();
    std::uint32_t total = 0;
    // The stated total must equal the bytes after the header exactly, so trailing or missing bytes
    // are refused.
    if (!TakeLength(bytes, total) || total != bytes.size()) return false;
    while (!bytes.empty()) {
        std::uint32_t length = 0;
        // A field length that runs past the end of the bytes makes the message corrupt.
        if (!TakeLength(bytes, length) || length > bytes.size()) return false;
        message.emplace_back(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return true;
}

// Writes in pieces of at most 64 KiB. Writing zero bytes is treated as a broken pipe so the loop
// always ends.
bool WriteMessage(HANDLE pipe, const Message& message) {
    const std::string bytes = Encode(message);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = left > 65536 ? 65536 : static_cast<DWORD>(left);
        if (!WriteFile(pipe, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

ReadEnd ReadMessage(HANDLE pipe, Message& message) {
    return ReadFramed(message, [pipe](char* buffer, std::size_t size) {
        return ReadExactly(pipe, buffer, size) ? ReadEnd::Received : ReadEnd::Closed;
    });
}

// The deadline is fixed once here, so the header and the body share the one limit.
ReadEnd ReadMessage(HANDLE pipe, Message& message, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    return ReadFramed(message,
                      [pipe, deadline](char* buffer, std::size_t size) { return ReadTimed(pipe, buffer, size, deadline); });
}

}  // namespace kvr::bridge
