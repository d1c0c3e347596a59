# The Debian package (cpack -G DEB, run by scripts/package): what `cmake --install` lays out,
#   bin/veltrane, bin/veltrane-tool, bin/veltrane-sim
#   lib/veltrane/libveltrane_browser.so   (found by the program relative to bin/)
#   share/applications/veltrane.desktop, share/icons/hicolor/*/apps/veltrane.png
#   lib/systemd/user/veltrane-watch.service   (the watcher's user unit; not enabled)
# under /usr. Every library the programs use is a system library on the default search path,
# so installed files carry no RPATH (CMAKE_SKIP_INSTALL_RPATH in the top CMakeLists.txt);
# dpkg-shlibdeps (package dpkg-dev) computes the package's dependencies from them.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltrane")
set(CPACK_PACKAGE_CONTACT "Veltrane developers <veltrane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Group-buy order monitor for marketplace merchants")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Keeps the back-office login of several shops, polls them for orders that still wait for\n"
    "their group to fill, lists them, builds their share links and QR codes, and plays a sound\n"
    "when more orders wait. With veltrane-tool (command-line companion) and veltrane-sim\n"
    "(simulated back office).")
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
