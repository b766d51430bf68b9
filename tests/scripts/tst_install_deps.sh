#!/usr/bin/env bash
# scripts/install-deps with stand-ins for dpkg-query, apt-cache, apt-get,
# debconf-set-selections, sudo and id first (and alone) on PATH: the commands it would run, as root and as
# a user with sudo, and how it fails. The machine's packages are not touched.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$root/scripts/install-deps"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() { # check NAME CONDITION-RESULT [DETAIL]
  if [ "$2" = 0 ]; then passed=$((passed + 1)); echo "PASS: $1"
  else failed=$((failed + 1)); echo "FAIL: $1${3:+ — $3}"; fi
}

# make_stubs DIR: stand-ins that log every call to $STUB_LOG and answer from
# STUB_MISSING (packages dpkg-query reports absent), STUB_UNKNOWN (packages
# apt-cache does not know), STUB_UID, STUB_INSTALL_FAILS.
make_stubs() {
  local dir="$1"; mkdir -p "$dir"
  ln -s "$(command -v bash)" "$dir/bash"
  cat > "$dir/dpkg-query" <<'STUB'
#!/bin/bash
pkg="${!#}"
for m in $STUB_MISSING; do [ "$m" = "$pkg" ] && { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }; done
printf 'install ok installed'
STUB
  cat > "$dir/apt-cache" <<'STUB'
#!/bin/bash
for u in $STUB_UNKNOWN; do [ "$u" = "${!#}" ] && { echo "E: No packages found" >&2; exit 100; }; done
echo "Package: ${!#}"
STUB
  cat > "$dir/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >> "$STUB_LOG"
[ "$1" = install ] && [ -n "${STUB_INSTALL_FAILS:-}" ] && exit 100
exit 0
STUB
  cat > "$dir/debconf-set-selections" <<'STUB'
#!/bin/bash
read -r selection
echo "debconf-set-selections $selection" >> "$STUB_LOG"
STUB
  cat > "$dir/id" <<'STUB'
#!/bin/bash
[ "$1" = -u ] && { echo "$STUB_UID"; exit 0; }
exit 1
STUB
  chmod +x "$dir"/*
}
make_stubs "$work/bin"
mkdir -p "$work/bin-sudo"
cat > "$work/bin-sudo/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >> "$STUB_LOG"
# Drop sudo's own options, then run the command as given.
while [ "${1#-}" != "$1" ]; do shift; done
exec "$@"
STUB
chmod +x "$work/bin-sudo/sudo"

# run_case UID PATH-DIRS: runs the script; sets $status, $out, $log.
run_case() {
  local uid="$1" path="$2"
  : > "$work/log"
  out="$(env -i PATH="$path" STUB_LOG="$work/log" STUB_UID="$uid" \
      STUB_MISSING="${STUB_MISSING:-}" STUB_UNKNOWN="${STUB_UNKNOWN:-}" \
      STUB_INSTALL_FAILS="${STUB_INSTALL_FAILS:-}" "$script" ${GROUPS_ASKED:-} 2>&1)"
  status=$?
  log="$(cat "$work/log")"
}

expect_log() { # expect_log NAME EXPECTED
  [ "$log" = "$2" ]; check "$1" $? "ran:
$log
expected:
$2"
}

# As root, one package missing: one update, one install, no sudo.
STUB_MISSING="libsodium-dev"
run_case 0 "$work/bin:$work/bin-sudo"
check "root: exit status 0" $([ $status = 0 ]; echo $?) "$status: $out"
expect_log "root: update then install of the missing package, without sudo" \
"apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
apt-get install -y -qq --no-install-recommends libsodium-dev [DEBIAN_FRONTEND=noninteractive]"

# As a user with sudo, two missing: both through sudo, in one install.
STUB_MISSING="libsodium-dev firebird3.0-server"
run_case 1000 "$work/bin:$work/bin-sudo"
check "user with sudo: exit status 0" $([ $status = 0 ]; echo $?) "$status: $out"
expect_log "user with sudo: every change through sudo, one install for all" \
"sudo --preserve-env=DEBIAN_FRONTEND apt-get update -qq
apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
sudo --preserve-env=DEBIAN_FRONTEND apt-get install -y -qq --no-install-recommends libsodium-dev firebird3.0-server
apt-get install -y -qq --no-install-recommends libsodium-dev firebird3.0-server [DEBIAN_FRONTEND=noninteractive]"

# A user without sudo: a clear refusal, nothing run.
run_case 1000 "$work/bin"
check "user without sudo: exit status 1" $([ $status = 1 ]; echo $?) "$status: $out"
expect_log "user without sudo: nothing run" ""
grep -q "sudo is not installed" <<<"$out" && grep -q "libsodium-dev firebird3.0-server" <<<"$out"
check "user without sudo: the message says why and names the packages" $? "$out"

# Nothing missing: nothing run, exit 0.
STUB_MISSING=""
run_case 1000 "$work/bin"
check "nothing missing: exit status 0" $([ $status = 0 ]; echo $?) "$status: $out"
expect_log "nothing missing: no apt-get" ""

# A package the lists do not know: refused before installing, named.
STUB_MISSING="libsodium-dev g++" STUB_UNKNOWN="libsodium-dev"
run_case 0 "$work/bin"
check "unknown package: exit status 1" $([ $status = 1 ]; echo $?) "$status: $out"
expect_log "unknown package: only the update ran" \
"apt-get update -qq [DEBIAN_FRONTEND=noninteractive]"
grep -q "no package named: libsodium-dev" <<<"$out"
check "unknown package: the message names it" $? "$out"
STUB_UNKNOWN=""

# apt-get install failing: a non-zero exit with a message.
STUB_MISSING="g++" STUB_INSTALL_FAILS=1
run_case 0 "$work/bin"
check "failed install: exit status 1" $([ $status = 1 ]; echo $?) "$status: $out"
grep -q "could not install: g++" <<<"$out"
check "failed install: the message names the packages" $? "$out"
STUB_INSTALL_FAILS=""

# Postfix missing: preseeded to set up no mail server of its own (none on
# port 25), after the lists are read and before the install; through sudo too.
STUB_MISSING="g++ postfix"
run_case 0 "$work/bin"
check "postfix: exit status 0" $([ $status = 0 ]; echo $?) "$status: $out"
expect_log "postfix: preseeded with no configuration before the install" \
"apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
debconf-set-selections postfix postfix/main_mailer_type select No configuration
apt-get install -y -qq --no-install-recommends g++ postfix [DEBIAN_FRONTEND=noninteractive]"
run_case 1000 "$work/bin:$work/bin-sudo"
expect_log "postfix as a user with sudo: preseeded through sudo" \
"sudo --preserve-env=DEBIAN_FRONTEND apt-get update -qq
apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
sudo --preserve-env=DEBIAN_FRONTEND debconf-set-selections
debconf-set-selections postfix postfix/main_mailer_type select No configuration
sudo --preserve-env=DEBIAN_FRONTEND apt-get install -y -qq --no-install-recommends g++ postfix
apt-get install -y -qq --no-install-recommends g++ postfix [DEBIAN_FRONTEND=noninteractive]"
STUB_MISSING=""

# The groups: scripts/run asks for build and run, scripts/test for all three;
# a package of a group not asked for is neither checked nor installed.
STUB_MISSING="cmake libfbclient2 python3-aiosmtpd" GROUPS_ASKED="build run"
run_case 0 "$work/bin"
check "build and run: exit status 0" $([ $status = 0 ]; echo $?) "$status: $out"
expect_log "build and run: the test group's missing package is left out" \
"apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
apt-get install -y -qq --no-install-recommends cmake libfbclient2 [DEBIAN_FRONTEND=noninteractive]"
GROUPS_ASKED="test"
run_case 0 "$work/bin"
expect_log "test alone: only the test group's package" \
"apt-get update -qq [DEBIAN_FRONTEND=noninteractive]
apt-get install -y -qq --no-install-recommends python3-aiosmtpd [DEBIAN_FRONTEND=noninteractive]"
GROUPS_ASKED="bogus"
run_case 0 "$work/bin"
check "an unknown group: usage, exit status 2, nothing run" $([ $status = 2 ] && [ -z "$log" ]; echo $?) "$status: $out"
GROUPS_ASKED="" STUB_MISSING=""
grep -q 'scripts/install-deps" build run$' "$root/scripts/run"
check "scripts/run installs the build and run groups" $?
grep -q 'scripts/install-deps" build run test$' "$root/scripts/test"
check "scripts/test installs all three groups" $?
all="$("$script" --list | sort)"
each="$(for g in build run test; do "$script" --list "$g"; done | sort)"
[ "$all" = "$each" ] && [ -z "$(uniq -d <<<"$each")" ]
check "every package is in exactly one group" $?
for p in firebird3.0-server python3-aiosmtpd postfix dovecot-core cups lintian; do
  ! "$script" --list build run | grep -qx "$p"
  check "a user's machine gets no $p (a test package)" $?
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
