# SDL2 and libmpg123 for the Windows build: Debian's source packages compiled with the toolchain's
# mingw-w64 compilers by scripts/build-windows-dep.sh, static, into a cache outside the clone, at
# configure time so that pkg-config finds them like the native libraries (our own .pc files: a
# console program linked whole).
set(OMBIX_WINDOWS_DEPS sdl2 mpg123)
set(pcDirs "")
foreach(dep IN LISTS OMBIX_WINDOWS_DEPS)
  message(STATUS "Windows dependency ${dep} (built once from Debian's source, then cached)")
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-windows-dep.sh ${dep} ${CMAKE_TOOLCHAIN_FILE}
    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Building ${dep} for Windows failed (see above)")
  endif()
  message(STATUS "Windows dependency ${dep}: ${prefix}")
  list(APPEND pcDirs ${prefix}/lib/pkgconfig)
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
endforeach()
string(REPLACE ";" ":" pcPath "${pcDirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pcPath}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
