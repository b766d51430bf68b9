# The installed layout, under CMAKE_INSTALL_PREFIX: /usr for the Debian
# package, /usr/local for scripts/install --system (locally installed
# software; /opt would be refused in a Debian package).
#
#   bin/voltaneraiee                 the launcher the menu entry starts
#   lib/voltaneraiee/                the programs VoltaneraIEE and Desinstalar
#   share/voltaneraiee/              the report projects (the program folder,
#                                    Directory), scripts/ and data/schema/,
#                                    with which the launcher makes a user's
#                                    configuration and first database
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#   bin/voltaneraiee-setup-server, -backup, -restore
#                                    the office's tools as commands: links to
#                                    the scripts in share/voltaneraiee/scripts
#   lib/systemd/system               the nightly backup's service and timer,
#                                    installed but not enabled
#   share/doc/voltaneraiee           the README
#
# The programs are private to the launcher, not libraries: they go to
# lib/voltaneraiee, not to the multiarch library folder GNUInstallDirs gives
# on Debian.
include(GNUInstallDirs)
set(VOLTANERA_INSTALL_PROGRAMDIR lib/voltaneraiee)
set(VOLTANERA_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/voltaneraiee)

install(TARGETS VoltaneraIEE Desinstalar RUNTIME DESTINATION ${VOLTANERA_INSTALL_PROGRAMDIR})
install(PROGRAMS scripts/voltaneraiee DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES reports/VoltaneraIEE.rav reports/Listado.rav DESTINATION ${VOLTANERA_INSTALL_SHAREDIR})
install(PROGRAMS scripts/create-database scripts/upgrade-database scripts/setup-server scripts/backup scripts/restore
        DESTINATION ${VOLTANERA_INSTALL_SHAREDIR}/scripts)
# Sourced by the launcher and those scripts, never run.
install(FILES scripts/firebird-lock scripts/firebird-admin scripts/user-setup DESTINATION ${VOLTANERA_INSTALL_SHAREDIR}/scripts)
install(FILES data/schema/esquema.sql data/schema/catalogos.sql data/schema/localizaciones.sql data/schema/demo.sql
        DESTINATION ${VOLTANERA_INSTALL_SHAREDIR}/data/schema)

install(DIRECTORY desktop/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES desktop/es.brantec.VoltaneraIEE.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES desktop/man/VoltaneraIEE.1 desktop/man/voltaneraiee.1 desktop/man/Desinstalar.1
              desktop/man/voltaneraiee-setup-server.1 desktop/man/voltaneraiee-backup.1
              desktop/man/voltaneraiee-restore.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/voltaneraiee)

# The office's tools on the PATH: relative links, so that an installation
# moved whole (DESTDIR) keeps them; each script finds what it sources
# through its link.
foreach(tool setup-server backup restore)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/voltaneraiee-${tool}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ../${VOLTANERA_INSTALL_SHAREDIR}/scripts/${tool} \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")")
endforeach()

# The nightly backup's units, not enabled: the administrator of the office's
# server enables the timer. The service names the scripts of this prefix.
set(units ${CMAKE_BINARY_DIR}/systemd-units)
install(CODE "
  foreach(unit voltaneraiee-backup.service voltaneraiee-backup.timer)
    file(READ \"${CMAKE_SOURCE_DIR}/scripts/systemd/\${unit}\" text)
    string(REPLACE \"=/usr/share/voltaneraiee/scripts\" \"=\${CMAKE_INSTALL_PREFIX}/${VOLTANERA_INSTALL_SHAREDIR}/scripts\"
           text \"\${text}\")
    file(WRITE \"${units}/\${unit}\" \"\${text}\")
  endforeach()")
install(FILES ${units}/voltaneraiee-backup.service ${units}/voltaneraiee-backup.timer
        DESTINATION lib/systemd/system)

# The menu entry, written from its template when installing (cmake --install
# --prefix may name another prefix than the one configured). A system-wide
# installation offers no "Desinstalar" in the menu: the package manager (or
# the administrator) removes the program, which a user's Desinstalar cannot;
# that entry is a per-user installation's (scripts/install).
set(entries ${CMAKE_BINARY_DIR}/desktop-entries)
install(CODE "
  set(VOLTANERA_DESKTOP_SOURCE \"${CMAKE_SOURCE_DIR}/desktop\")
  set(VOLTANERA_DESKTOP_OUTPUT \"${entries}\")")
install(SCRIPT cmake/WriteDesktopEntries.cmake)
install(FILES ${entries}/es.brantec.VoltaneraIEE.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
