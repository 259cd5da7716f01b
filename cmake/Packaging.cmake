# The .deb: `cpack -G DEB` in the build folder (or the `package` target) after a build. Its
# dependencies on shared libraries come from dpkg-shlibdeps; the font the selector's labels are
# drawn with is named by hand.
set(OMBIX_MAINTAINER "ombix developers <ombix@invalid>" CACHE STRING "The Maintainer field of the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombix)
set(CPACK_PACKAGE_VENDOR "The ombix developers")
set(CPACK_PACKAGE_CONTACT "${OMBIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual production")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ombix plays a piece of music of a little over nine minutes and, in step\n"
    "with it, renders software effects at 640x480: an animation background,\n"
    "glowing line drawings, a mosaic, tiles and bars that follow the sound.\n"
    "Every picture and every note is carried inside the program.\n"
    "\n"
    "ombix-capture renders the same show frame by frame, without a display, to\n"
    "video, PNG frames or a contact sheet.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
