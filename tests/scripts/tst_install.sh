#!/usr/bin/env bash
# scripts/install for a user without root, on a temporary home: the program
# folder apart from the user's data, the configuration, the two shortcuts and
# the uninstall record; a second run; an older configuration brought up to
# date. The build is a stand-in folder holding two executables.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() { # check NAME COMMAND...
  local name="$1"; shift
  if "$@" >/dev/null 2>&1; then passed=$((passed + 1)); echo "PASS: $name"
  else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
value() { sed -n "s/^$2=//p" "$1"; }

build="$work/build"
mkdir -p "$build/app" "$build/uninstaller" "$work/stubs"
printf '#!/bin/sh\n' > "$build/app/VoltaneraIEE"
printf '#!/bin/sh\n' > "$build/uninstaller/Desinstalar"
chmod +x "$build/app/VoltaneraIEE" "$build/uninstaller/Desinstalar"
# Not root, whoever runs the tests.
printf '#!/bin/sh\ncase "$1" in -u) echo 1000 ;; -un) echo ana ;; *) exit 1 ;; esac\n' > "$work/stubs/id"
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
for report in "$root"/reports/*.rav; do
  [ -e "$report" ] || continue
  check "the report project $(basename "$report") is in the program folder" cmp "$report" "$program/$(basename "$report")"
done
check "the sheets folder is in the user's data" test -d "$data/Impresos"
check "the configuration is the user's own file" test -f "$config"
check "Directory is the program folder" test "$(value "$config" Directory)" = "$program"
check "the database is in the user's data" test "$(value "$config" Basededatos)" = "$data/VoltaneraIEE.fdb"
check "Impresos is in the user's data" test "$(value "$config" Impresos)" = "$data/Impresos"
check "the program folder holds no user data" test ! -e "$program/VoltaneraIEE.fdb" -a ! -e "$program/Impresos"
key="$(value "$config" ClaveCifrado)"
check "ClaveCifrado is 32 bytes in base64" test "$(printf '%s' "$key" | base64 -d 2>/dev/null | wc -c)" = 32
desktop="$(HOME="$home" XDG_CONFIG_HOME="$home/.config" xdg-user-dir DESKTOP)"
for shortcut in "$desktop/Voltanera IEE.desktop" "$home/.local/share/applications/Voltanera IEE.desktop"; do
  check "shortcut $shortcut names the program" grep -qx 'Name=Voltanera IEE' "$shortcut"
  check "shortcut $shortcut starts the installed program" grep -qxF "Exec=\"$program/VoltaneraIEE\"" "$shortcut"
done
check "the record names the program folder" test "$(value "$record" InstallLocation)" = "$program"
check "the record names the uninstaller" test "$(value "$record" UninstallString)" = "$program/Desinstalar"
check "the record names the configuration" test "$(value "$record" Configuration)" = "$config"
check "the record names both shortcuts" grep -qF "$desktop/Voltanera IEE.desktop;" "$record"

# A second run keeps the configuration as it is.
cp "$config" "$work/config-before"
run_install > "$work/out" 2>&1
check "a second run succeeds" test $? = 0
check "a second run keeps the configuration" cmp "$config" "$work/config-before"

# An older installation: the data folder was the program folder, no key.
printf '[General]\nBasededatos=%s\nUsuario=PEPE\nImpresos=%s\nDirectory=%s\n' \
  "$data/VoltaneraIEE.fdb" "$data/Impresos" "$data" > "$config"
run_install > "$work/out" 2>&1
check "an older configuration: Directory moves to the program folder" test "$(value "$config" Directory)" = "$program"
check "an older configuration: the user is kept" test "$(value "$config" Usuario)" = "PEPE"
check "an older configuration: a key is added under [General]" \
  test "$(sed -n '2s/=.*//p' "$config")" = ClaveCifrado -a "$(value "$config" ClaveCifrado | base64 -d | wc -c)" = 32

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
check "without a build: the message names what is missing" grep -q "Desinstalar is not built" "$work/out"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
