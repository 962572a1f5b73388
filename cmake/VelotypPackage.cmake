# The Debian package: manual pages (English and Slovak), AppStream metadata,
# the systemd user unit, the user's README, the upstream changelog and the
# copyright file beside what app/ installs, and the CPack settings
# scripts/package builds velotyp and velotyp-dbgsym with. scripts/package gives
# this build Debian's compiler and linker flags; other builds keep their own.
include(GNUInstallDirs)

set(VELOTYP_HOMEPAGE "https://velotyp.sk/" CACHE STRING "Home page named by the package")
set(VELOTYP_SCREENSHOT_URL "${VELOTYP_HOMEPAGE}data/velotyp-window.png" CACHE STRING
  "Where the screenshot data/velotyp-window.png is published, for the AppStream metadata")
set(VELOTYP_MAINTAINER "Velotyp developers <velotyp@velotyp.sk>" CACHE STRING
  "Maintainer of the Debian package")
# Libraries the programs open at run time, so dpkg-shlibdeps cannot see them:
# scripts/package fills in the versions their symbols files give for the
# functions resolved.
set(VELOTYP_DEB_RUNTIME_DEPENDS "libcups2, libharfbuzz-subset0" CACHE STRING
  "Dependencies on the libraries opened at run time")
set(VELOTYP_DEB_RELEASE 1)
# The AppStream id; the one before it, with capitals, stays as replaced.
set(VELOTYP_APPSTREAM_ID sk.velotyp.velotyp)

set(data ${PROJECT_SOURCE_DIR}/data)
set(gen ${PROJECT_BINARY_DIR}/package)
set(pages velotyp.1 velotyp-print.1 sk/velotyp.1 sk/velotyp-print.1)
foreach(file ${pages} changelog.Debian copyright)
  configure_file(${data}/${file} ${gen}/${file} @ONLY)
endforeach()
configure_file(${data}/velotyp.metainfo.xml ${gen}/${VELOTYP_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian wants manual pages, changelogs and longer documents compressed,
# without a time stamp so that equal sources give equal packages.
set(compressed)
foreach(file ${pages} ${gen}/changelog.Debian ${data}/README ${PROJECT_SOURCE_DIR}/NEWS)
  if(IS_ABSOLUTE ${file})
    get_filename_component(name ${file} NAME)
    set(source ${file})
  else()
    string(REPLACE "/" "-" name ${file})
    set(source ${gen}/${file})
  endif()
  add_custom_command(OUTPUT ${gen}/${name}.gz
    COMMAND gzip -9nc ${source} > ${gen}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${gen}/${name}.gz)
endforeach()
add_custom_target(velotyp_package_data ALL DEPENDS ${compressed})

install(FILES ${gen}/velotyp.1.gz ${gen}/velotyp-print.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gen}/sk-velotyp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/sk/man1
  RENAME velotyp.1.gz)
install(FILES ${gen}/sk-velotyp-print.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/sk/man1
  RENAME velotyp-print.1.gz)
install(FILES ${gen}/${VELOTYP_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The user's README; the repository's README.md is for those who build it.
# NEWS is the upstream changelog, under the name Debian gives it.
install(FILES ${gen}/copyright ${gen}/changelog.Debian.gz ${gen}/README.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velotyp)
install(FILES ${gen}/NEWS.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velotyp
  RENAME changelog.gz)
install(FILES ${data}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME velotyp)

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

# Run by CPack on the staged files before it packs them: the compiler's
# .comment and .note sections say nothing a user needs (Debian's strip drops
# them too). CPack then moves the debug information into velotyp-dbgsym.
set(strip_script ${gen}/strip-sections.cmake)
file(WRITE ${strip_script} [=[
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/libexec/velotyp/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy could not clean ${program}")
  endif()
endforeach()
]=])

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
set(CPACK_PRE_BUILD_SCRIPTS ${strip_script})
# The debug information goes into velotyp-dbgsym (a .ddeb, as Debian's archive
# names them), and CPack strips the programs of the main package itself.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELOTYP_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELOTYP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELOTYP_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "print module for printouts of DOS programs
Velotyp watches up to five folders for print files other programs leave
there and prints each on a CUPS printer or into a PDF file. A printed file
is moved into the hidden folder .velotyp beside it and kept there for a
while (a week and 200 MB by default), so that it can be printed again from
the history. The files are single-byte text in Kamenicky, Latin 2 or
Windows-1250 with the control characters of DOS printouts, ESC/P for Epson
dot-matrix printers or PCL 5 for HP laser printers. It runs minimised in
the notification area, or without a window as a systemd user service;
velotyp-print prints from the command line.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Courier New" of the default settings is Liberation Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, ${VELOTYP_DEB_RUNTIME_DEPENDS}")
# Both programs print without them: Qt's dialogs then speak English, and
# lpstat and lp are the user's tools, not the programs'. A print server is
# the user's choice: a network one serves as well as a local cups.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
