#!/usr/bin/env bash
# Cross-compiles for Windows with MinGW-w64 into build/windows: kvrtool when
# no target is named, or the named targets ("all" for the tests as well).
# KVR_BUILD_JOBS sets the compilers run at once (2 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKVR_BUILD_BENCH=OFF
cmake --build build/windows -j "${KVR_BUILD_JOBS:-2}" --target "${@:-kvrtool}"
