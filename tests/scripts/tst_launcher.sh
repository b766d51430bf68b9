#!/usr/bin/env bash
# The launcher of an installation for every user (bin/voltaneraiee), laid
# out in a temporary prefix as the install rules lay it out, with a stand-in
# program that records how it was started: a user's first start makes that
# user's configuration (0600), demo database (a real one, by isql-fb) and
# uninstall record; later starts keep them; options reach the program
# untouched; a home the user cannot write is refused with the path.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$root/tests/scripts/checks.sh"
value() { entry_value "$@"; }

prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/lib/voltaneraiee" "$prefix/share/voltaneraiee/scripts" \
  "$prefix/share/voltaneraiee/data"
cp "$root/scripts/voltaneraiee" "$prefix/bin/"
cp "$root/scripts/create-database" "$root/scripts/user-setup" "$root/scripts/firebird-lock" \
  "$prefix/share/voltaneraiee/scripts/"
cp -r "$root/data/schema" "$prefix/share/voltaneraiee/data/"
cat > "$prefix/lib/voltaneraiee/VoltaneraIEE" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" > "$HOME/started-with"
STUB
chmod +x "$prefix/lib/voltaneraiee/VoltaneraIEE"
# The menu runs it through a link in the PATH, as /usr/bin/voltaneraiee.
mkdir -p "$work/path"
ln -s "$prefix/bin/voltaneraiee" "$work/path/voltaneraiee"

home="$work/ana"
xdg_dirs="$work/no-preset" screen=""
start() { # start ARGS...: as the menu entry does
  env -u VOLTANERAIEE_CONFIG -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY \
    ${screen:+DISPLAY=$screen} HOME="$home" XDG_CONFIG_DIRS="$xdg_dirs" \
    PATH="$work/path:$PATH" voltaneraiee "$@"
}

mkdir -p "$home"
start > "$work/out" 2>&1
check "first start: exit status 0" test $? = 0
config="$home/.config/Brantec/VoltaneraIEE.conf"
record="$home/.config/Brantec/VoltaneraIEE-uninstall.conf"
data="$home/.local/share/VoltaneraIEE"
check "first start: the program was started" test -f "$home/started-with"
check "first start: the user's configuration exists, readable by the user alone" \
  test "$(stat -c %a "$config")" = 600
check "first start: the database is the user's own" test "$(value "$config" Basededatos)" = "$data/VoltaneraIEE.fdb"
check "first start: the sheets go into the user's data" test -d "$(value "$config" Impresos)"
check "first start: the data folder and the sheets folder are the user's alone" \
  test "$(stat -c %a "$data")" = 700 -a "$(stat -c %a "$data/Impresos")" = 700
check "first start: Directory is the installation's reports folder" \
  test -f "$(value "$config" Directory)/../voltaneraiee/scripts/user-setup"
check "first start: a key of 32 bytes" test "$(value "$config" ClaveCifrado | base64 -d | wc -c)" = 32
echo "select count(*) from INSTALACION;" > "$work/count.sql"
. "$root/scripts/firebird-lock" && firebird_lock_folder
count="$(isql-fb -q -user SYSDBA -i "$work/count.sql" "$data/VoltaneraIEE.fdb" 2>&1 | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')"
check "first start: a demo database with its installations" test "${count:-0}" -gt 0
check "first start: the record leaves the system's program alone" \
  grep -qx 'InstallLocation=' "$record"
check "first start: the record names the configuration and the data" \
  test "$(value "$record" Configuration)" = "$config" -a "$(value "$record" DataLocation)" = "$data"

# Later starts keep what the user has.
echo "Usuario=PEPE" >> "$config"
cp "$config" "$work/config-before"
start > "$work/out" 2>&1
check "second start: exit status 0" test $? = 0
check "second start: the configuration is kept" cmp "$config" "$work/config-before"

# The key lives with the records: Desinstalar removes the configuration and
# the record, and the next start gets the same key back, not a new one that
# cannot read the stored SMTP passwords.
key="$(value "$config" ClaveCifrado)"
check "the key is kept with the records, the user's alone" \
  test "$(cat "$data/ClaveCifrado")" = "$key" -a "$(stat -c %a "$data/ClaveCifrado")" = 600
rm "$config" "$record"
start > "$work/out" 2>&1
check "after Desinstalar: exit status 0" test $? = 0
check "after Desinstalar: the configuration has the same key" test "$(value "$config" ClaveCifrado)" = "$key"
# The office's key, copied into the configuration by hand, is the one kept.
office="$(head -c 32 /dev/urandom | base64 -w0)"
sed -i "s|^ClaveCifrado=.*|ClaveCifrado=$office|" "$config"
start > "$work/out" 2>&1
rm "$config" "$record"
start > "$work/out" 2>&1
check "a key put into the configuration is the one kept" test "$(value "$config" ClaveCifrado)" = "$office"
# A damaged key file is never replaced by a new key.
rm "$config" "$record" "$home/started-with"
echo "no es una clave" > "$data/ClaveCifrado"
start > "$work/out" 2>&1
check "a damaged key: exit status 1, and why" \
  bash -c "test $? = 1 && grep -q 'ClaveCifrado no es válida' '$work/out'"
check "a damaged key: left as it was, no configuration made" \
  test "$(cat "$data/ClaveCifrado")" = "no es una clave" -a ! -e "$config"
check "a damaged key, without a display: no window is tried" test ! -e "$home/started-with"
# Started from the menu (a display, standard error read by nobody): the
# failure is shown in the program's error box as well.
screen=:0 start > "$work/out" 2>&1
check "a damaged key, from the menu: exit status 1" test $? = 1
check "  the program shows the failure, and only that" test "$(head -n 1 "$home/started-with")" = --show-failure
check "  saying why and what failed" bash -c "grep -q 'ClaveCifrado no es válida' '$home/started-with' &&
  grep -q 'No se ha podido preparar la instalación del usuario' '$home/started-with'"
check "  and on standard error too" grep -q 'ClaveCifrado no es válida' "$work/out"
rm -f "$home/started-with"

# An administrator's preset naming a database (the first folder of
# XDG_CONFIG_DIRS holds none, the second does): the first start makes no demo
# database and copies nothing of the preset; the user's own file holds only
# what the preset leaves to each user.
rm -rf "$home"; mkdir -p "$home" "$work/xdg-first" "$work/xdg-second/Brantec"
xdg_dirs="$work/xdg-first:$work/xdg-second"
preset="$work/xdg-second/Brantec/VoltaneraIEE.conf"
printf '[General]\nBasededatos=oficina:voltaneraiee\nUsuario=VOLTANERA\nClaveCifrado=%s\n' "$office" > "$preset"
start > "$work/out" 2>&1
check "preset: exit status 0, the program started" test $? = 0 -a -f "$home/started-with"
check "preset: no demo database" test ! -e "$data/VoltaneraIEE.fdb"
check "preset: no key of the user's (the office's is the preset's)" test ! -e "$data/ClaveCifrado"
check "preset: the data folder and the sheets folder, the user's alone" \
  test "$(stat -c %a "$data")" = 700 -a "$(stat -c %a "$data/Impresos")" = 700
check "preset: the user's file holds only the sheets folder and the reports" \
  test "$(grep -c = "$config")" = 2 -a "$(value "$config" Impresos)" = "$data/Impresos" \
  -a "$(value "$config" Directory)" = "$prefix/share/voltaneraiee"
check "preset: nothing of the preset copied" bash -c "! grep -Eq '^(Basededatos|Usuario|ClaveCifrado)=' '$config'"
check "preset: the record names the user's file" test "$(value "$record" Configuration)" = "$config"
check "preset: the preset is left as it was" grep -qx 'Basededatos=oficina:voltaneraiee' "$preset"
# A preset naming all four: no file of the user's at all, start after start.
rm -rf "$home"; mkdir -p "$home"
printf 'Impresos=/srv/impresos\nDirectory=%s\n' "$prefix/share/voltaneraiee" >> "$preset"
start > "$work/out" 2>&1 && start > "$work/out" 2>&1
check "full preset: exit status 0, the program started" test $? = 0 -a -f "$home/started-with"
check "full preset: no configuration, no record, no database of the user's" \
  test ! -e "$config" -a ! -e "$record" -a ! -e "$data/VoltaneraIEE.fdb"
# A preset the user may not read (0640 for another group) stops with why,
# rather than making a demo database the user would work in unawares.
if [ "$(id -u)" != 0 ]; then
  chmod 000 "$preset"
  start > "$work/out" 2>&1
  check "unreadable preset: exit status 1, naming it" bash -c "test $? = 1 && grep -qF '$preset' '$work/out'"
  check "unreadable preset: nothing made" test ! -e "$config" -a ! -e "$data/VoltaneraIEE.fdb"
  chmod 644 "$preset"
else
  echo "SKIP: unreadable preset (root reads every file)"
fi
# A preset that names no database changes nothing of the first start.
printf '[General]\nUsuario=VOLTANERA\n' > "$preset"
rm -rf "$home"; mkdir -p "$home"
start > "$work/out" 2>&1
check "preset without a database: the user's own demo database" \
  test -f "$data/VoltaneraIEE.fdb" -a "$(value "$config" Basededatos)" = "$data/VoltaneraIEE.fdb"
xdg_dirs="$work/no-preset"

# Options go to the program, before anything is made.
rm -rf "$home"; mkdir -p "$home"
start --version > "$work/out" 2>&1
check "--version: handed to the program" grep -qx -- '--version' "$home/started-with"
check "--version: nothing made for the user" test ! -e "$config" -a ! -e "$data"

# A home whose configuration folder the user cannot write.
if [ "$(id -u)" != 0 ]; then
  rm -rf "$home"; mkdir -p "$home/.config"; chmod 555 "$home/.config"
  start > "$work/out" 2>&1
  check "closed configuration folder: exit status 1" test $? = 1
  check "closed configuration folder: the message names the folder" grep -qF "$home/.config" "$work/out"
  check "closed configuration folder: the program is not started" test ! -e "$home/started-with"
  check "closed configuration folder: no database made" test ! -e "$data/VoltaneraIEE.fdb"
else
  echo "SKIP: closed configuration folder (root writes everywhere)"
fi

finish
