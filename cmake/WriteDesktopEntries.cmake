# Run by cmake --install: writes the two menu entries from their templates in
# desktop/ for the prefix being installed into. Set beforehand:
# VOLTANERA_DESKTOP_SOURCE (desktop/), VOLTANERA_DESKTOP_OUTPUT (where to write
# them) and VOLTANERA_PROGRAMDIR (the programs' folder under the prefix).

# A path as the desktop entry format wants an Exec argument: as it is when it
# holds only plain characters, else in double quotes with ", ` and $ escaped
# by a backslash and a backslash by another; each of those backslashes is
# written twice, as the format's string escapes come first.
function(desktop_exec_argument path out)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    string(REPLACE "\\" "\\\\\\\\" escaped "${path}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" escaped "${escaped}")
    set(${out} "\"${escaped}\"" PARENT_SCOPE)
  endif()
endfunction()

# voltaneraiee: the launcher, on the PATH of an installation in the system's
# folders.
set(VOLTANERAIEE_EXEC voltaneraiee)
desktop_exec_argument("${CMAKE_INSTALL_PREFIX}/${VOLTANERA_PROGRAMDIR}/Desinstalar" DESINSTALAR_EXEC)
foreach(entry es.brantec.VoltaneraIEE es.brantec.VoltaneraIEE.Desinstalar)
  file(READ "${VOLTANERA_DESKTOP_SOURCE}/${entry}.desktop.in" text)
  # The templates' opening comments are for who fills them in.
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" text "${text}")
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${VOLTANERA_DESKTOP_OUTPUT}/${entry}.desktop" "${text}")
endforeach()
