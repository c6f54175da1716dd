# The Debian package: `cpack -G DEB` in the build folder packs everything the
# install rules install (the program, its design table, launcher, desktop
# entry, icon, AppStream metadata, man pages and copyright, and the tools).
set(CPACK_PACKAGE_NAME kvarnis)
set(CPACK_PACKAGE_VENDOR "The Кварнис developers")
set(KV_PACKAGE_MAINTAINER "The Кварнис developers <kvarnis@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "log-periodic dipole antenna calculator")
set(CPACK_PACKAGE_DESCRIPTION
  "Кварнис dimensions a log-periodic dipole antenna fed by a two-wire line of
tubes: from the dipole radius, input resistance, gain, band and tube diameter
it gives the scale factor, the number of dipoles, the length, the line
impedance and spacing and every dipole's arm length and position, and saves a
report and a wire model. The interface is in Russian. kvarnis-nec checks
designs with the NEC-2 solver nec2c, and with openEMS's full-wave FDTD.")
# The package's own documents: its copyright in Debian's format and its
# changelog, compressed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
kv_install_compressed(${PROJECT_BINARY_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})

set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
# Stripped binaries, and dependencies on the run-time libraries they link,
# found by dpkg-shlibdeps. Qt loads its platform plugin at run time, out of
# dpkg-shlibdeps' sight; the fonts, Qt's Russian dialogs and the solver make
# the program whole but are not needed to start it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, qt6-translations-l10n, nec2c")
# kvarnis-nec's full-wave commands (fdtd, fdtd-line, fdtd-dipole) run it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openems")
set(CPACK_GENERATOR DEB)
include(CPack)
