# The Windows zip: `cpack` in the build folder makes ombix-<version>-win64.zip (-win32 for 32-bit
# x86) holding ombix.exe, the README and the licence, in a folder of that name. Nothing else is
# needed beside the program: it is linked statically and carries the media.
install(TARGETS ombix RUNTIME DESTINATION .)
# With an extension, so that a double-click opens the licence in a text editor.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ombix)
set(CPACK_PACKAGE_VENDOR "The ombix developers")
math(EXPR windowsBits "${CMAKE_SIZEOF_VOID_P} * 8")
# Named apart for the tests: include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source
# package's name.
set(OMBIX_WINDOWS_ZIP ombix-${PROJECT_VERSION}-win${windowsBits})
set(CPACK_PACKAGE_FILE_NAME ${OMBIX_WINDOWS_ZIP})
set(CPACK_STRIP_FILES ON)
include(CPack)
