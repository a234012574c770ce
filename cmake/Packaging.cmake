# `cpack -G DEB` in the build directory makes a Debian package of every install() rule: the
# programs, the desktop entry, the icon, the AppStream metainfo, the manual pages and the bash
# completion. The Qt libraries it needs are found by dpkg-shlibdeps (package dpkg-dev); ffmpeg
# is run as a program, so it is named.
set(CPACK_PACKAGE_NAME reelprep)
set(CPACK_PACKAGE_VENDOR "Reelprep")
set(CPACK_PACKAGE_CONTACT "Reelprep developers <reelprep@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prepare MP4 camera files for video editing")
set(CPACK_PACKAGE_DESCRIPTION
    "Reelprep turns MP4 camera files into editing-friendly files with ffmpeg: a stream-copy AVI, a lossless HuffYUV or FFVHuff AVI and a small MPEG-1 proxy.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus")
set(CPACK_STRIP_FILES ON)
include(CPack)
