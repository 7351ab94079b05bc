# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (posix threads):
# the session manager bridge and the 32-bit build of the COM test double.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KVR_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)
