# What the script tests share; sourced, not run.
#   check NAME COMMAND...  runs the command quietly and counts a PASS or FAIL
#   finish                 prints the counts and exits, 0 when nothing failed
#   entry_value FILE KEY   a key's value in a desktop entry (or INI section)
#   project_version        the version in the top CMakeLists.txt

passed=0 failed=0
check() {
  local name="$1"; shift
  if "$@" >/dev/null 2>&1; then passed=$((passed + 1)); echo "PASS: $name"
  else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
  exit
}
entry_value() { sed -n "s/^$2=//p" "$1"; }
project_version() {
  sed -n 's/^project(VoltaneraIEE VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt"
}
