#!/usr/bin/env bash
# scripts/install for one user, on a temporary home: the program folder apart
# from the user's data, the configuration (the user's alone), the shortcuts
# and menu entries and the uninstall record; a second run; an older
# configuration brought up to date; root installing for itself like anybody;
# folders it cannot write refused before anything is copied, and a failure
# half-way taken back. The build is a stand-in folder holding two executables.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$root/tests/scripts/checks.sh"
value() { entry_value "$@"; }

build="$work/build"
mkdir -p "$build/app" "$build/uninstaller" "$work/stubs"
# Built as the build builds them: with debugging information.
printf 'int main() { return 0; }\n' > "$work/stand-in.cpp"
c++ -g -o "$build/app/VoltaneraIEE" "$work/stand-in.cpp"
cp "$build/app/VoltaneraIEE" "$build/uninstaller/Desinstalar"
# Not root, whoever runs the tests (STUB_UID=0 plays root).
printf '#!/bin/sh\ncase "$1" in -u) echo "${STUB_UID:-1000}" ;; -un) echo ana ;; *) exit 1 ;; esac\n' > "$work/stubs/id"
chmod +x "$work/stubs/id"

home="$work/ana"
run_install() {
  env -u VOLTANERAIEE_CONFIG -u VOLTANERAIEE_PROGRAM_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" PATH="$work/stubs:$PATH" "$@" "$root/scripts/install" "$build"
}

run_install > "$work/out" 2>&1
check "a fresh installation succeeds" test $? = 0
program="$home/.local/lib/VoltaneraIEE"
data="$home/.local/share/VoltaneraIEE"
config="$home/.config/Brantec/VoltaneraIEE.conf"
record="$home/.config/Brantec/VoltaneraIEE-uninstall.conf"
check "the programs are in the program folder" test -x "$program/VoltaneraIEE" -a -x "$program/Desinstalar"
check "the programs are installed without their debugging information" \
  bash -c "! readelf -S '$program/VoltaneraIEE' | grep -q debug_info && ! readelf -S '$program/Desinstalar' | grep -q debug_info"
for report in "$root"/reports/*.rav; do
  [ -e "$report" ] || continue
  check "the report project $(basename "$report") is in the program folder" cmp "$report" "$program/$(basename "$report")"
done
check "the sheets folder is in the user's data" test -d "$data/Impresos"
check "the data folder and the sheets folder are the user's alone" \
  test "$(stat -c %a "$data")" = 700 -a "$(stat -c %a "$data/Impresos")" = 700
check "the configuration is the user's own file" test -f "$config"
check "the configuration is readable by the user alone (it holds the key)" test "$(stat -c %a "$config")" = 600
check "Directory is the program folder" test "$(value "$config" Directory)" = "$program"
check "the database is in the user's data" test "$(value "$config" Basededatos)" = "$data/VoltaneraIEE.fdb"
check "Impresos is in the user's data" test "$(value "$config" Impresos)" = "$data/Impresos"
check "the program folder holds no user data" test ! -e "$program/VoltaneraIEE.fdb" -a ! -e "$program/Impresos"
key="$(value "$config" ClaveCifrado)"
check "ClaveCifrado is 32 bytes in base64" test "$(printf '%s' "$key" | base64 -d 2>/dev/null | wc -c)" = 32
desktop="$(HOME="$home" XDG_CONFIG_HOME="$home/.config" xdg-user-dir DESKTOP)"
menu="$home/.local/share/applications"
for shortcut in "$desktop/Voltanera IEE.desktop" "$menu/es.brantec.VoltaneraIEE.desktop"; do
  check "shortcut $shortcut names the program" grep -qx 'Name=Voltanera IEE' "$shortcut"
  check "shortcut $shortcut starts the installed program" grep -qxF "Exec=\"$program/VoltaneraIEE\"" "$shortcut"
  check "shortcut $shortcut has the program's own icon" grep -qx 'Icon=es.brantec.VoltaneraIEE' "$shortcut"
  check "shortcut $shortcut lets docks match the window" grep -qx 'StartupWMClass=VoltaneraIEE' "$shortcut"
done
check "the menu has an entry for Desinstalar" \
  grep -qxF "Exec=\"$program/Desinstalar\"" "$menu/es.brantec.VoltaneraIEE.Desinstalar.desktop"
if command -v desktop-file-validate >/dev/null; then
  for shortcut in "$desktop/Voltanera IEE.desktop" "$menu"/es.brantec.VoltaneraIEE*.desktop; do
    check "desktop-file-validate accepts $shortcut" desktop-file-validate "$shortcut"
  done
fi
check "the record names the program folder" test "$(value "$record" InstallLocation)" = "$program"
check "the record names the uninstaller" test "$(value "$record" UninstallString)" = "$program/Desinstalar"
check "the record names the configuration" test "$(value "$record" Configuration)" = "$config"
check "the record names the shortcut and both menu entries" test "$(value "$record" Shortcuts)" = \
  "$desktop/Voltanera IEE.desktop;$menu/es.brantec.VoltaneraIEE.desktop;$menu/es.brantec.VoltaneraIEE.Desinstalar.desktop;"
check "the record names the user's data, which stays" test "$(value "$record" DataLocation)" = "$data"
# Every icon installed is in the record, and the record names nothing else there.
installed_icons="$(find "$home/.local/share/icons" -type f | sort)"
check "the icons are installed" test "$(wc -l <<<"$installed_icons")" = "$(find "$root/desktop/icons" -type f | wc -l)"
check "the record names every icon installed" test "$(value "$record" Icons | tr ';' '\n' | sed '/^$/d' | sort)" = "$installed_icons"

# A second run keeps the configuration as it is, and closes the data an
# earlier version left open to every account.
cp "$config" "$work/config-before"
chmod 755 "$data" "$data/Impresos"
run_install > "$work/out" 2>&1
check "a second run succeeds" test $? = 0
check "a second run keeps the configuration" cmp "$config" "$work/config-before"
check "a second run closes the data folders" \
  test "$(stat -c %a "$data")" = 700 -a "$(stat -c %a "$data/Impresos")" = 700

# The key lives with the records: the configuration removed (Desinstalar),
# the next installation writes the same key again.
key="$(value "$config" ClaveCifrado)"
check "the key is kept with the records" test "$(cat "$data/ClaveCifrado")" = "$key"
mv "$config" "$work/config-kept"
run_install > "$work/out" 2>&1
check "reinstalled: the same key" test "$(value "$config" ClaveCifrado)" = "$key"
cp "$work/config-kept" "$config"

# An older installation: the data folder was the program folder, no key.
printf '[General]\nBasededatos=%s\nUsuario=PEPE\nImpresos=%s\nDirectory=%s\n' \
  "$data/VoltaneraIEE.fdb" "$data/Impresos" "$data" > "$config"
run_install > "$work/out" 2>&1
check "an older configuration: Directory moves to the program folder" test "$(value "$config" Directory)" = "$program"
check "an older configuration: the user is kept" test "$(value "$config" Usuario)" = "PEPE"
check "an older configuration: a key is added under [General]" \
  test "$(sed -n '2s/=.*//p' "$config")" = ClaveCifrado -a "$(value "$config" ClaveCifrado | base64 -d | wc -c)" = 32
check "an older configuration: the key added is the one kept with the records" \
  test "$(value "$config" ClaveCifrado)" = "$key"
check "an older configuration: rewritten whole, the user's alone, nothing left beside it" \
  test "$(stat -c %a "$config")" = 600 -a -z "$(find "$(dirname "$config")" -name '.VoltaneraIEE.conf.*')"

# A configuration named by VOLTANERAIEE_CONFIG: the record goes beside it.
named="$work/elsewhere/voltanera.conf"
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" PATH="$work/stubs:$PATH" \
  VOLTANERAIEE_CONFIG="$named" "$root/scripts/install" "$build" > "$work/out" 2>&1
check "a named configuration is written" test -f "$named"
check "the record goes beside a named configuration" test -f "$work/elsewhere/VoltaneraIEE-uninstall.conf"

# Nothing built: a clear refusal.
rm "$build/uninstaller/Desinstalar"
run_install > "$work/out" 2>&1
check "without a build: exit status 1" test $? = 1
check "without a build: the message names what is missing" grep -q "Desinstalar no está compilado" "$work/out"
cp "$build/app/VoltaneraIEE" "$build/uninstaller/Desinstalar"

# Root installs for itself, under its own home, like anybody: never the
# machine's configuration.
rm -rf "$home"
STUB_UID=0 run_install > "$work/out" 2>&1
check "root: the installation succeeds" test $? = 0
check "root: the configuration is root's own" test -f "$config"
check "root: nothing is written for the whole machine" grep -q "^Configuration=$config$" "$record"

# A folder the user cannot write: refused, naming it, before anything is copied.
if [ "$(id -u)" != 0 ]; then
  rm -rf "$home"; mkdir -p "$home/.config"; chmod 555 "$home/.config"
  run_install > "$work/out" 2>&1
  check "closed configuration folder: exit status 1" test $? = 1
  check "closed configuration folder: the message names it" grep -qF "$home/.config" "$work/out"
  check "closed configuration folder: nothing copied" test ! -e "$program" -a ! -e "$data"
  chmod 755 "$home/.config"
else
  echo "SKIP: closed configuration folder (root writes everywhere)"
fi

# A failure half-way (the menu entry's place taken by a folder): what the run
# made is taken back, and the configuration it wrote with it.
rm -rf "$home"; mkdir -p "$home/.local/share/applications/es.brantec.VoltaneraIEE.desktop"
run_install > "$work/out" 2>&1
check "failure half-way: exit status 1" test $? = 1
check "failure half-way: says it was taken back" grep -q "se ha deshecho" "$work/out"
check "failure half-way: no program folder, configuration or record left" \
  test ! -e "$program" -a ! -e "$config" -a ! -e "$record" -a ! -e "$desktop/Voltanera IEE.desktop"

finish
