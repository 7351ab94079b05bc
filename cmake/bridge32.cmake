# The 32-bit programs of the 64-bit Windows build: kvrbridge.exe and, where
# the tests run under Wine, the 32-bit COM test double, built by a project
# of their own with the 32-bit toolchain into this build's bin folder.
include(ExternalProject)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(KVR_BRIDGE_TEST_DOUBLE ON)
else()
  set(KVR_BRIDGE_TEST_DOUBLE OFF)
endif()
ExternalProject_Add(kvr_bridge32
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/quickbooks/bridge
  BINARY_DIR ${CMAKE_BINARY_DIR}/bridge32
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DKVR_OUTPUT_DIR=${CMAKE_BINARY_DIR}/bin
    -DKVR_BRIDGE_TEST_DOUBLE=${KVR_BRIDGE_TEST_DOUBLE}
  # One compiler at a time: it is small, and the machine is shared.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 1
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/bin/kvrbridge.exe
)
