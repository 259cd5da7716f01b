# Cross build for 64-bit Windows with Debian's mingw-w64; the tests run under wine
# (cmake/wine-run.sh) when it is installed.
set(OMBIX_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
find_program(OMBIX_WINE wine)
if(OMBIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
endif()
