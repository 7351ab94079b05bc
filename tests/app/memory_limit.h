// Running kvrtool with its address space limited, to see how much memory a
// command needs and what it does when there is no more; and a file that is
// large to read but takes no room on disk.
#pragma once

#include <filesystem>
#include <string>

#include "test_support/temp_dir.h"

namespace kvr::test {

// AddressSanitizer reserves terabytes of address space for its shadow memory,
// so a limited child cannot even start under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// A limit a command with a modest working set runs under comfortably.
constexpr int kModestMemoryMiB = 256;

// command (for /bin/sh) with the address space of the processes it starts
// limited to mib MiB (ulimit -v is setrlimit(RLIMIT_AS) of the shell that
// runs it).
inline std::string WithMemoryLimit(int mib, const std::string& command) {
    return "( ulimit -v " + std::to_string(mib * 1024) + " && " + command + " )";
}

// A sparse file of size bytes of zeros: reading it whole needs that much
// memory while it holds almost no disk blocks.
inline std::string WriteSparseFile(const TempDir& dir, const std::string& name, std::uintmax_t size) {
    const std::string path = dir.Write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}

}  // namespace kvr::test
