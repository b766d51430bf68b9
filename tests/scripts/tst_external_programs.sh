#!/usr/bin/env bash
# Every program the scripts, the build and the tests start comes from a
# package that scripts/install-deps installs, or from one every Debian system
# has (priority "required"). Looked up on Debian's own PATH, so a program that
# is here only because someone installed it by hand (or under /usr/local)
# shows up as missing.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mapfile -t listed < <("$root/scripts/install-deps" --list)

programs=(
  # scripts/install-deps; the Spanish locale it generates for the tests
  dpkg-query apt-get apt-cache id debconf-set-selections locale locale-gen tee
  # scripts/test, scripts/run, scripts/bench: the build and the test runner
  cmake ctest make g++ c++ pkg-config nproc
  # scripts/create-database, the test and benchmark databases
  isql-fb mktemp
  # scripts/start-test-services: the server, its control script, its password
  /etc/init.d/firebird3.0 fbguard pidof seq base64 tr head chown
  # scripts/setup-server, scripts/backup, scripts/restore
  gbak gfix hostname md5sum ln env
  # the office network test: namespaces, a veth pair, a server of its own
  ip unshare nsenter mount mkfifo diff
  # scripts/run: the configuration file
  awk grep
  # scripts/install: the shortcuts and the program folder; the launcher; the
  # embedded engine's lock folder
  xdg-user-dir install strip readelf sed find dirname readlink stat chmod mkdir desktop-file-validate
  # scripts/test-as-user: the throw-away account
  useradd userdel runuser
  # tests of the uninstaller: a file even root cannot delete
  chattr
  # scripts/generate-location-seed
  python3
  # tests of the report engine: PDFs read back; the print queue
  pdftotext pdfinfo pdfimages pdftoppm ipptool cupsd lpstat lpadmin cupsenable cupsaccept getent cut
  /usr/lib/cups/backend/cups-pdf
  # the tests' SMTP server: tests/peers/smtp_peer.py imports aiosmtpd (whose
  # package also carries this command) and makes its certificates with openssl
  aiosmtpd openssl
  # tests/peers/postfix_peer.py: a provider's kind of server, its SASL, and
  # its authority put into the system's store and taken out again
  postfix dovecot update-ca-certificates
  # the install rules and the Debian package: built, checked, installed, started
  git dpkg-buildpackage dpkg-deb dpkg-parsechangelog dpkg-architecture lintian appstreamcli man setsid timeout
  # and the keyboard-only test, which drives the built program under its own X server
  Xvfb xdotool xprop xwininfo
  # the icon's PNG sizes rendered again from the SVG
  rsvg-convert
)

passed=0 failed=0
owner_of() { # the package that owns a path, allowing for the merged /usr
  local path="$1" alt
  case "$path" in /usr/*) alt="${path#/usr}" ;; *) alt="/usr$path" ;; esac
  local owner
  owner="$({ dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$alt" 2>/dev/null; } | head -n 1 | cut -d: -f1)"
  # A link no package owns is an alternative (c++, awk): follow it one step.
  if [ -z "$owner" ] && [ -L "$path" ]; then
    owner_of "$(readlink -f "$path")"
  else
    echo "$owner"
  fi
}
# Whether a listed package depends directly on PACKAGE (pkg-config -> pkgconf,
# python3 -> python3-minimal).
listed_depends_on() {
  local p
  for p in "${listed[@]}"; do
    dpkg-query -W -f='${Pre-Depends},${Depends}' "$p" 2>/dev/null | tr ',|' '\n\n' | sed 's/(.*//; s/:any//; s/ //g' |
      grep -xF "$1" >/dev/null && return 0
  done
  return 1
}
for program in "${programs[@]}"; do
  path="$program"
  [ "${program#/}" != "$program" ] || path="$(PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v "$program")"
  if [ -z "$path" ] || [ ! -x "$path" ]; then
    failed=$((failed + 1)); echo "FAIL: $program is not installed"; continue
  fi
  package="$(owner_of "$path")"
  priority="$(dpkg-query -W -f='${Priority}' "$package" 2>/dev/null)"
  # grep reads to the end: with -q its early exit would kill printf, and
  # pipefail would count that as "not listed".
  if printf '%s\n' "${listed[@]}" | grep -xF "$package" >/dev/null; then
    passed=$((passed + 1)); echo "PASS: $program ($path) from $package, listed"
  elif listed_depends_on "$package"; then
    passed=$((passed + 1)); echo "PASS: $program ($path) from $package, which a listed package depends on"
  elif [ "$priority" = required ]; then
    passed=$((passed + 1)); echo "PASS: $program ($path) from $package, on every Debian system"
  else
    failed=$((failed + 1)); echo "FAIL: $program ($path) comes from '${package:-no package}', which install-deps does not list"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
