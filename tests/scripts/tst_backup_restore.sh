#!/usr/bin/env bash
# scripts/backup and scripts/restore on real databases: a database with
# installations backed up and restored holds, table by table, every row it
# held; through the test server too when one runs. What must be refused is
# refused with its message, and the database it would have replaced stays as
# it was: a file that is not a backup, a database in use, a wrong password,
# no arguments.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tests/scripts/checks.sh"
. "$root/scripts/firebird-lock"
firebird_lock_folder || exit 1
work="$(mktemp -d)"
holder_fd=""
trap 'rm -rf "$work"' EXIT
chmod 777 "$work" # the server reads and writes the files as its own user
backup="$root/scripts/backup" restore="$root/scripts/restore"

# sql DATABASE STATEMENTS: their output, without headings, through the
# embedded engine (or the server, for host:path, with ISC_USER/ISC_PASSWORD).
sql() {
  printf "SET HEADING OFF;\nCONNECT '%s';\n%s\n" "$1" "$2" | isql-fb -q -user "${ISC_USER:-SYSDBA}" 2>&1
}
# dump DATABASE: the rows of every table of the schema, each table in the
# order of all its columns; a BLOB column by its hash.
dump() {
  local columns
  columns="$(sql "$1" "SELECT TRIM(RF.RDB\$RELATION_NAME) || ' ' || TRIM(RF.RDB\$FIELD_NAME) || ' ' || F.RDB\$FIELD_TYPE
    FROM RDB\$RELATION_FIELDS RF JOIN RDB\$FIELDS F ON F.RDB\$FIELD_NAME = RF.RDB\$FIELD_SOURCE
    JOIN RDB\$RELATIONS R ON R.RDB\$RELATION_NAME = RF.RDB\$RELATION_NAME
    WHERE COALESCE(R.RDB\$SYSTEM_FLAG, 0) = 0 ORDER BY 1;")"
  sql "$1" "SET LIST ON;
$(awk 'NF == 3 {
    if ($1 != table) { if (table != "") print end; table = $1; select = ""; order = ""; n = 0
                       print "SELECT '\''" table "'\'' AS TABLA FROM RDB$DATABASE;" }
    n++
    select = select (select == "" ? "" : ", ") ($3 == 261 ? "HASH(\"" $2 "\")" : "\"" $2 "\"")
    if ($3 != 261) order = order (order == "" ? "" : ", ") n
    end = "SELECT " select " FROM \"" table "\"" (order == "" ? "" : " ORDER BY " order) ";"
  }
  END { if (table != "") print end }' <<<"$columns")"
}
same_tables() { # same_tables DB1 DB2: every row of every table alike, and some rows at all
  dump "$1" > "$work/dump1" && dump "$2" > "$work/dump2" &&
    ! grep -q "Statement failed" "$work/dump1" && grep -q "^TABLA *INSTALACION$" "$work/dump1" &&
    [ "$(wc -l < "$work/dump1")" -gt 1000 ] && diff -q "$work/dump1" "$work/dump2"
}
fingerprint() { md5sum "$1" | cut -d' ' -f1; }
# What a database holds (attaching alone changes its file's bytes).
contents() { dump "$1" > "$work/contents" && ! grep -q "Statement failed" "$work/contents" && fingerprint "$work/contents"; }
opens() {
  sql "$1" "SELECT COUNT(*) FROM INSTALACION;" > "$work/opens"
  grep -qE '^ *[0-9]+ *$' "$work/opens" || { sed 's/^/  | /' "$work/opens" >&2; return 1; }
}

# A database with installations: the demo's, two copies of one, text with
# the letters the program keeps.
db="$work/oficina.fdb"
"$root/scripts/create-database" "$db" --demo >/dev/null || { echo "FAIL: create-database"; exit 1; }
sql "$db" "EXECUTE PROCEDURE COPIAR_INSTALACION(4); EXECUTE PROCEDURE COPIAR_INSTALACION(2);
  UPDATE INSTALACION SET SOLICITANTE_NOTA = 'Año 2026: señal €, «acometida»' WHERE ID = 1; COMMIT;" >/dev/null
check "the database has installations" test "$(sql "$db" "SELECT COUNT(*) FROM INSTALACION;" | tr -d ' \n')" = 6

"$backup" "$db" "$work/oficina.fbk" > "$work/out" 2>&1
check "a local database is backed up" test $? = 0
check "  saying where" grep -q "Copia de seguridad de $db en $work/oficina.fbk" "$work/out"
check "  into a file only its owner reads" test "$(stat -c %a "$work/oficina.fbk")" = 600
"$restore" "$work/oficina.fbk" "$work/restaurada.fdb" > "$work/out" 2>&1
check "it is restored into a new database" test $? = 0
check "  saying so" grep -q "Restaurada $work/oficina.fbk en $work/restaurada.fdb" "$work/out"
check "  holding every row of every table" same_tables "$db" "$work/restaurada.fdb"
check "  with its letters" grep -q "Año 2026: señal €, «acometida»" <(sql "$work/restaurada.fdb" "SELECT SOLICITANTE_NOTA FROM INSTALACION WHERE ID = 1;")

# Over a database that exists: swapped, the one replaced kept beside it.
sql "$work/restaurada.fdb" "DELETE FROM INSTALACION WHERE ID > 4; COMMIT;" >/dev/null
replaced="$(contents "$work/restaurada.fdb")"
check "  (it holds other rows than the backup)" test -n "$replaced" -a "$replaced" != "$(contents "$db")"
chmod 0640 "$work/restaurada.fdb"
# The swap as mv sees it: the header of the database being replaced at that
# moment (shut down: no workstation can attach in between).
mkdir -p "$work/bin"
cat > "$work/bin/mv" <<'MV'
#!/bin/sh
for last; do :; done
fbstat -h "$last" > "$SWAP_SEEN" 2>&1
[ -z "${SWAP_FAILS:-}" ] || exit 1
exec /bin/mv "$@"
MV
chmod +x "$work/bin/mv"
shut_down() { grep -E '^[[:space:]]*Attributes' "$1" | grep -q shutdown; }
online() { fbstat -h "$1" > "$work/header" 2>&1 && grep -q '^Database header page' "$work/header" && ! shut_down "$work/header"; }
PATH="$work/bin:$PATH" SWAP_SEEN="$work/swap-seen" "$restore" "$work/oficina.fbk" "$work/restaurada.fdb" > "$work/out" 2>&1
check "a restore over an existing database succeeds" test $? = 0
check "  the database replaced was shut down for the swap" shut_down "$work/swap-seen"
check "  the new database is online" online "$work/restaurada.fdb"
check "  and so is the one replaced, brought online again" online "$work/restaurada.fdb.anterior"
check "  which then holds the backup's rows" same_tables "$db" "$work/restaurada.fdb"
check "  and keeps its mode" test "$(stat -c %a "$work/restaurada.fdb")" = 640
check "  the database it replaced is kept as .anterior" test "$(contents "$work/restaurada.fdb.anterior")" = "$replaced"
check "  and no half-made file is left" test -z "$(find "$work" -name '.*restaurando*' -o -name '.*.fbk.*')"
# A swap that fails: the database is brought online again, unchanged.
kept="$(contents "$work/restaurada.fdb")"
PATH="$work/bin:$PATH" SWAP_SEEN="$work/swap-seen" SWAP_FAILS=1 "$restore" "$work/oficina.fbk" "$work/restaurada.fdb" \
  > "$work/out" 2>&1
check "a failed swap is reported" bash -c "test $? = 1 && grep -q 'no se ha podido poner la base de datos restaurada' '$work/out'"
check "  the database was shut down for it" shut_down "$work/swap-seen"
check "  and is online again" online "$work/restaurada.fdb"
check "  holding what it held" test "$(contents "$work/restaurada.fdb")" = "$kept"

# Refusals: the database stays as it was.
target="$work/restaurada.fdb"
before="$(contents "$target")"
check "the database's rows are read" test -n "$before"
head -c 65536 /dev/urandom > "$work/ruido.fbk"
cp "$db" "$work/base-de-datos.fbk"
for not_backup in ruido.fbk base-de-datos.fbk; do
  "$restore" "$work/$not_backup" "$target" > "$work/out" 2>&1
  check "$not_backup, not a backup, is refused" test $? = 1
  check "  saying so" grep -q "'$work/$not_backup' no es una copia de seguridad de Firebird (gbak) o está dañada" "$work/out"
  check "  with gbak's reason" grep -q "expected backup description record" "$work/out"
  check "  and the database is untouched" test "$(contents "$target")" = "$before"
done
: > "$work/vacia.fbk"
"$restore" "$work/vacia.fbk" "$target" > "$work/out" 2>&1
check "an empty file is refused" test $? = 1
check "  and the database is untouched" test "$(contents "$target")" = "$before"

# In use: a program (here isql-fb) holds the database open while the restore runs.
hold() { # hold DATABASE [USER PASSWORD]: keeps a connection open until release
  mkfifo "$work/hold"
  isql-fb -q < "$work/hold" > "$work/hold.out" 2>&1 &
  exec {holder_fd}> "$work/hold"
  printf "CONNECT '%s' USER '%s' PASSWORD '%s';\nSELECT 'ABIERTA' FROM RDB\$DATABASE;\n" "$1" "${2:-SYSDBA}" "${3:-}" >&"$holder_fd"
  for _ in $(seq 1 50); do grep -q ABIERTA "$work/hold.out" && return 0; sleep 0.1; done
  return 1
}
release() { exec {holder_fd}>&-; wait; rm -f "$work/hold"; }
hold "$target" || echo "FAIL: the database could not be held open"
"$restore" "$work/oficina.fbk" "$target" > "$work/out" 2>&1
check "a restore onto a database in use is refused" test $? = 1
check "  saying so" grep -q "la base de datos '$target' está en uso" "$work/out"
release
check "  and the database is untouched" test "$(contents "$target")" = "$before"
opens "$target" 2> "$work/opens.err"; status=$?
check "  and still opens" test "$status" = 0
[ "$status" = 0 ] || cat "$work/opens.err"

"$backup" > "$work/out" 2>&1; status=$?
"$restore" "$work/oficina.fbk" > /dev/null 2>&1
check "no arguments: the usage" test "$status/$?" = 2/2
check "  in Spanish" grep -q "Uso: backup BASE_DE_DATOS ARCHIVO" "$work/out"
"$backup" "$work/no-existe.fdb" "$work/x.fbk" > "$work/out" 2>&1
check "a missing database is not backed up" test $? = 1
check "  saying which" grep -q "no-existe.fdb" "$work/out"
check "  and writes nothing" test ! -e "$work/x.fbk"

if [ -n "${VOLTANERAIEE_TEST_SERVER_PASSWORD:-}" ]; then
  export ISC_USER=SYSDBA ISC_PASSWORD="$VOLTANERAIEE_TEST_SERVER_PASSWORD"
  shared="$work/compartida.fdb"
  cp "$db" "$shared" && chmod 666 "$shared"
  # Online: a workstation is connected through the server meanwhile.
  hold "localhost:$shared" SYSDBA "$ISC_PASSWORD" || echo "FAIL: the shared database could not be held open"
  "$backup" "localhost:$shared" "$work/servidor.fbk" > "$work/out" 2>&1
  check "through the server, a database in use is backed up" test $? = 0
  "$restore" "$work/servidor.fbk" "$shared" > "$work/out" 2>&1
  check "  but a restore onto it is refused while the server has it open" test $? = 1
  check "  saying so" grep -q "está en uso" "$work/out"
  release
  "$restore" "$work/servidor.fbk" "$work/desde-servidor.fdb" > "$work/out" 2>&1
  check "  the backup restores" test $? = 0
  check "  holding every row of every table" same_tables "$db" "$work/desde-servidor.fdb"

  kept="$(fingerprint "$work/servidor.fbk")"
  ISC_PASSWORD="no-$ISC_PASSWORD" "$backup" "localhost:$shared" "$work/servidor.fbk" > "$work/out" 2>&1
  check "a wrong password is refused" test $? = 1
  check "  saying so, with the server's reason" grep -q "no se ha podido hacer la copia de seguridad de 'localhost:$shared'" "$work/out"
  check "  and the earlier backup stays" test "$(fingerprint "$work/servidor.fbk")" = "$kept"
  unset ISC_USER ISC_PASSWORD
else
  echo "SKIP: no Firebird server for the tests: the backups through the server"
fi

finish
