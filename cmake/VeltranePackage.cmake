# The Debian package (cpack -G DEB, run by scripts/package): what `cmake --install` lays out,
#   bin/veltrane, bin/veltrane-tool
#   lib/<multiarch>/veltrane/libveltrane_browser.so   (found by the program relative to bin/)
#   share/applications/veltrane.desktop, share/icons/hicolor/*/apps/veltrane.png
#   share/man/man1/veltrane.1.gz, share/man/man1/veltrane-tool.1.gz   (docs/CMakeLists.txt)
#   share/doc/veltrane/copyright, share/doc/veltrane/changelog.gz   (resources/debian/)
#   lib/systemd/user/veltrane-watch.service   (the watcher's user unit; not enabled)
# under /usr. The simulated back office veltrane-sim is not installed: it is the demo's and the
# tests' stand-in for the marketplace, and a merchant's machine has no use for it.
# Every library the programs use is a system library on the default search path,
# so installed files carry no RPATH (CMAKE_SKIP_INSTALL_RPATH in the top CMakeLists.txt);
# dpkg-shlibdeps (package dpkg-dev) computes the package's dependencies from them. Nothing in
# the package is on the dynamic linker's path, so CPack writes no maintainer script (it adds an
# ldconfig call for a shared object under /usr/lib or one folder below it). scripts/package-check
# runs lintian on the package.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltrane")
# The package's Maintainer; resources/debian/changelog names the same address.
set(VELTRANE_PACKAGE_MAINTAINER "Veltrane developers <veltrane@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VELTRANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Group-buy order monitor for marketplace merchants")
# Lines of at most 72 columns: Debian reads the extended description as 80-column text.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Keeps the back-office login of several shops, polls them for orders that\n"
    "still wait for their group to fill, lists them, builds their share links\n"
    "and QR codes, and plays a sound when more orders wait. With veltrane-tool,\n"
    "the command-line companion, and its watcher for a machine without a\n"
    "screen (a systemd user unit, not enabled).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # veltrane_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so dpkg-shlibdeps cannot find them: Qt's Chinese texts for its own dialogs,
# and a colour emoji font for the emoji in shop, goods and receiver names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-color-emoji")
# The browser module is loaded at run time, so its libraries are not found through the
# programs; dpkg-shlibdeps reads the module itself as well.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The packaged programs only: no test or benchmark goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")

include(CPack)
