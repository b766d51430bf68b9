#!/usr/bin/env bash
# scripts/upgrade-database on real database files: one made before the
# descending index on the installations' key gets it, with its rows intact;
# a second run and an up-to-date database change nothing; a missing file is
# refused. Through the test server too when one runs.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 777 "$work" # the server reads the file as its own user

passed=0 failed=0
check() { # check NAME COMMAND...
  local name="$1"; shift
  if "$@" >/dev/null 2>&1; then passed=$((passed + 1)); echo "PASS: $name"
  else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
# sql PATH STATEMENT: the statement's single value, through the embedded engine.
sql() {
  printf "SET HEADING OFF;\nCONNECT '%s' USER 'SYSDBA';\n%s\n" "$1" "$2" | isql-fb -q 2>&1 | tr -d ' \n'
}
descending_index() {
  sql "$1" "select count(*) from RDB\$INDICES where RDB\$INDEX_NAME = 'IX_INSTALACION_ID_DESC' and RDB\$INDEX_TYPE = 1 and RDB\$RELATION_NAME = 'INSTALACION';"
}

old="$work/anterior.fdb"
"$root/scripts/create-database" "$old" --demo >/dev/null || { echo "FAIL: create-database"; exit 1; }
check "a new database has the descending index" test "$(descending_index "$old")" = 1
printf "CONNECT '%s' USER 'SYSDBA';\nDROP INDEX IX_INSTALACION_ID_DESC;\nCOMMIT;\n" "$old" | isql-fb -q -bail >/dev/null 2>&1
check "one made before it lacks it" test "$(descending_index "$old")" = 0
rows="$(sql "$old" "select count(*) || '/' || sum(ID) from INSTALACION;")"
# The program's user as an earlier setup-server left it: every right on every
# table, generator, procedure and exception; and an administrator's user who
# may pass its rights on, which is not the program's.
{
  printf "CONNECT '%s' USER 'SYSDBA';\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE n VARCHAR(63); BEGIN\n" "$old"
  printf "FOR SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 INTO :n DO\n"
  printf "  EXECUTE STATEMENT 'GRANT ALL ON ' || n || ' TO USER VIEJO';\n"
  printf "FOR SELECT TRIM(RDB\$GENERATOR_NAME) FROM RDB\$GENERATORS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 INTO :n DO\n"
  printf "  EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE ' || n || ' TO USER VIEJO';\nEND^\nSET TERM ; ^\nCOMMIT;\n"
  printf "GRANT EXECUTE ON PROCEDURE COPIAR_INSTALACION TO USER VIEJO;\n"
  printf "GRANT USAGE ON EXCEPTION INSTALACION_INEXISTENTE TO USER VIEJO;\n"
  printf "GRANT ALL ON INSTALACION TO USER GERENTE WITH GRANT OPTION;\nGRANT ALL ON CABLE TO USER GERENTE;\nCOMMIT;\n"
} | isql-fb -q -bail >/dev/null 2>&1
written="'INSTALACION', 'INSTALACION_ARMARIO', 'INSTALACION_DERIVACIONES', 'INSTALACION_ADJUNTOS', 'INSTALADOR', 'GESTORES'"
privileges() { # privileges USER CONDITION: how many of the user's rights meet it
  sql "$old" "select count(*) from RDB\$USER_PRIVILEGES where RDB\$USER = '$1' and $2;"
}
tables="$(sql "$old" "select count(*) from RDB\$RELATIONS where coalesce(RDB\$SYSTEM_FLAG, 0) = 0;")"
check "(the old user may change a catalogue)" test "$(privileges VIEJO "RDB\$RELATION_NAME = 'TIPO_SUMINISTRO' and RDB\$PRIVILEGE = 'D'")" = 1

"$root/scripts/upgrade-database" "$old" > "$work/out" 2>&1
check "the upgrade succeeds" test $? = 0
check "it says the database is up to date" grep -q "is up to date" "$work/out"
check "the index is there, descending" test "$(descending_index "$old")" = 1
check "the installations are untouched" test "$(sql "$old" "select count(*) || '/' || sum(ID) from INSTALACION;")" = "$rows"
check "the program's user keeps reading every table" \
  test "$(privileges VIEJO "RDB\$OBJECT_TYPE = 0 and RDB\$PRIVILEGE = 'S'")" = "$tables" -a "$tables" -gt 20
check "  writes the installations, their details, installers and managers" \
  test "$(privileges VIEJO "RDB\$OBJECT_TYPE = 0 and RDB\$RELATION_NAME in ($written) and RDB\$PRIVILEGE in ('I', 'U', 'D')")" = 18
check "  and nothing else" test "$(privileges VIEJO "RDB\$OBJECT_TYPE = 0 and RDB\$PRIVILEGE <> 'S'")" = 18
check "  keeps its generators, procedure and exception" \
  test "$(privileges VIEJO "RDB\$OBJECT_TYPE in (5, 7, 14)")" = 8
check "an administrator who may pass rights on keeps them" \
  test "$(privileges GERENTE "RDB\$RELATION_NAME = 'CABLE'")" = 5 -a "$(privileges GERENTE "RDB\$GRANT_OPTION = 1")" = 5
check "the server's plan reads backwards by the index" \
  grep -q "IX_INSTALACION_ID_DESC" <(printf "SET PLANONLY ON;\nCONNECT '%s' USER 'SYSDBA';\nselect * from INSTALACION where ID < 3 order by ID desc rows 64;\n" "$old" | isql-fb -q 2>&1)

"$root/scripts/upgrade-database" "$old" >/dev/null 2>&1
check "a second run succeeds" test $? = 0
check "and leaves one index" test "$(descending_index "$old")" = 1

! "$root/scripts/upgrade-database" "$work/no-existe.fdb" > "$work/out" 2>&1
check "a missing file is refused" test $? = 0
check "naming it" grep -q "no-existe.fdb" "$work/out"
check "and creates nothing" test ! -e "$work/no-existe.fdb"
! "$root/scripts/upgrade-database" > /dev/null 2>&1
check "no path is refused" test $? = 0

if [ -n "${VOLTANERAIEE_TEST_SERVER_PASSWORD:-}" ]; then
  shared="$work/compartida.fdb"
  "$root/scripts/create-database" "$shared" >/dev/null && chmod 666 "$shared"
  printf "CONNECT '%s' USER 'SYSDBA';\nDROP INDEX IX_INSTALACION_ID_DESC;\nCOMMIT;\n" "$shared" | isql-fb -q -bail >/dev/null 2>&1
  ISC_USER=SYSDBA ISC_PASSWORD="$VOLTANERAIEE_TEST_SERVER_PASSWORD" \
    "$root/scripts/upgrade-database" "localhost:$shared" > "$work/out" 2>&1
  check "through the server it succeeds" test $? = 0
  check "through the server the index is added" test "$(descending_index "$shared")" = 1
  ISC_USER=SYSDBA ISC_PASSWORD="wrong-$VOLTANERAIEE_TEST_SERVER_PASSWORD" \
    "$root/scripts/upgrade-database" "localhost:$shared" > "$work/out" 2>&1
  check "a wrong password is refused" test $? != 0
else
  echo "SKIP: no Firebird server for the tests"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
