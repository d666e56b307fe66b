#!/usr/bin/env python3
"""Peers for the HTTP tests, all on 127.0.0.1 at a port the system chooses; each prints its port
on the first line of standard output.

  http_peers.py server DIR          a plain file server (the standard library's)
  http_peers.py proxy [USER:PASS [close]]
                                    a CONNECT proxy; with a credential it first answers 407, and
                                    with "close" it does so as HTTP/1.0 and then closes, unannounced
"""
import base64
import functools
import http.server
import select
import socket
import sys
import threading


def serve_files(directory):
    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

    handler = functools.partial(Handler, directory=directory)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(httpd.server_address[1], flush=True)
    httpd.serve_forever()


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data


def pipe(a, b):
    sockets = [a, b]
    while True:
        ready, _, _ = select.select(sockets, [], [], 30)
        if not ready:
            return
        for s in ready:
            data = s.recv(65536)
            if not data:
                return
            (b if s is a else a).sendall(data)


def handle_proxy(conn, credential, close_after_challenge):
    try:
        while True:
            head = read_head(conn)
            if head is None:
                return
            lines = head.decode("latin-1").split("\r\n")
            method, target, _ = lines[0].split(" ", 2)
            headers = {}
            for line in lines[1:]:
                if ":" in line:
                    name, value = line.split(":", 1)
                    headers[name.strip().lower()] = value.strip()
            if method != "CONNECT":
                conn.sendall(b"HTTP/1.1 405 Only CONNECT\r\ncontent-length: 0\r\n\r\n")
                continue
            if credential:
                expected = "Basic " + base64.b64encode(credential.encode()).decode()
                if headers.get("proxy-authorization") != expected:
                    body = b"authentication required"
                    version = b"HTTP/1.0" if close_after_challenge else b"HTTP/1.1"
                    conn.sendall(version + b" 407 Proxy Authentication Required\r\n"
                                 b"Proxy-Authenticate: Digest realm=\"d\", nonce=\"n\", Basic realm=\"corvane\"\r\n"
                                 b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
                    if close_after_challenge:
                        return
                    continue
            host, port = target.rsplit(":", 1)
            upstream = socket.create_connection((host, int(port)))
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            pipe(conn, upstream)
            upstream.close()
            return
    finally:
        conn.close()


def serve_proxy(credential, close_after_challenge):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handle_proxy, args=(conn, credential, close_after_challenge), daemon=True).start()


if __name__ == "__main__":
    if sys.argv[1] == "server":
        serve_files(sys.argv[2])
    else:
        serve_proxy(sys.argv[2] if len(sys.argv) > 2 else None, sys.argv[3:] == ["close"])
