#!/usr/bin/env bash
# Cross-builds the core's tests for Windows and runs them under Wine, in a
# prefix of the build's own (build/windows/wineprefix), with Wine's crash
# debugger off so that a crash fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=build/windows
# The same settings as the test emulator of cmake/mingw-w64.cmake.
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d"
# wineserver works inside the prefix, so its folder must exist before the
# server starts; wineboot then fills it in a fresh clone.
mkdir -p "$WINEPREFIX"
# One Wine server for the whole run rather than one for each program. Wine's
# services start with the first program and live as long as the server:
# started here, apart from any test, they hold no test's output open, and
# creating the prefix here keeps programs started together from racing.
wineserver --persistent
trap 'wineserver --kill' EXIT
wineboot --init >/dev/null 2>&1 || { echo "Cannot start Wine in $WINEPREFIX" >&2; exit 1; }
bash scripts/cross-windows.sh all
ctest --test-dir "$build" --output-on-failure --timeout 300
