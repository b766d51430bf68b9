#!/usr/bin/python3
"""The tests' SMTP server: aiosmtpd on 127.0.0.1, with AUTH LOGIN and TLS
under a throw-away authority made here, writing every message it accepts
into a mailbox folder so that the tests read back exactly what arrived.

    smtp_peer.py FOLDER USER PASSWORD

Listeners, each on a free port:
  starttls  STARTTLS offered, AUTH LOGIN only once under TLS
  implicit  TLS from the first byte, AUTH LOGIN
  badcert   STARTTLS with a certificate from an authority nobody trusts
  plain     no TLS at all, AUTH LOGIN offered in clear

Once listening it prints one JSON line (the ports, the authority's file, the
mailbox folder) and serves until its standard input closes. For each message
it writes NNNN.eml (the data as received) and NNNN.json (the envelope, the
listener, whether TLS was on, and the credentials used, if any).
"""
import asyncio
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

import certificates

folder, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
mailbox = os.path.join(folder, "mailbox")
os.makedirs(mailbox, exist_ok=True)


def server_context(name, ca_key, ca_pem):
    key, pem = certificates.server_certificate(folder, name, ca_key, ca_pem)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(pem, key)
    return context


ca_key, ca_pem = certificates.authority(folder, "authority")
good = server_context("server", ca_key, ca_pem)
rogue_key, rogue_pem = certificates.authority(folder, "rogue")
bad = server_context("rogue-server", rogue_key, rogue_pem)

counter = 0
lock = threading.Lock()


class Mailbox:
    def __init__(self, listener):
        self.listener = listener

    async def handle_DATA(self, server, session, envelope):
        global counter
        with lock:
            counter += 1
            stem = os.path.join(mailbox, "%04d" % counter)
        credentials = session.auth_data if isinstance(session.auth_data, LoginPassword) else None
        meta = {
            "listener": self.listener,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            # STARTTLS, or TLS from the first byte
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "login": credentials.login.decode("utf-8", "replace") if credentials else None,
            "password": credentials.password.decode("utf-8", "replace") if credentials else None,
            "greeting": session.host_name,
        }
        with open(stem + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(stem + ".json", "w") as f:
            json.dump(meta, f)
        return "250 OK queued as %04d" % counter


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
          and auth_data.password == password.encode())
    return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


async def main():
    loop = asyncio.get_running_loop()
    listeners = {
        "starttls": (dict(tls_context=good, auth_require_tls=True), None),
        "implicit": (dict(auth_require_tls=False), good),
        "badcert": (dict(tls_context=bad, auth_require_tls=True), None),
        "plain": (dict(auth_require_tls=False), None),
    }
    ports = {}
    for name, (options, implicit) in listeners.items():
        def factory(name=name, options=options):
            return SMTP(Mailbox(name), hostname="peer.test", authenticator=authenticator,
                        auth_exclude_mechanism=["PLAIN"], **options)
        server = await loop.create_server(factory, "127.0.0.1", 0, ssl=implicit)
        ports[name] = server.sockets[0].getsockname()[1]
    print(json.dumps({"ports": ports, "authority": ca_pem, "mailbox": mailbox}), flush=True)
    stop = asyncio.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(stop.set)), daemon=True).start()
    await stop.wait()


asyncio.run(main())
