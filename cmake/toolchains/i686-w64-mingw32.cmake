# Cross build for 32-bit x86 Windows with Debian's mingw-w64. Floats are computed in SSE registers as
# on x86-64: the x87 unit keeps more precision between operations and rounds differently, and the
# pictures depend on every float's bits. So the program needs a CPU with SSE2 (2001 on). This
# machine cannot run 32-bit code, so there is no emulator: the build is compiled and linked only.
set(OMBIX_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
