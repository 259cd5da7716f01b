# What the Windows toolchain files share; each sets OMBIX_MINGW_TARGET and CMAKE_SYSTEM_PROCESSOR
# first. Debian's mingw-w64 compilers of the posix thread model (the win32 one has no std::mutex or
# std::thread). The programs link statically, so that nothing but the .exe needs to be carried.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${OMBIX_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMBIX_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${OMBIX_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${OMBIX_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
