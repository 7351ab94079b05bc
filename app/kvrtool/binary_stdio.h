// Standard input and output as byte streams. Windows opens them in text
// mode, which drops the CR of each CR LF read and writes every LF as CR LF;
// the commands that pass texts through unchanged switch a stream to binary
// before they first use it. Elsewhere the two modes are one.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kvr::tool {

inline void UseBinaryMode(std::FILE* stream) {
#ifdef _WIN32
    // A stream without a handle behind it has no mode to change.
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

}  // namespace kvr::tool
