#!/usr/bin/python3
"""A relay between the program and the tests' Firebird server, through which a
test breaks or freezes the network as a failing line or a hung server would,
while the server itself goes on serving everybody else.

    tcp_relay.py TARGET_PORT

Listens on a free port of 127.0.0.1 and prints it as one JSON line
({"port": N}); every
connection accepted is carried to 127.0.0.1:TARGET_PORT. Commands, one per
line on standard input:
  cut     closes every connection carried so far (new ones are carried)
  refuse  closes every connection and refuses new ones at once
  accept  carries new connections again
  stall   stops carrying bytes either way, keeping the connections open
  resume  carries bytes again
  drop-answer  carries what the clients send, and at the server's next
          answer closes every connection without carrying it (a request
          that reached the server whose answer the line lost)
It answers each command with "ok" once done, and ends when its input closes.
"""
import json
import socket
import sys
import threading

target_port = int(sys.argv[1])
lock = threading.Lock()
pairs = []           # (client, server) sockets carried now
refusing = False
flowing = threading.Event()
flowing.set()
dropping_answer = threading.Event()


def carry(source, sink, answers):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            flowing.wait()
            if answers and dropping_answer.is_set():
                dropping_answer.clear()
                close_all()
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def close_all():
    with lock:
        for client, server in pairs:
            for s in (client, server):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
        pairs.clear()


def serve(listener):
    while True:
        client, _ = listener.accept()
        if refusing:
            client.close()
            continue
        try:
            server = socket.create_connection(("127.0.0.1", target_port))
        except OSError:
            client.close()
            continue
        with lock:
            pairs.append((client, server))
        threading.Thread(target=carry, args=(client, server, False), daemon=True).start()
        threading.Thread(target=carry, args=(server, client, True), daemon=True).start()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
threading.Thread(target=serve, args=(listener,), daemon=True).start()
print(json.dumps({"port": listener.getsockname()[1]}), flush=True)

for line in sys.stdin:
    command = line.strip()
    if command == "cut":
        close_all()
    elif command == "refuse":
        refusing = True
        close_all()
    elif command == "accept":
        refusing = False
    elif command == "stall":
        flowing.clear()
    elif command == "resume":
        flowing.set()
    elif command == "drop-answer":
        dropping_answer.set()
    else:
        print("unknown command: " + command, flush=True)
        continue
    print("ok", flush=True)
close_all()
