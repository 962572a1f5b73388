# The Debian package: manual pages, AppStream metadata, the systemd user unit,
# the README and the copyright file beside what app/ installs, and the CPack
# settings scripts/package builds the .deb with.
include(GNUInstallDirs)

set(VELOTYP_HOMEPAGE "https://velotyp.sk/" CACHE STRING "Home page named by the package")
set(VELOTYP_SCREENSHOT_URL "${VELOTYP_HOMEPAGE}data/velotyp-window.png" CACHE STRING
  "Where the screenshot data/velotyp-window.png is published, for the AppStream metadata")
set(VELOTYP_MAINTAINER "Velotyp developers <velotyp@velotyp.sk>" CACHE STRING
  "Maintainer of the Debian package")
set(VELOTYP_DEB_RELEASE 1)

set(data ${PROJECT_SOURCE_DIR}/data)
set(gen ${PROJECT_BINARY_DIR}/package)
foreach(file velotyp.1 velotyp-print.1 changelog.Debian)
  configure_file(${data}/${file} ${gen}/${file} @ONLY)
endforeach()
configure_file(${data}/copyright ${gen}/copyright @ONLY)
configure_file(${data}/sk.velotyp.Velotyp.metainfo.xml ${gen}/sk.velotyp.Velotyp.metainfo.xml @ONLY)

# Debian wants manual pages and the changelog compressed, without a time stamp
# so that equal sources give equal packages.
set(compressed)
foreach(file velotyp.1 velotyp-print.1 changelog.Debian)
  add_custom_command(OUTPUT ${gen}/${file}.gz
    COMMAND gzip -9nc ${gen}/${file} > ${gen}/${file}.gz
    DEPENDS ${gen}/${file} VERBATIM)
  list(APPEND compressed ${gen}/${file}.gz)
endforeach()
add_custom_target(velotyp_package_data ALL DEPENDS ${compressed})

install(FILES ${gen}/velotyp.1.gz ${gen}/velotyp-print.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gen}/sk.velotyp.Velotyp.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${gen}/copyright ${gen}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velotyp)
install(FILES ${data}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME velotyp)
# The README shows the screenshot by this relative path.
install(FILES ${data}/velotyp-window.png DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velotyp/data)

# The user unit runs the installed velotyp, so its path is settled only at
# install time (the prefix may be given then). In /usr and /usr/local it goes
# where the system keeps user units; in any other prefix, such as ~/.local,
# into share/systemd/user, which the user's service manager reads too.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(prefix STREQUAL \"/usr\" OR prefix STREQUAL \"/usr/local\")
    set(unit_dir \"\${prefix}/lib/systemd/user\")
  else()
    set(unit_dir \"\${prefix}/${CMAKE_INSTALL_DATADIR}/systemd/user\")
  endif()
  set(BINDIR \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${data}/velotyp.service\" \"${gen}/velotyp.service\" @ONLY)
  file(INSTALL \"${gen}/velotyp.service\" DESTINATION \"\${unit_dir}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velotyp)
set(CPACK_PACKAGE_VENDOR "Velotyp")
set(CPACK_PACKAGE_CONTACT "${VELOTYP_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# Installed as /usr: DESTDIR keeps CMAKE_INSTALL_PREFIX at /usr while CPack
# stages the files, so the unit names /usr/bin/velotyp.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELOTYP_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELOTYP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELOTYP_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "print module for printouts of DOS programs
Velotyp watches up to five folders for print files other programs leave
there, prints each on a CUPS printer or into a PDF file and deletes it once
the printer has accepted the whole job. The files are single-byte text in
Kamenicky, Latin 2 or Windows-1250 with the control characters of DOS
printouts. It runs minimised in the notification area, or without a window
as a systemd user service; velotyp-print prints from the command line.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Courier New" of the default settings is Liberation Mono; Qt's own dialogs
# speak Slovak only with its translations; libcups and HarfBuzz's subsetter
# (for CFF faces) are opened at run time, so the libraries the executables
# link do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-liberation, libcups2, libharfbuzz-subset0, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
