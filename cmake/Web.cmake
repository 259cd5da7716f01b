# The browser build's tool chain: Debian's Emscripten, whose JavaScript optimiser needs the acorn
# module from Debian's node-acorn, which Node does not look for where Debian puts it. Every link (and
# the configure scripts of libmpg123) gets NODE_PATH pointing there.
find_path(OMBIX_NODE_PATH acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT OMBIX_NODE_PATH)
  message(FATAL_ERROR "The browser build needs Debian's node-acorn: run scripts/install-web-deps.sh")
endif()
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${OMBIX_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${OMBIX_NODE_PATH})

# Everything the site serves, in one folder.
set(OMBIX_SITE_DIR ${CMAKE_BINARY_DIR}/site)
