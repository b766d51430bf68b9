# Run by cmake --install: writes the program's menu entry from its template in
# desktop/ for the prefix being installed into. Set beforehand:
# VOLTANERA_DESKTOP_SOURCE (desktop/) and VOLTANERA_DESKTOP_OUTPUT (where to
# write it).

# voltaneraiee: the launcher, on the PATH of an installation in the system's
# folders.
set(VOLTANERAIEE_EXEC voltaneraiee)
foreach(entry es.brantec.VoltaneraIEE)
  file(READ "${VOLTANERA_DESKTOP_SOURCE}/${entry}.desktop.in" text)
  # The templates' opening comments are for who fills them in.
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" text "${text}")
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${VOLTANERA_DESKTOP_OUTPUT}/${entry}.desktop" "${text}")
endforeach()
