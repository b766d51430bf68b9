#!/usr/bin/env bash
# The install rules (cmake/Installation.cmake) run into a temporary folder,
# for the Debian package's prefix /usr and for /usr/local: every file of the
# layout where it belongs with its mode and nothing else; the menu entries
# valid and starting the installed programs; the AppStream metainfo valid;
# the manual pages formatted without warnings; the office's tools as commands
# (links to the installed scripts) and the nightly backup's systemd units; the
# installed scripts making a database from the installed schema, the commands
# backing it up and restoring it; one version everywhere.
#
#   tst_install_layout.sh BUILD_DIR
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:?usage: tst_install_layout.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$root/tests/scripts/checks.sh"
# Whether a command prints nothing on its standard error.
quiet_stderr() { local err; err="$("$@" 2>&1 >/dev/null)" && [ -z "$err" ]; }

version="$(project_version)"
icon_sizes=(16 24 32 48 64 128 256)

# The layout, relative to the prefix: mode and path.
expected() {
  cat <<LAYOUT
755 bin/voltaneraiee
755 lib/voltaneraiee/VoltaneraIEE
755 lib/voltaneraiee/Desinstalar
644 share/voltaneraiee/VoltaneraIEE.rav
644 share/voltaneraiee/Listado.rav
755 share/voltaneraiee/scripts/create-database
755 share/voltaneraiee/scripts/upgrade-database
755 share/voltaneraiee/scripts/setup-server
755 share/voltaneraiee/scripts/backup
755 share/voltaneraiee/scripts/restore
644 share/voltaneraiee/scripts/firebird-lock
644 share/voltaneraiee/scripts/firebird-admin
644 share/voltaneraiee/scripts/user-setup
644 share/voltaneraiee/data/schema/esquema.sql
644 share/voltaneraiee/data/schema/catalogos.sql
644 share/voltaneraiee/data/schema/localizaciones.sql
644 share/voltaneraiee/data/schema/demo.sql
644 share/applications/es.brantec.VoltaneraIEE.desktop
644 share/icons/hicolor/scalable/apps/es.brantec.VoltaneraIEE.svg
644 share/metainfo/es.brantec.VoltaneraIEE.metainfo.xml
644 share/man/man1/VoltaneraIEE.1
644 share/man/man1/voltaneraiee.1
644 share/man/man1/Desinstalar.1
644 share/man/man1/voltaneraiee-setup-server.1
644 share/man/man1/voltaneraiee-backup.1
644 share/man/man1/voltaneraiee-restore.1
644 share/doc/voltaneraiee/README.md
644 lib/systemd/system/voltaneraiee-backup.service
644 lib/systemd/system/voltaneraiee-backup.timer
LAYOUT
  for size in "${icon_sizes[@]}"; do echo "644 share/icons/hicolor/${size}x${size}/apps/es.brantec.VoltaneraIEE.png"; done
}

check "the project has a version" test -n "$version"
for prefix in /usr /usr/local; do
  stage="$work/stage${prefix//\//-}"
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1
  status=$?
  check "$prefix: cmake --install succeeds" test "$status" = 0
  [ "$status" = 0 ] || cat "$work/install.log"
  top="$stage$prefix"

  (cd "$top" && find . -type f -printf '%m %P\n' | sort) > "$work/installed"
  expected | sort > "$work/expected"
  check "$prefix: exactly the layout's files, with their modes" diff "$work/expected" "$work/installed"
  diff "$work/expected" "$work/installed" | sed -n 's/^[<>] /  /p'
  check "$prefix: the README is the project's" cmp "$root/README.md" "$top/share/doc/voltaneraiee/README.md"

  # The office's tools as commands: relative links to the installed scripts,
  # each answering under its command's name.
  (cd "$top" && find . -type l -printf '%P -> %l\n' | sort) > "$work/links"
  printf '%s\n' "bin/voltaneraiee-backup -> ../share/voltaneraiee/scripts/backup" \
    "bin/voltaneraiee-restore -> ../share/voltaneraiee/scripts/restore" \
    "bin/voltaneraiee-setup-server -> ../share/voltaneraiee/scripts/setup-server" > "$work/expected-links"
  check "$prefix: the office's tools are links to the installed scripts, and no other link" \
    diff "$work/expected-links" "$work/links"
  "$top/bin/voltaneraiee-setup-server" --help > "$work/out" 2>&1
  check "$prefix: voltaneraiee-setup-server --help names the command" \
    grep -q "^Uso: voltaneraiee-setup-server \[--address" "$work/out"
  for tool in backup restore; do
    "$top/bin/voltaneraiee-$tool" > "$work/out" 2>&1
    check "$prefix: voltaneraiee-$tool without arguments gives its usage under its name" \
      test $? = 2 -a "$(cut -d' ' -f1,2 "$work/out")" = "Uso: voltaneraiee-$tool"
  done

  # The nightly backup's units: valid, and naming this prefix's scripts.
  units="$top/lib/systemd/system"
  check "$prefix: the service runs this installation's backup" \
    grep -qx "Environment=VOLTANERAIEE_SCRIPTS=$prefix/share/voltaneraiee/scripts" "$units/voltaneraiee-backup.service"
  check "$prefix: the timer is the repository's" cmp "$root/scripts/systemd/voltaneraiee-backup.timer" \
    "$units/voltaneraiee-backup.timer"
  sed "s|=$prefix/share/voltaneraiee/scripts|=/usr/share/voltaneraiee/scripts|" "$units/voltaneraiee-backup.service" \
    > "$work/service"
  check "$prefix: the service differs from the repository's by that folder only" \
    cmp "$root/scripts/systemd/voltaneraiee-backup.service" "$work/service"
  if command -v systemd-analyze >/dev/null; then
    check "$prefix: systemd-analyze verify passes the units" quiet_stderr \
      systemd-analyze verify --man=no "$units/voltaneraiee-backup.service" "$units/voltaneraiee-backup.timer"
  fi
  for report in "$root"/reports/*.rav; do
    check "$prefix: the report project $(basename "$report") is in the program folder" \
      cmp "$report" "$top/share/voltaneraiee/$(basename "$report")"
  done
  check "$prefix: the launcher is the one of scripts/" cmp "$root/scripts/voltaneraiee" "$top/bin/voltaneraiee"

  # The menu entry: the program's only. A system-wide installation is
  # removed by the package manager, not by a user's Desinstalar.
  program="$top/share/applications/es.brantec.VoltaneraIEE.desktop"
  check "$prefix: desktop-file-validate passes the entry" quiet_stderr desktop-file-validate "$program"
  check "$prefix: the entry's name is Voltanera IEE" test "$(entry_value "$program" Name)" = "Voltanera IEE"
  check "$prefix: the entry starts the launcher on the PATH" test "$(entry_value "$program" Exec)" = voltaneraiee
  check "$prefix: the entry keeps no template comment or placeholder" test -z "$(grep -h -e '^#' -e '@' "$program")"
  check "$prefix: the entry shows the program's icon" test "$(entry_value "$program" Icon)" = es.brantec.VoltaneraIEE
  check "$prefix: the main window's WM_CLASS matches its entry" test "$(entry_value "$program" StartupWMClass)" = VoltaneraIEE
  check "$prefix: the menu offers no Desinstalar" \
    test -z "$(grep -l -e '^Exec=.*Desinstalar' -e '^Name=Desinstalar' "$top"/share/applications/*.desktop)"

  # The software centres' description, launched by the entry.
  metainfo="$top/share/metainfo/es.brantec.VoltaneraIEE.metainfo.xml"
  check "$prefix: appstreamcli validate --no-net passes the metainfo" appstreamcli validate --no-net "$metainfo"
  check "$prefix: the metainfo launches the installed entry" \
    grep -qF '<launchable type="desktop-id">es.brantec.VoltaneraIEE.desktop</launchable>' "$metainfo"

  # The manual pages.
  for page in VoltaneraIEE Desinstalar voltaneraiee-setup-server voltaneraiee-backup voltaneraiee-restore; do
    check "$prefix: man $page formats without warnings" \
      quiet_stderr env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$top/share/man/man1/$page.1"
    check "$prefix: man $page names the version" grep -qF "\"VoltaneraIEE $version\"" "$top/share/man/man1/$page.1"
  done
  check "$prefix: man voltaneraiee is VoltaneraIEE's page" \
    test "$(cat "$top/share/man/man1/voltaneraiee.1")" = ".so man1/VoltaneraIEE.1"

  # The installed programs answer without a display.
  for program_name in VoltaneraIEE Desinstalar; do
    check "$prefix: the installed $program_name --version says $version" \
      test "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$top/lib/voltaneraiee/$program_name" --version)" \
      = "$program_name $version"
  done
done

# The installed database scripts find the installed schema.
"$work/stage-usr/usr/share/voltaneraiee/scripts/create-database" "$work/demo.fdb" --demo > "$work/create.log" 2>&1
check "the installed create-database makes a demo database from the installed schema" test $? = 0 -a -s "$work/demo.fdb"
cat "$work/create.log"
# The commands back it up and restore it, through their links.
"$work/stage-usr/usr/bin/voltaneraiee-backup" "$work/demo.fdb" "$work/demo.fbk" > "$work/out" 2>&1
check "voltaneraiee-backup backs the database up" test $? = 0 -a -s "$work/demo.fbk"
cat "$work/out"
"$work/stage-usr/usr/bin/voltaneraiee-restore" "$work/demo.fbk" "$work/demo.fdb" > "$work/out" 2>&1
check "voltaneraiee-restore puts it back, the one replaced kept" test $? = 0 -a -e "$work/demo.fdb.anterior"
cat "$work/out"

# One version: the project's, the package's, the newest release of the metainfo.
check "debian/changelog's version is the project's ($version)" \
  test "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" = "$version"
check "the metainfo's newest release is the project's version" \
  test "$(grep -o -m1 '<release version="[^"]*"' "$root/desktop/es.brantec.VoltaneraIEE.metainfo.xml")" = "<release version=\"$version\""

finish
