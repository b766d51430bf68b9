#!/usr/bin/env bash
# The Debian package from end to end, on this machine (root only):
# dpkg-buildpackage builds it from a copy of the source tree (the files git
# tracks, or would: nothing of a build), lintian finds no error, its metainfo
# and menu entries are valid, its programs are stripped with their debug
# symbols in the -dbgsym package, its Depends cover the run group of
# scripts/packages and nothing of the build or test groups. apt-get installs
# it; a fresh ordinary account then starts the program as the menu entry's
# Exec line does, under Xvfb, answers "Database Login" with Enter (the local
# demo file needs no password) and sees the main window. The account and the
# package are removed at the end, on failure too.
#
#   tst_debian_package.sh WORK_DIR   (emptied, then holds the copy, the .deb and the logs)
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="${1:?usage: tst_debian_package.sh WORK_DIR}"

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package and making an account need root"
command -v dpkg-buildpackage >/dev/null || skip "dpkg-buildpackage is missing (scripts/install-deps test installs it)"
# The package of a real installation is never purged by a test.
[ "$(dpkg-query -W -f='${Status}' voltaneraiee 2>/dev/null)" != "install ok installed" ] ||
  skip "voltaneraiee is installed on this machine; this test would remove it"

. "$root/tests/scripts/checks.sh"

version="$(project_version)"
arch="$(dpkg --print-architecture)"
deb="$work/voltaneraiee_${version}_$arch.deb"
dbgsym="$work/voltaneraiee-dbgsym_${version}_$arch.deb"

# What the test makes, removed on every way out: the package, the account,
# its runtime folder, the X server and the program.
installed=0 user="" runtime="" xvfb_pid="" program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill -KILL -- "-$program_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  if [ -n "$user" ]; then
    userdel --remove --force "$user" >/dev/null 2>&1
    rm -rf "$runtime"
  fi
  [ "$installed" = 0 ] || apt-get purge -y -qq voltaneraiee >/dev/null 2>&1
  rm -rf "$work/voltaneraiee-$version"
}
trap cleanup EXIT

# --- What the build needs: the build group of scripts/packages, less what
# every Debian build has (build-essential), which must not be named.
build_depends="$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sed '$d; s/^Build-Depends://' |
  tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | grep -v '^$')"
essential="$(dpkg-query -W -f='${Depends}' build-essential | tr ',|' '\n\n' | sed 's/(.*//; s/:any//; s/ //g')"
for p in $("$root/scripts/install-deps" --list build); do
  if grep -qxF "$p" <<<"$essential"; then
    check "the build needs $p and does not name it (build-essential)" test -z "$(grep -xF "$p" <<<"$build_depends")"
  else
    check "Build-Depends names $p (build group)" grep -qxF "$p" <<<"$build_depends"
  fi
done

# --- The build, from a copy of the source tree.
beside_before="$(ls -A "$root/.." | grep '^voltaneraiee')"
rm -rf "$work"
src="$work/voltaneraiee-$version"
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  xargs -0 cp --parents --no-dereference -t "$src")
check "the source tree is copied" test -f "$src/debian/rules"
echo "Building the package (log: $work/build.log)..."
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) > "$work/build.log" 2>&1
status=$?
check "dpkg-buildpackage -us -uc -b succeeds" test "$status" = 0
[ "$status" = 0 ] || { tail -n 40 "$work/build.log"; finish; }
check "it makes $(basename "$deb")" test -f "$deb"
check "it makes the -dbgsym package" test -f "$dbgsym"
check "nothing of the build is written into the source tree" \
  test ! -e "$root/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" -a ! -e "$root/debian/.debhelper" -a ! -e "$root/debian/voltaneraiee"
check "no package is written beside it" test "$(ls -A "$root/.." | grep '^voltaneraiee')" = "$beside_before"

# --- Lintian: no errors; the warnings are listed in the README.
lintian --fail-on error --display-level '>=warning' "$work/voltaneraiee_${version}_$arch.changes" > "$work/lintian.log" 2>&1
status=$?
check "lintian reports no error" test "$status" = 0
cat "$work/lintian.log"

# --- What the package holds.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for entry in "$unpacked"/usr/share/applications/*.desktop; do
  check "desktop-file-validate passes $(basename "$entry")" test -z "$(desktop-file-validate "$entry" 2>&1)"
done
check "appstreamcli validate --no-net passes the metainfo" \
  appstreamcli validate --no-net "$unpacked/usr/share/metainfo/es.brantec.VoltaneraIEE.metainfo.xml"
dbgsym_files="$(dpkg-deb -c "$dbgsym")"
for program in VoltaneraIEE Desinstalar; do
  binary="$unpacked/usr/lib/voltaneraiee/$program"
  check "$program is stripped: no symbol table, no debug sections" \
    test -z "$(readelf -S --wide "$binary" | grep -e ' \.symtab ' -e ' \.debug_')"
  build_id="$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')"
  check "$program's debug symbols are in the -dbgsym package" \
    grep -qF "./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$dbgsym_files"
done
rm -rf "$unpacked"

# --- Depends: the run group, nothing of the build and test groups.
field_names() { # the package names of a Depends-like field
  dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/:any//; s/ //g' | grep -v '^$'
}
depends="$(field_names Depends)"
pulled() { # whether a dependency of the package depends on $1
  local d
  for d in $depends; do
    dpkg-query -W -f='${Pre-Depends},${Depends}\n' "$d" 2>/dev/null | tr ',|' '\n\n' | sed 's/(.*//; s/:any//; s/ //g' |
      grep -qxF "$1" && return 0
  done
  return 1
}
for p in $("$root/scripts/install-deps" --list run); do
  if grep -qxF "$p" <<<"$depends"; then check "the package depends on $p (run group)" true
  else check "the package pulls $p (run group) through a dependency" pulled "$p"; fi
done
for p in $("$root/scripts/install-deps" --list build test); do
  check "the package does not depend on $p (build or test group)" test -z "$(grep -xF "$p" <<<"$depends")"
done
check "the Firebird server is only suggested" grep -qxF firebird3.0-server <(field_names Suggests)

# --- Installed as an administrator does.
apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" > "$work/apt.log" 2>&1
status=$?
check "apt-get install ./$(basename "$deb") succeeds" test "$status" = 0
[ "$status" = 0 ] || { cat "$work/apt.log"; finish; }
installed=1
entry=/usr/share/applications/es.brantec.VoltaneraIEE.desktop
check "the menu entry is installed" test -f "$entry"
check "the launcher is on the PATH" test -x /usr/bin/voltaneraiee
check "voltaneraiee --version answers without a display" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY voltaneraiee --version)" = "VoltaneraIEE $version"
check "the menu offers no Desinstalar: apt removes the program" \
  test ! -e /usr/share/applications/es.brantec.VoltaneraIEE.Desinstalar.desktop
# The office's tools: commands on the PATH with their manual pages; the
# nightly backup's units installed, not enabled; the README in the doc folder.
for tool in setup-server backup restore; do
  check "voltaneraiee-$tool is a command on the PATH" test "$(command -v "voltaneraiee-$tool")" = "/usr/bin/voltaneraiee-$tool"
  check "  with its manual page" test -f "/usr/share/man/man1/voltaneraiee-$tool.1.gz"
done
voltaneraiee-setup-server --help > "$work/out" 2>&1
check "voltaneraiee-setup-server --help answers under its name" grep -q "^Uso: voltaneraiee-setup-server " "$work/out"
for unit in voltaneraiee-backup.service voltaneraiee-backup.timer; do
  check "$unit is installed" test -f "/usr/lib/systemd/system/$unit"
done
check "  and not enabled: nothing wants the timer" \
  test -z "$(find /etc/systemd/system -name 'voltaneraiee-backup.*' 2>/dev/null)"
check "the README is in /usr/share/doc/voltaneraiee" \
  test -f /usr/share/doc/voltaneraiee/README.md.gz -o -f /usr/share/doc/voltaneraiee/README.md

# --- A fresh ordinary account starts it from the menu's command line.
# Only an account this test made is ever removed.
name="voltpkg$$"
if getent passwd "$name" >/dev/null || ! useradd --create-home --shell /bin/bash "$name"; then
  check "a new ordinary account $name is made" false
  finish
fi
user="$name"
home="$(getent passwd "$user" | cut -d: -f6)"
uid="$(id -u "$user")"
# The runtime folder a login session gives the user.
runtime="/run/user/$uid"
install -d -m 700 -o "$user" -g "$user" "$runtime"

# An X server of its own; -displayfd tells the display it found free.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n 1 "$work/display")"
check "Xvfb runs on display $display" test "$display" != ":"
export DISPLAY="$display"

# start_entry ENTRY LOG: runs the entry's Exec line as the account, in its
# home with a desktop session's environment only, and in a session of its own
# so that the whole of it can be ended; sets program_pid.
start_entry() {
  local exec_line
  exec_line="$(entry_value "$1" Exec)"
  echo "Starting, as $user: $exec_line"
  setsid runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" \
    sh -c "cd && exec $exec_line" > "$2" 2>&1 &
  program_pid=$!
}
start_entry "$entry" "$work/program.log"

# wait_window NAME-REGEX: the id of the mapped window of that title, within 180 s.
wait_window() {
  timeout 180 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
login="$(wait_window '^Database Login$')"
check "the \"Database Login\" dialog appears" test -n "$login"
if [ -z "$login" ]; then cat "$work/program.log"; finish; fi
check "the login dialog carries the program's icon" grep -q 'Icon (48 x 48)' <(xprop -id "$login" _NET_WM_ICON)
xdotool windowfocus --sync "$login" key Return

main="$(wait_window '^VOLTANERA - Instalaciones')"
check "the main window appears" test -n "$main"
if [ -z "$main" ]; then cat "$work/program.log"; finish; fi
check "the window manager gets the main window's title" \
  grep -qxF '_NET_WM_NAME(UTF8_STRING) = "VOLTANERA - Instalaciones Eléctricas de Enlace"' <(xprop -id "$main" _NET_WM_NAME)
check "the main window is mapped" grep -q 'Map State: IsViewable' <(xwininfo -id "$main")
wm_class="$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')"
check "the menu entry's StartupWMClass is the window's WM_CLASS ($wm_class)" \
  test -n "$wm_class" -a "$(entry_value "$entry" StartupWMClass)" = "$wm_class"
check "the main window carries the program's icon" grep -q 'Icon (128 x 128)' <(xprop -id "$main" _NET_WM_ICON)

# The user's own start: a configuration only the user reads, on a database of
# the user's own.
config="$home/.config/Brantec/VoltaneraIEE.conf"
check "the user's configuration is made, mode 0600, the user's own" \
  test "$(stat -c '%a %U' "$config" 2>/dev/null)" = "600 $user"
database="$(sed -n 's/^Basededatos=//p' "$config" 2>/dev/null)"
check "its database is a file in the user's home" test -n "$database" -a -f "$database" -a "${database#"$home"/}" != "$database"

# Ended as the session's end ends it.
kill -TERM "$(xdotool getwindowpid "$main")"
wait "$program_pid"
status=$?
program_pid=""
check "the program ends with status 0" test "$status" = 0

finish
