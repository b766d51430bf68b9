#!/usr/bin/env bash
# An office on one Firebird server, over a real network: two network
# namespaces joined by a veth pair, the server machine at 198.51.100.1 and a
# workstation at 198.51.100.2 (TEST-NET-2, nothing else is ever addressed;
# the machines' own network is 192.0.2.0/24). The
# server side runs a Firebird server of its own: a private mount and PID
# namespace where /etc/firebird/3.0, the security database, the data, run and
# log folders are the test's own folders and the lock folder is
# FIREBIRD_LOCK, so the machine's server on 127.0.0.1:3050, which other
# tests use meanwhile, is never touched. scripts/setup-server configures it
# as on a real server (its bad inputs first); then the workstation runs the
# data module suite tst_office_workstation against the printed line, with
# a second workstation on the server machine's 127.0.0.1; last, the server
# machine backs the database up and restores it by its alias.
#
#   tst_office_network.sh WORKSTATION_SUITE
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tests/scripts/checks.sh"
suite="${1:?usage: tst_office_network.sh WORKSTATION_SUITE}"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: making network namespaces and running a Firebird server of its own needs root"
  exit 77
fi

tag="vie$$"
server_ns="$tag-srv" station_ns="$tag-ws"
work="$(mktemp -d)"
holder=""
cleanup() {
  # The server's namespace ends with its first process, and every process in
  # it (the server too) with it; the namespaces take the veth pair along.
  # (unshare ignores SIGTERM while it waits for its child.)
  [ -z "$holder" ] || { kill -KILL "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }
  ip netns del "$server_ns" 2>/dev/null
  ip netns del "$station_ns" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! ip netns add "$server_ns" 2>"$work/netns.err"; then
  echo "SKIP: network namespaces cannot be made here: $(cat "$work/netns.err")"
  exit 77
fi
ip netns add "$station_ns" &&
  ip link add "$tag-s" type veth peer name "$tag-w" &&
  ip link set "$tag-s" netns "$server_ns" &&
  ip link set "$tag-w" netns "$station_ns" &&
  ip -n "$server_ns" addr add 198.51.100.1/24 dev "$tag-s" &&
  ip -n "$station_ns" addr add 198.51.100.2/24 dev "$tag-w" &&
  for ns in "$server_ns" "$station_ns"; do ip -n "$ns" link set lo up; done &&
  ip -n "$server_ns" link set "$tag-s" up && ip -n "$station_ns" link set "$tag-w" up ||
  { echo "FAIL: the test network could not be built"; exit 1; }

# The server machine's own Firebird folders.
server="$work/server"
mkdir -p "$server"/{etc,system,data,run,log,lock}
cp -a /etc/firebird/3.0/. "$server/etc/"
chown firebird:firebird "$server"/{system,data,run,log,lock}
chmod 0770 "$server"/{system,data,run,log,lock}
chmod 0755 "$work" "$server"
sysdba="$(head -c 32 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9')"
# The server machine's name and its hosts file, as Debian writes them: the
# name on 127.0.1.1, which a workstation cannot use.
printf "127.0.0.1 localhost\n127.0.1.1 servidor-oficina\n" > "$work/hosts"
cat > "$work/server-machine" <<EOF
set -e
hostname servidor-oficina
mount --bind "$work/hosts" /etc/hosts
mount --bind "$server/etc" /etc/firebird/3.0
mount --bind "$server/system" /var/lib/firebird/3.0/system
mount --bind "$server/data" /var/lib/firebird/3.0/data
mkdir -p /run/firebird3.0 && mount --bind "$server/run" /run/firebird3.0
mount --bind "$server/log" /var/log/firebird
# A security database of its own, with a SYSDBA password of its own, kept
# where Debian keeps it.
echo "CREATE DATABASE '/var/lib/firebird/3.0/system/security3.fdb'; COMMIT;" | isql-fb -q
echo "CREATE USER SYSDBA PASSWORD '$sysdba' USING PLUGIN Srp; COMMIT;" |
  isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb
chown firebird:firebird /var/lib/firebird/3.0/system/security3.fdb
printf 'ISC_USER=sysdba\nISC_PASSWORD="%s"\n' '$sysdba' > /etc/firebird/3.0/SYSDBA.password
/etc/init.d/firebird3.0 start >/dev/null
touch "$work/ready"
exec sleep infinity
EOF
export FIREBIRD_LOCK="$server/lock"
ip netns exec "$server_ns" unshare --mount --propagation private --uts --pid --fork --mount-proc --kill-child \
  bash "$work/server-machine" > "$work/server-machine.log" 2>&1 &
holder=$!
for _ in $(seq 1 100); do
  [ -e "$work/ready" ] && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.1
done
[ -e "$work/ready" ] || { echo "FAIL: the server machine did not start:"; cat "$work/server-machine.log"; exit 1; }
first="$(cat "/proc/$holder/task/$holder/children" 2>/dev/null | tr -d ' ')"
[ -n "$first" ] || { echo "FAIL: the server machine's first process is not found"; exit 1; }

# succeeded NAME OUTPUT: checks that the command just run succeeded; shows
# its output when it did not.
succeeded() {
  local status=$?
  check "$1" test "$status" = 0
  [ "$status" = 0 ] || sed 's/^/  | /' "$2"
}
# A command on the server machine, as root there.
on_server() { nsenter --target "$first" --mount --uts --pid --net -- env FIREBIRD_LOCK="$server/lock" "$@"; }
setup() { on_server "$root/scripts/setup-server" "$@"; }
reachable() { # reachable NAMESPACE ADDRESS: the server's port answers there
  ip netns exec "$1" timeout 5 bash -c "exec 3<>/dev/tcp/$2/3050" 2>/dev/null
}
unreachable() { ! reachable "$@"; }
server_pid() { on_server pidof firebird; }
conf="$server/etc/firebird.conf" aliases="$server/etc/databases.conf"
# The configuration's contents and the database file's identity (attaching
# to a database changes its bytes).
snapshot() { md5sum "$conf" "$aliases" | cut -d' ' -f1 | tr '\n' ' '; stat -c '%i %U' "$server/data"/*.fdb 2>/dev/null; }

"$root/scripts/create-database" "$work/oficina.fdb" --demo >/dev/null || { echo "FAIL: create-database"; exit 1; }
check "nothing answers on 198.51.100.1:3050 before" unreachable "$station_ns" 198.51.100.1

# Bad input is refused before anything changes.
before="$(snapshot)"
bad_cases=(
  "--user|O'Brien|el nombre de usuario 'O'Brien' no es válido"
  "--user|sysdba|no puede ser el del programa"
  "--alias|../../etc/passwd|el alias '../../etc/passwd' no es válido"
  "--alias|uno = /etc/shadow|no es válido"
  "--address|198.51.100.1 #|la dirección '198.51.100.1 #' no es válida"
  "--address|127.0.0.1|es la de bucle local"
  "--address|localhost|es la de bucle local"
)
for case in "${bad_cases[@]}"; do
  IFS='|' read -r option value message <<<"$case"
  setup "$option" "$value" "$work/oficina.fdb" > "$work/out" 2>&1
  check "setup-server $option '$value' is refused" test $? = 1
  check "  saying why" grep -qF "$message" "$work/out"
done
setup --add-user "a;b" > "$work/out" 2>&1
check "--add-user with a bad name is refused" test $? = 1
setup --frobnicate > "$work/out" 2>&1
check "an unknown option is refused with the usage" test $? = 2
setup --help > "$work/out" 2>&1
check "--help explains the options" grep -q -- "--add-user NOMBRE" "$work/out"
setup --alias otra /etc/hostname > "$work/out" 2>&1
check "a file that is not a database is refused" test $? = 1
check "  saying so" grep -q "'/etc/hostname' no es una base de datos que se pueda abrir" "$work/out"
# A program has the database open meanwhile (isql-fb, embedded).
mkfifo "$work/hold"
isql-fb -q < "$work/hold" > "$work/hold.out" 2>&1 &
exec {hold_fd}> "$work/hold"
printf "CONNECT '%s' USER 'SYSDBA';\nSELECT 'ABIERTA' FROM RDB\$DATABASE;\n" "$work/oficina.fdb" >&"$hold_fd"
for _ in $(seq 1 50); do grep -q ABIERTA "$work/hold.out" && break; sleep 0.1; done
setup --alias otra "$work/oficina.fdb" > "$work/out" 2>&1
check "a database open in a program is not copied" test $? = 1
check "  saying so" grep -q "está abierta en otro programa o en el servidor" "$work/out"
exec {hold_fd}>&-
wait "$!"
check "  and nothing is placed" test ! -e "$server/data/otra.fdb"
check "nothing was changed by the refusals" test "$(snapshot)" = "$before"
check "and no database was placed" test ! -e "$server/data/voltaneraiee.fdb"

# The address the workstations use, given: printed for them, and the server
# machine's own loopback (the backups) keeps working.
setup --address 198.51.100.1 "$work/oficina.fdb" > "$work/setup1" 2>&1
succeeded "setup-server --address 198.51.100.1 DATABASE succeeds" "$work/setup1"
check "  firebird.conf binds every address" grep -qx "RemoteBindAddress = " "$conf"
check "  and changed that line only" test "$(diff "$conf.voltaneraiee-original" "$conf" | grep -c '^[<>]')" = 2
check "  the original is kept" grep -qx "RemoteBindAddress = localhost" "$conf.voltaneraiee-original"
check "  the workstation reaches 198.51.100.1:3050" reachable "$station_ns" 198.51.100.1
check "  and so does the server machine's 127.0.0.1" reachable "$server_ns" 127.0.0.1
check "  the database is the server's, 0660" test "$(stat -c '%U:%G %a' "$server/data/voltaneraiee.fdb")" = "firebird:firebird 660"
check "  the alias names it" grep -qx "voltaneraiee = /var/lib/firebird/3.0/data/voltaneraiee.fdb" "$aliases"
check "  the line for the workstations uses the address" grep -qx "    Basededatos=198.51.100.1:voltaneraiee" "$work/setup1"
check "  with the program's user" grep -qx "    Usuario=VOLTANERA" "$work/setup1"
password="$(sed -n 's/^Clave del usuario VOLTANERA (apúntela: no se vuelve a mostrar): //p' "$work/setup1")"
check "  and its new password, once" test -n "$password"
setup --add-user Persona3 > "$work/out" 2>&1
succeeded "  --add-user reaches the server" "$work/out"
check "  and prints the address the workstations reach" grep -qx "    Basededatos=198.51.100.1:voltaneraiee" "$work/out"
check "  and prints the new person's password" grep -q "^Clave del usuario PERSONA3 (apúntela: no se vuelve a mostrar): [A-Za-z0-9]\{20\}$" "$work/out"

# Listening everywhere from a firebird.conf bound to one address by hand.
sed -i 's/^RemoteBindAddress = $/RemoteBindAddress = 198.51.100.1/' "$conf"
on_server /etc/init.d/firebird3.0 restart > /dev/null 2>&1
check "(bound by hand, the loopback is closed)" unreachable "$server_ns" 127.0.0.1
pid_before="$(server_pid)"
setup > "$work/setup2" 2>&1
succeeded "setup-server without arguments succeeds" "$work/setup2"
check "  firebird.conf binds every address" grep -qx "RemoteBindAddress = " "$conf"
check "  the server was restarted" test "$(server_pid)" != "$pid_before"
check "  the original kept is still Debian's" grep -qx "RemoteBindAddress = localhost" "$conf.voltaneraiee-original"
check "  the workstation reaches 198.51.100.1:3050" reachable "$station_ns" 198.51.100.1
check "  and so does the server machine's 127.0.0.1" reachable "$server_ns" 127.0.0.1
check "  the user keeps its password" grep -q "El usuario VOLTANERA conserva su clave" "$work/setup2"
check "  the name on 127.0.1.1 is not printed: the interface's address is" \
  grep -qx "    Basededatos=198.51.100.1:voltaneraiee" "$work/setup2"
# The name printed once it resolves to an address of the machine's network.
printf "127.0.0.1 localhost\n198.51.100.1 servidor-oficina\n" > "$work/hosts"
setup > "$work/out" 2>&1
succeeded "with the name on the network's address" "$work/out"
check "  the name is printed" grep -qx "    Basededatos=servidor-oficina:voltaneraiee" "$work/out"
# No address but the loopback: said so, never 127.0.0.1 printed.
ip -n "$server_ns" addr del 198.51.100.1/24 dev "$tag-s"
setup > "$work/out" 2>&1
succeeded "without a network address it still sets up" "$work/out"
check "  saying the workstations cannot reach it" grep -q "no tiene ninguna dirección de red aparte de la de bucle local" "$work/out"
check "  and printing no address of its own" grep -qx "    Basededatos=DIRECCIÓN_DEL_SERVIDOR:voltaneraiee" "$work/out"
ip -n "$server_ns" addr add 198.51.100.1/24 dev "$tag-s"
printf "127.0.0.1 localhost\n127.0.1.1 servidor-oficina\n" > "$work/hosts"
check "  one alias line" test "$(grep -c '^voltaneraiee = ' "$aliases")" = 1
alias="$(sed -n 's/^    Basededatos=[^:]*:\(.*\)$/\1/p' "$work/setup2")"
check "  the printed line names the alias" test "$alias" = voltaneraiee

# Again: nothing left to do, nothing done.
before="$(snapshot)" pid_before="$(server_pid)"
setup > "$work/out" 2>&1
check "a second run succeeds" test $? = 0
check "  and changes nothing" test "$(snapshot)" = "$before"
check "  nor restarts the server" test "$(server_pid)" = "$pid_before"
setup "$work/oficina.fdb" > "$work/out" 2>&1
check "another database for an alias in use is refused" test $? = 1
check "  saying so" grep -q "ya existe /var/lib/firebird/3.0/data/voltaneraiee.fdb" "$work/out"
check "  and the database stays" test "$(snapshot)" = "$before"

# The rights: what the program does and no more. It writes the
# installations, their details, the installers and the managers, draws from
# their generators and runs COPIAR_INSTALACION (raising its exception);
# every other table, the catalogues and place names, it only reads.
sysdba_sql() {
  printf "SET HEADING OFF;\nCONNECT '198.51.100.1:%s' USER 'SYSDBA' PASSWORD '%s';\n%s\n" "$alias" "$sysdba" "$1" |
    ip netns exec "$station_ns" isql-fb -q 2>&1 | tr -d ' ' | sed '/^$/d'
}
# rights USER: one line an object, "NAME/KIND:PRIVILEGES" (letters sorted).
rights() {
  sysdba_sql "select trim(rdb\$relation_name) || '/' || rdb\$object_type || ':' || trim(rdb\$privilege)
    || iif(rdb\$grant_option = 1, '+', '') from rdb\$user_privileges where rdb\$user = '$1';" |
    LC_ALL=C sort | awk -F: '{ if ($1 != last) { if (NR > 1) print line; line = $1 ":"; last = $1 } line = line $2 }
                             END { if (NR) print line }' | LC_ALL=C sort
}
written=" INSTALACION INSTALACION_ARMARIO INSTALACION_DERIVACIONES INSTALACION_ADJUNTOS INSTALADOR GESTORES "
expected_rights="$(
  sysdba_sql "select trim(rdb\$relation_name) from rdb\$relations where coalesce(rdb\$system_flag, 0) = 0;" |
    while read -r table; do
      if [[ "$written" == *" $table "* ]]; then echo "$table/0:DISU"; else echo "$table/0:S"; fi
    done
  for generator in INSTALACION INSTALACION_ARMARIO INSTALACION_DERIVACION NINSTALCION_ADJUNTOS INSTALADOR NGESTOR; do
    echo "$generator/14:G"
  done
  echo "COPIAR_INSTALACION/5:X"
  echo "INSTALACION_INEXISTENTE/7:G"
)"
expected_rights="$(LC_ALL=C sort <<<"$expected_rights")"
check "the rights expected name every table of the schema" \
  test "$(grep -c '/0:S$' <<<"$expected_rights")" -ge 20
check "the program's user has exactly the program's rights: catalogues read-only" \
  test "$(rights VOLTANERA)" = "$expected_rights"
[ "$(rights VOLTANERA)" = "$expected_rights" ] || diff <(echo "$expected_rights") <(rights VOLTANERA) | sed 's/^/  | /'
# A user an earlier setup-server made had every right on every table; a
# run now leaves it the program's.
sysdba_sql "GRANT ALL ON TIPO_SUMINISTRO TO USER VOLTANERA; GRANT ALL ON INSTALACION TO USER VOLTANERA; COMMIT;" > /dev/null
check "  (given every right on a catalogue by hand)" grep -q "TIPO_SUMINISTRO/0:DIRSU" <(rights VOLTANERA)
setup > "$work/out" 2>&1
succeeded "  setup-server runs again" "$work/out"
check "  and takes back what the program does not use" test "$(rights VOLTANERA)" = "$expected_rights"

VOLTANERAIEE_USER_PASSWORD="Otra-clave-1" setup --add-user Persona2 > "$work/out" 2>&1
succeeded "--add-user adds a second person" "$work/out"
check "  who gets the same rights" test "$(rights PERSONA2)" = "$expected_rights"

# The workstation: the program's data module over the network.
ip netns exec "$station_ns" env QT_QPA_PLATFORM=offscreen \
  VOLTANERAIEE_OFFICE_DATABASE="198.51.100.1:$alias" VOLTANERAIEE_OFFICE_LOCAL_DATABASE="127.0.0.1:$alias" \
  VOLTANERAIEE_OFFICE_USER=VOLTANERA VOLTANERAIEE_OFFICE_PASSWORD="$password" \
  VOLTANERAIEE_OFFICE_OTHER_USER=PERSONA2 VOLTANERAIEE_OFFICE_OTHER_PASSWORD="Otra-clave-1" \
  VOLTANERAIEE_OFFICE_SERVER_NETNS="/run/netns/$server_ns" VOLTANERAIEE_OFFICE_ADDRESS=198.51.100.2 \
  "$suite" > "$work/suite" 2>&1
status=$?
sed 's/^/  | /' "$work/suite"
check "the workstation suite passes" test "$status" = 0
check "  running every case" grep -qE "^Totals: [1-9][0-9]* passed, 0 failed, 0 skipped" "$work/suite"

# The office's backup through the server and its restore by alias, on the
# server machine; refused while a workstation is connected.
as_program_user() { # as_program_user STATEMENTS: from the workstation, as the program's user
  printf "SET HEADING OFF;\nCONNECT '198.51.100.1:%s' USER 'VOLTANERA' PASSWORD '%s';\n%s\n" "$alias" "$password" "$1" |
    ip netns exec "$station_ns" isql-fb -q 2>&1 | tr -d ' \n'
}
installations="$(as_program_user "SELECT COUNT(*) FROM INSTALACION;")"
on_server env ISC_USER=SYSDBA ISC_PASSWORD="$sysdba" "$root/scripts/backup" "127.0.0.1:$alias" "$work/oficina.fbk" \
  > "$work/out" 2>&1
succeeded "the server machine backs the database up through the server" "$work/out"
as_program_user "DELETE FROM INSTALACION; COMMIT;" > /dev/null
check "  (then the installations are deleted)" test "$(as_program_user "SELECT COUNT(*) FROM INSTALACION;")" = 0
mkfifo "$work/connected"
ip netns exec "$station_ns" isql-fb -q < "$work/connected" > "$work/connected.out" 2>&1 &
exec {hold_fd}> "$work/connected"
printf "CONNECT '198.51.100.1:%s' USER 'VOLTANERA' PASSWORD '%s';\nSELECT 'ABIERTA' FROM RDB\$DATABASE;\n" "$alias" "$password" >&"$hold_fd"
for _ in $(seq 1 50); do grep -q ABIERTA "$work/connected.out" && break; sleep 0.1; done
on_server "$root/scripts/restore" "$work/oficina.fbk" "$alias" > "$work/out" 2>&1
check "a restore by alias while a workstation is connected is refused" test $? = 1
check "  saying so" grep -q "la base de datos '/var/lib/firebird/3.0/data/voltaneraiee.fdb' está en uso" "$work/out"
exec {hold_fd}>&-
wait "$!"
on_server "$root/scripts/restore" "$work/oficina.fbk" "$alias" > "$work/out" 2>&1
succeeded "with nobody connected it restores by alias" "$work/out"
check "  the database stays the server's, 0660" test "$(stat -c '%U:%G %a' "$server/data/voltaneraiee.fdb")" = "firebird:firebird 660"
check "  the one replaced is kept" test -e "$server/data/voltaneraiee.fdb.anterior"
check "  and the program's user reads the installations again" \
  test "$(as_program_user "SELECT COUNT(*) FROM INSTALACION;")" = "$installations" -a "$installations" -gt 0

finish
