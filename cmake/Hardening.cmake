# The usual hardening of programs a distribution ships: a stack protector and stack clash probes,
# checked string and memory calls, position-independent programs, and a relocation table made
# read-only once bound, all of it at start-up. None of it touches floating point, so the picture
# keeps its bits. Native Linux builds only (the browser build is WebAssembly); not under the
# sanitizers or the fuzzer, which check more themselves, and the checked calls not in a Debug
# build, which lacks the optimiser they need.
option(OMBIX_HARDEN "Build with the usual hardening flags (stack protector, fortify, PIE, full RELRO)" ON)
if(OMBIX_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT EMSCRIPTEN AND NOT OMBIX_SANITIZE AND NOT OMBIX_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong;-fstack-clash-protection>")
  add_compile_definitions("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
