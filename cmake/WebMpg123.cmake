# libmpg123 for the browser build: Debian's source package (the version the native build links),
# fetched by scripts/fetch-debian-source.sh and compiled with Emscripten into the build tree, never
# into the repository. It is built once per build tree (about three minutes) and kept there.
#
# The "generic_fpu" decoder is the library's plain C routine in single precision, the same code as
# the "generic" decoder the native player pins (src/platform/audio/decoder.cpp).
include(ExternalProject)

find_program(OMBIX_EMCONFIGURE emconfigure HINTS ${EMSCRIPTEN_ROOT_PATH} REQUIRED)
find_program(OMBIX_EMMAKE emmake HINTS ${EMSCRIPTEN_ROOT_PATH} REQUIRED)

set(mpg123Prefix ${CMAKE_BINARY_DIR}/_deps/mpg123)
set(mpg123Library ${mpg123Prefix}/lib/libmpg123.a)
set(mpg123Env ${CMAKE_COMMAND} -E env "NODE_PATH=${OMBIX_NODE_PATH}")
ExternalProject_Add(mpg123_web
  PREFIX ${mpg123Prefix}
  SOURCE_DIR ${mpg123Prefix}/source
  BINARY_DIR ${mpg123Prefix}/build
  INSTALL_DIR ${mpg123Prefix}
  DOWNLOAD_COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh mpg123 libmpg123-0 <SOURCE_DIR>
  CONFIGURE_COMMAND ${mpg123Env} ${OMBIX_EMCONFIGURE} <SOURCE_DIR>/configure
      --host=i686-pc-linux-gnu --with-cpu=generic_fpu --disable-shared --disable-components --enable-libmpg123
      --prefix=<INSTALL_DIR> "CFLAGS=-O2 -ffp-contract=off"
  BUILD_COMMAND ${mpg123Env} ${OMBIX_EMMAKE} make -j2
  INSTALL_COMMAND ${mpg123Env} ${OMBIX_EMMAKE} make install
  BUILD_BYPRODUCTS ${mpg123Library}
  LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${mpg123Prefix}/include)
add_library(ombix_web_mpg123 STATIC IMPORTED GLOBAL)
set_target_properties(ombix_web_mpg123 PROPERTIES
  IMPORTED_LOCATION ${mpg123Library}
  INTERFACE_INCLUDE_DIRECTORIES ${mpg123Prefix}/include)
add_dependencies(ombix_web_mpg123 mpg123_web)
