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
# Creating the prefix first, apart from any test, keeps programs started
# together from racing to create it.
wineserver --persistent
trap 'wineserver --kill' EXIT
wineboot --init >/dev/null 2>&1 || { echo "Cannot start Wine in $WINEPREFIX" >&2; exit 1; }
# Creating a prefix under a server that stays leaves two service managers
# running in it: the one started while the prefix was made and one started
# once it was complete. A program's request to start a service (COM's RpcSs,
# for every program that initialises COM) may reach the one that the service
# does not answer, which gives up after 10 seconds, twice: 21 seconds for
# every COM test. So the server that made the prefix is ended, and one
# server for the whole run, rather than one for each program, starts Wine's
# services once in the finished prefix: started here, apart from any test,
# they hold no test's output open.
wineserver --kill
wineserver --wait
wineserver --persistent
wineboot >/dev/null 2>&1 || { echo "Cannot start Wine's services in $WINEPREFIX" >&2; exit 1; }
bash scripts/cross-windows.sh all
ctest --test-dir "$build" --output-on-failure --timeout 300
