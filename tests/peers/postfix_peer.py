#!/usr/bin/python3
"""A real mail server for the tests: Debian's postfix on 127.0.0.1, with
Dovecot's SASL for one user and delivery into Maildirs, configured and run
wholly inside a folder of the test's own (its own configuration, queue,
data, Dovecot folder and socket). Needs root, as postfix's master does.

    postfix_peer.py FOLDER USER PASSWORD ADDRESS...

Each ADDRESS gets a Maildir; mail to any other address of their domains is
refused as an unknown user, and nothing is ever relayed elsewhere.

Listeners, each on a free port of 127.0.0.1:
  submission  as port 587: STARTTLS required, AUTH (LOGIN, PLAIN) only under TLS
  smtps       as port 465: TLS from the first byte, AUTH LOGIN and PLAIN
  plain-only  STARTTLS, AUTH PLAIN the only mechanism
  cram-only   STARTTLS, AUTH CRAM-MD5 the only mechanism
Every listener takes mail only from an authenticated client, and asks for a
greeting with a fully qualified name (or an address literal).

Once listening it prints one JSON line (the ports, the authority's file,
each address's Maildir, the logs) and then reads commands, one a line:
  trust     put the authority into the system's store (update-ca-certificates)
  distrust  take it out again
each answered by a line "ok". When its standard input closes, or on
SIGTERM, SIGINT or SIGHUP, it stops postfix and Dovecot and takes its
authority out of the system's store, whatever happened before.
"""
import fcntl
import grp
import json
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import time

import certificates

SYSTEM_AUTHORITIES = "/usr/local/share/ca-certificates"
SYSTEM_LINKS = "/etc/ssl/certs"

folder, user, password, addresses = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
if ":" in user or ":" in password or not addresses:
    sys.exit("postfix_peer.py: a user and password without ':' and at least one address, please")

# The daemons' own users must reach into the folder; keys stay root's.
os.chmod(folder, 0o755)
config = os.path.join(folder, "postfix")
queue = os.path.join(folder, "queue")
data = os.path.join(folder, "data")
maildirs = os.path.join(folder, "maildir")
dovecot_dir = os.path.join(folder, "dovecot")
for d in (config, queue, data, maildirs, dovecot_dir):
    os.makedirs(d, exist_ok=True)
# As postfix's own files would be (postfix-files); the virtual delivery
# agent writes the Maildirs as nobody.
postfix_ids = pwd.getpwnam("postfix").pw_uid, grp.getgrnam("postfix").gr_gid
os.chown(data, *postfix_ids)
os.makedirs(os.path.join(queue, "private"), mode=0o700, exist_ok=True)
os.chown(os.path.join(queue, "private"), postfix_ids[0], 0)
os.chown(maildirs, 65534, 65534)

postfix_log = os.path.join(folder, "postfix.log")
dovecot_log = os.path.join(dovecot_dir, "dovecot.log")
# The authority file this process may put into the system's store, named so
# that no other test run's can be mistaken for it.
system_copy = os.path.join(SYSTEM_AUTHORITIES,
                           "voltaneraiee-test-%d-%s.crt" % (os.getpid(), secrets.token_hex(4)))

dovecot = None
postfix_started = False


def run(*args):
    result = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), result.stdout))
    return result.stdout


def update_system_store(change):
    # Other test runs may change the store at the same moment; the bundle
    # update-ca-certificates rewrites is one file for all.
    os.makedirs(SYSTEM_AUTHORITIES, exist_ok=True)
    fd = os.open(SYSTEM_AUTHORITIES, os.O_RDONLY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        change()
        run("/usr/sbin/update-ca-certificates")
    finally:
        os.close(fd)


def trust():
    update_system_store(lambda: shutil.copyfile(ca_pem, system_copy))


def distrust():
    if os.path.exists(system_copy):
        update_system_store(forget)


def forget():
    # update-ca-certificates rebuilds the bundle without the file, but keeps
    # the links it made to it (by name, and by hash): those go too.
    os.remove(system_copy)
    own = os.path.basename(system_copy)[:-len(".crt")] + ".pem"
    for name in os.listdir(SYSTEM_LINKS):
        path = os.path.join(SYSTEM_LINKS, name)
        if os.path.islink(path) and os.path.basename(os.readlink(path)) in (own, os.path.basename(system_copy)):
            os.remove(path)


def free_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(what)
        time.sleep(0.05)


def start_dovecot():
    global dovecot
    users = os.path.join(dovecot_dir, "users")
    with open(users, "w") as f:
        f.write("%s:{PLAIN}%s::::::\n" % (user, password))
    os.chown(users, 0, grp.getgrnam("dovecot").gr_gid)
    os.chmod(users, 0o640)
    conf = os.path.join(dovecot_dir, "dovecot.conf")
    socket_path = os.path.join(queue, "private", "auth")
    with open(conf, "w") as f:
        f.write(f"""# Dovecot only as postfix's SASL: no mail protocol of its own.
protocols =
base_dir = {dovecot_dir}/run
state_dir = {dovecot_dir}/state
log_path = {dovecot_log}
ssl = no
auth_mechanisms = plain login cram-md5
auth_username_format = %u
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {users}
}}
userdb {{
  driver = static
  args = uid=nobody gid=nogroup home=/nonexistent allow_all_users=yes
}}
service auth {{
  unix_listener {socket_path} {{
    mode = 0660
    user = postfix
    group = postfix
  }}
}}
""")
    dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(dovecot_log + ".stderr", "w"))
    wait_for(lambda: os.path.exists(socket_path) or dovecot.poll() is not None, 20,
             "dovecot did not open its socket")
    if dovecot.poll() is not None:
        raise RuntimeError("dovecot stopped: " + open(dovecot_log + ".stderr").read())


def start_postfix(ports, key, pem):
    mailboxes = os.path.join(config, "mailboxes")
    domains = sorted({a.rsplit("@", 1)[1] for a in addresses})
    with open(mailboxes, "w") as f:
        for address in addresses:
            domain, local = address.rsplit("@", 1)[1], address.rsplit("@", 1)[0]
            f.write("%s %s/%s/\n" % (address, domain, local))
    with open(os.path.join(config, "main.cf"), "w") as f:
        f.write(f"""compatibility_level = 3.6
queue_directory = {queue}
data_directory = {data}
maillog_file = {postfix_log}
maillog_file_prefixes = {folder}
myhostname = mail.{domains[0]}
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.1/32
mydestination =
local_recipient_maps =
alias_maps =
alias_database =
# Nothing leaves this server: mail goes into the Maildirs or is refused.
default_transport = error:the tests' server delivers nowhere else
relay_transport = error:the tests' server delivers nowhere else
virtual_mailbox_domains = {" ".join(domains)}
virtual_mailbox_base = {maildirs}
virtual_mailbox_maps = texthash:{mailboxes}
virtual_uid_maps = static:65534
virtual_gid_maps = static:65534
smtpd_tls_cert_file = {pem}
smtpd_tls_key_file = {key}
smtpd_tls_security_level = may
smtpd_tls_auth_only = yes
smtpd_tls_received_header = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = private/auth
smtpd_sasl_auth_enable = yes
smtpd_sasl_authenticated_header = yes
smtpd_helo_required = yes
smtpd_helo_restrictions = reject_invalid_helo_hostname, reject_non_fqdn_helo_hostname
smtpd_client_restrictions = permit_sasl_authenticated, reject
smtpd_relay_restrictions = permit_sasl_authenticated, reject_unauth_destination
""")
    listeners = {
        "submission": ["smtpd_tls_security_level=encrypt"],
        "smtps": ["smtpd_tls_wrappermode=yes"],
        "plain-only": ["smtpd_sasl_mechanism_filter=plain"],
        "cram-only": ["smtpd_sasl_mechanism_filter=cram-md5"],
    }
    lines = []
    for (name, options), port in zip(listeners.items(), ports):
        lines.append(f"# {name}\n127.0.0.1:{port} inet n - n - - smtpd\n" +
                     "".join(f"  -o {o}\n" for o in options))
    with open(os.path.join(config, "master.cf"), "w") as f:
        f.write("".join(lines) + """cleanup   unix  n - n - 0 cleanup
qmgr      unix  n - n 300 1 qmgr
tlsmgr    unix  - - n 1000? 1 tlsmgr
rewrite   unix  - - n - - trivial-rewrite
bounce    unix  - - n - 0 bounce
defer     unix  - - n - 0 bounce
trace     unix  - - n - 0 bounce
verify    unix  - - n - 1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n - - proxymap
error     unix  - - n - - error
retry     unix  - - n - - error
discard   unix  - - n - - discard
virtual   unix  - n n - - virtual
anvil     unix  - - n - 1 anvil
scache    unix  - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
""")
    global postfix_started
    postfix_started = True
    try:
        run("/usr/sbin/postfix", "-c", config, "start")
    except RuntimeError as error:
        with open(postfix_log) as log:
            raise RuntimeError(str(error) + log.read()) from None
    return dict(zip(listeners, ports))


def master_pid():
    try:
        with open(os.path.join(queue, "pid", "master.pid")) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def stop():
    # Cleaning up is not to be cut short by a second signal.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_IGN)
    if postfix_started:
        pid = master_pid()
        subprocess.run(["/usr/sbin/postfix", "-c", config, "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if pid:
            try:
                wait_for(lambda: not alive(pid), 10, "")
            except RuntimeError:
                os.killpg(pid, signal.SIGKILL)
    if dovecot and dovecot.poll() is None:
        dovecot.terminate()
        try:
            dovecot.wait(10)
        except subprocess.TimeoutExpired:
            dovecot.kill()
            dovecot.wait()
    distrust()


def on_signal(number, frame):
    sys.exit(1)


for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, on_signal)

try:
    ca_key, ca_pem = certificates.authority(folder, "authority")
    key, pem = certificates.server_certificate(folder, "server", ca_key, ca_pem)
    # Nothing more is signed: an authority that may reach the system's store
    # keeps no key behind it.
    os.remove(ca_key)
    start_dovecot()
    ports = start_postfix(free_ports(4), key, pem)
    print(json.dumps({
        "ports": ports,
        "authority": ca_pem,
        "mailboxes": {a: os.path.join(maildirs, a.rsplit("@", 1)[1], a.rsplit("@", 1)[0]) for a in addresses},
        "logs": [postfix_log, dovecot_log],
    }), flush=True)
    for line in sys.stdin:
        command = line.strip()
        if not command:
            continue
        if command == "trust":
            trust()
        elif command == "distrust":
            distrust()
        else:
            print("unknown command " + command, flush=True)
            continue
        print("ok", flush=True)
finally:
    stop()
