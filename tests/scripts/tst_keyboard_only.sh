#!/usr/bin/env bash
# The whole program by keyboard alone, as a user without a mouse works: the
# built program under an X server of the test's own (Xvfb, no window
# manager), on a copy of the demo database, driven only by xdotool's key and
# type, never a click. It opens every window of the program, edits a cabinet
# of an existing installation, prints the search window's listing to a PDF
# file and changes an installer's SMTP server. Each step is checked by what
# the window system shows (the windows' titles), and at the end by the
# database (isql-fb) and the listing's text (pdftotext). A screenshot of the
# screen after each step is kept in OUTPUT_DIR.
#
#   tst_keyboard_only.sh PROGRAM TEMPLATE_DEMO_DB REPORTS_DIR OUTPUT_DIR
set -uo pipefail

program="${1:?usage: tst_keyboard_only.sh PROGRAM TEMPLATE_DEMO_DB REPORTS_DIR OUTPUT_DIR}"
template="${2:?}" reports="${3:?}" out="${4:?}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool isql-fb pdftotext python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps test installs it)"
done

. "$root/tests/scripts/checks.sh"
. "$root/scripts/firebird-lock"
# One lock folder for the program and isql-fb, so that both may open the file.
firebird_lock_folder || exit 1

rm -rf "$out"
mkdir -p "$out/home" "$out/runtime" "$out/screen" "$out/Impresos" "$out/shots"
chmod 700 "$out/runtime" "$out/home"
database="$out/keyboard.fdb"
cp "$template" "$database" && chmod 600 "$database"
listing="$out/listado.pdf"
config="$out/VoltaneraIEE.conf"
printf '[General]\nBasededatos=%s\nUsuario=SYSDBA\nImpresos=%s\nDirectory=%s\nClaveCifrado=%s\n' \
  "$database" "$out/Impresos" "$reports" "$(head -c 32 /dev/urandom | base64 -w0)" > "$config"

xvfb_pid="" program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill -KILL "$program_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# An X server of the test's own; -displayfd names the display it found free,
# -fbdir keeps its screen in a file (XWD), from which the screenshots come
# without any other program.
exec 3> "$out/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -fbdir "$out/screen" > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { cat "$out/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$out/display")"

# shot NAME: the screen as it is now, as OUTPUT_DIR/shots/NAME.png.
step=0
shot() {
  step=$((step + 1))
  python3 - "$out/screen/Xvfb_screen0" "$out/shots/$(printf '%02d' "$step")-$1.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
(header_size, _, _, depth, width, height, _, byte_order, _, _, _, bits, line, _,
 red, green, blue, _, _, ncolours, _, _, _, _, _) = struct.unpack('>25I', data[:100])
start = header_size + 12 * ncolours
step = bits // 8
order = '<' if byte_order == 0 else '>'
def channel(pixel, mask):
    shift = (mask & -mask).bit_length() - 1
    return (pixel & mask) >> shift
rows = []
for y in range(height):
    row = data[start + y * line:start + y * line + width * step]
    pixels = struct.unpack(order + str(width) + 'I', row)
    rows.append(b'\0' + bytes(v for p in pixels for v in (channel(p, red), channel(p, green), channel(p, blue))))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
PY
}

# What is on the screen, for a failure's message.
visible() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    printf '  %s "%s"\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}
# stop WHY: a step could not go on; says what the screen showed and ends.
stop() {
  failed=$((failed + 1)); echo "FAIL: $1"
  echo "Windows on the screen:"; visible
  shot "failure"
  echo "Program's output:"; sed 's/^/  | /' "$out/program.log"
  finish
}

# wait_window TITLE [SECONDS]: the id of the visible window of that exact
# title (within SECONDS, 30 by default), given the keyboard focus.
window=""
wait_window() {
  window="$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
  [ -n "$window" ] || stop "no window \"$1\" within ${2:-30} s"
  # No window manager: the focus is given as one would, by the window system.
  give_focus "$window" || stop "\"$1\" would not take the focus within 10 s"
  sleep 0.3
  check "the window \"$1\" shows" true
}
# wait_gone ID TITLE: the window closes within 30 s.
wait_gone() {
  local _
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$1" || { check "\"$2\" closes" true; return; }
    sleep 0.1
  done
  stop "\"$2\" still open after 30 s"
}
# focus_main: the main window has the keyboard again (a closed dialog gives
# it back only through a window manager).
give_focus() { timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null; }
focus_main() { give_focus "$main" || stop "the main window would not take the focus within 10 s"; sleep 0.3; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.3; }

# The program as a user starts it: a home of its own, the test's configuration.
env HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CONFIG_DIRS="$out/no-preset" \
  XDG_RUNTIME_DIR="$out/runtime" VOLTANERAIEE_CONFIG="$config" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  "$program" > "$out/program.log" 2>&1 &
program_pid=$!

# "Database Login": the local file needs no password.
wait_window "Database Login" 60
shot login
key Return
wait_window "VOLTANERA - Instalaciones Eléctricas de Enlace" 60
main="$window"
shot main

# The first installation, its cabinet page, its first cabinet's window by
# Return; the cells changed from 9 to 7, stored by Ctrl+Enter, closed by Alt+C.
key ctrl+Home
key alt+m
key ctrl+Home
shot cabinet-page
key Return
wait_window "Conjunto de Medida / Armarios"
shot cabinet-window
cabinet="$window"
key Tab Tab
key End shift+Home
type_text 7
shot cabinet-edited
key ctrl+Return
key alt+c
wait_gone "$cabinet" "Conjunto de Medida / Armarios"
focus_main

# The derivations' page and a derivation's window by F2.
key alt+i
key ctrl+Home
key F2
wait_window "Derivaciones individuales"
shot derivation-window
key alt+c
wait_gone "$window" "Derivaciones individuales"
focus_main

# The attachments' page and its folder browser by Alt+T, left by Esc.
key alt+a
key alt+t
wait_window "Examinar"
shot folder-browser
key Escape
wait_gone "$window" "Examinar"
focus_main
key alt+d

# The installers' window by Ctrl+I, the focus on "Aceptar": the SMTP server
# of the demo's installer is four controls back (forward, Tab walks the
# grid's cells first).
key ctrl+i
wait_window "Instalador Autorizado"
installers="$window"
shot installers-window
smtp="smtp.teclado.example.com:587"
key shift+Tab shift+Tab shift+Tab shift+Tab
key End shift+Home
type_text "$smtp"
shot installers-edited
key ctrl+Return
key alt+a
wait_gone "$installers" "Instalador Autorizado"
focus_main

# The managers' window by Ctrl+G, left by Alt+C ("&Cancelar").
key ctrl+g
wait_window "Gestores de Voltanera"
shot managers-window
key alt+c
wait_gone "$window" "Gestores de Voltanera"
focus_main

# About by F1.
key F1
wait_window "Acerca de Voltanera I.E.E."
shot about
key alt+c
wait_gone "$window" "Acerca de Voltanera I.E.E."
focus_main

# The sheet's output options by Ctrl+P, left by Esc.
key ctrl+p
wait_window "Output Options"
shot sheet-options
key Escape
wait_gone "$window" "Output Options"
focus_main

# The e-mail's confirmation by Ctrl+E, answered "No" by Esc.
key ctrl+e
wait_window "Confirmación"
shot email-confirmation
key Escape
wait_gone "$window" "Confirmación"
focus_main

# The copy's question by Ctrl+Shift+C, answered "&No" by Alt+N.
key ctrl+shift+c
wait_window "Confirmación"
shot copy-question
key alt+n
wait_gone "$window" "Confirmación"
focus_main

# The search window by Ctrl+F; its listing by Ctrl+P, first to the preview
# (the options' default), then to a PDF file: Alt+A "Archivo", Alt+N the name.
key ctrl+f
wait_window "Búsqueda de instalaciones"
search="$window"
shot search
key ctrl+p
wait_window "Opciones"
shot listing-options
key Return
wait_window "Visualizar" 60
shot listing-preview
key alt+c
wait_gone "$window" "Visualizar"
give_focus "$search" || stop "the search window would not take the focus within 10 s"; sleep 0.3
key ctrl+p
wait_window "Opciones"
options="$window"
key alt+a
key alt+n
key ctrl+a
type_text "$listing"
shot listing-to-file
key Return
wait_gone "$options" "Opciones"
for _ in $(seq 300); do [ -s "$listing" ] && break; sleep 0.1; done
give_focus "$search" || stop "the search window would not take the focus within 10 s"; sleep 0.3
key alt+c
wait_gone "$search" "Búsqueda de instalaciones"
focus_main

# The program closed by Alt+C: it ends, and only then is the database read.
key alt+c
for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then stop "the program still runs 30 s after Alt+C"; fi
wait "$program_pid"
check "the program ends with status 0" test $? = 0
program_pid=""

# sql STATEMENT: its one value.
sql() {
  printf "SET HEADING OFF;\nCONNECT '%s';\n%s\n" "$database" "$1" | isql-fb -q -user SYSDBA 2>&1 |
    sed -e 's/^ *//' -e 's/ *$//' -e '/^$/d'
}
check "the first cabinet has 7 cells" test "$(sql 'SELECT N_CELDAS FROM INSTALACION_ARMARIO WHERE ID = 1;')" = 7
check "the other cabinets are as they were" \
  test "$(sql 'SELECT CAST(LIST(N_CELDAS) AS VARCHAR(100)) FROM
    (SELECT N_CELDAS FROM INSTALACION_ARMARIO WHERE ID > 1 ORDER BY ID);')" \
  = "9,6,6,4,2,2,4,2"
check "the installer's SMTP server is the one typed" \
  test "$(sql 'SELECT SMTP_SERVIDOR FROM INSTALADOR WHERE ID = 1;')" = "$smtp"
check "the installer's e-mail is as it was" \
  test "$(sql 'SELECT CORREO FROM INSTALADOR WHERE ID = 1;')" = "oficina@electricasmoncayo.example.com"
check "no installation was copied" test "$(sql 'SELECT COUNT(*) FROM INSTALACION;')" = 4

check "the listing is a PDF file" bash -c "head -c 5 '$listing' | grep -q '%PDF-'"
pdftotext -layout "$listing" "$out/listado.txt" 2>/dev/null
check "the listing counts the four installations" grep -q "Instalaciones listadas: 4" "$out/listado.txt"
expedientes="$(sql 'SELECT EXPEDIENTE FROM INSTALACION ORDER BY ID;')"
for expediente in $expedientes; do
  check "the listing names the installation $expediente" grep -q "$expediente" "$out/listado.txt"
done
finish
