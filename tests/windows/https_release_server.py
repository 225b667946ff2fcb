#!/usr/bin/env python3
"""Loopback HTTPS for the Windows test program's updater and picture checks (scripts/windows_code_test.sh).

Makes two throw-away certificate authorities with openssl, each with one server certificate for the loopback
name ("localhost" and 127.0.0.1): the test's authority, whose certificate is written to --authority for the
program to trust, and a stranger's, which nobody is told of. Three servers on 127.0.0.1 show the same folder
(--site): "trusted" sends the test's server certificate with its authority's, "leaf" the same server
certificate alone, and "stranger" the stranger's pair; their ports go to --ports as {"trusted": port, "leaf":
port, "stranger": port} once all listen. The keys stay in a temporary folder that is removed before the
servers start.

Every request gets the file its path names under the site folder (404 when there is none), unless its query
asks for a fault:
    redirect=URL   302 to URL
    cut=N          the file's whole length declared, N bytes of it sent, then the connection dropped
    declare=N      Content-Length N, whatever the file's length
    extra=N        no Content-Length: the file, N more bytes, then the end of the connection
Other query parameters are ignored. Each handshake is appended to --log as one JSON line (server, and
"handshake": "done" or "failed"), each request as one line of its own (server, path, headers with lower-case
names). A client that refuses the certificate after the handshake (as Qt does, once it has checked the chain
itself) leaves a handshake and no request.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse

HOST_NAMES = "subjectAltName=DNS:localhost,IP:127.0.0.1"


def openssl(folder, *arguments):
    subprocess.run(["openssl", *arguments], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_authority(folder, name, title):
    """An EC P-256 authority and one server certificate it signed for the loopback name, valid two days: the
    files <name>-ca.crt, <name>.crt, <name>.key and <name>-chain.crt (the server's certificate, then the
    authority's)."""
    ec_key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl(folder, "req", "-x509", *ec_key, "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.crt", "-days",
            "2", "-subj", f"/CN={title}", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign")
    openssl(folder, "req", "-new", *ec_key, "-keyout", f"{name}.key", "-out", f"{name}.csr", "-subj",
            "/CN=localhost")
    with open(os.path.join(folder, f"{name}.ext"), "w", encoding="ascii") as extensions:
        extensions.write("basicConstraints=critical,CA:FALSE\n"
                         "keyUsage=critical,digitalSignature,keyEncipherment\n"
                         "extendedKeyUsage=serverAuth\n"
                         "subjectKeyIdentifier=hash\n"
                         "authorityKeyIdentifier=keyid,issuer\n" + HOST_NAMES + "\n")
    openssl(folder, "x509", "-req", "-in", f"{name}.csr", "-CA", f"{name}-ca.crt", "-CAkey", f"{name}-ca.key",
            "-CAcreateserial", "-out", f"{name}.crt", "-days", "2", "-extfile", f"{name}.ext")
    with open(os.path.join(folder, f"{name}-chain.crt"), "wb") as chain:
        for part in (f"{name}.crt", f"{name}-ca.crt"):
            with open(os.path.join(folder, part), "rb") as certificate:
                chain.write(certificate.read())


def context_of(folder, certificates, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, certificates), os.path.join(folder, key))
    return context


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, entry):
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.lock, open(self.path, "a", encoding="utf-8") as log:
            log.write(line)
            log.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def do_GET(self):
        self.close_connection = True
        address = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(address.query)
        self.server.log.write({"server": self.server.name, "path": self.path,
                               "headers": {name.lower(): value for name, value in self.headers.items()}})

        def number(name):
            return int(query[name][0]) if name in query else None

        if "redirect" in query:
            self.head(302, {"Location": query["redirect"][0], "Content-Length": "0"})
            return
        body = self.server.file(urllib.parse.unquote(address.path))
        if body is None:
            self.head(404, {"Content-Length": "0"})
            return
        cut, declare, extra = number("cut"), number("declare"), number("extra")
        if extra is not None:
            self.head(200, {})
            self.wfile.write(body)
            block = bytes(65536)
            while extra > 0:
                self.wfile.write(block[:min(extra, len(block))])
                extra -= len(block)
            return
        self.head(200, {"Content-Length": str(declare if declare is not None else len(body))})
        if cut is not None:
            self.wfile.write(body[:cut])
            self.wfile.flush()
            self.server.drop(self.connection)
            return
        self.wfile.write(body)

    def head(self, status, headers):
        self.send_response_only(status)
        self.send_header("Connection", "close")
        self.send_header("Content-Type", "application/octet-stream")
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, name, context, site, log):
        super().__init__(("127.0.0.1", 0), Handler)
        self.name = name
        self.context = context
        self.site = os.path.realpath(site)
        self.log = log
        self.dropped = set()

    def file(self, path):
        """The bytes of the file at `path` under the site folder, or None."""
        target = os.path.realpath(os.path.join(self.site, path.lstrip("/")))
        if not target.startswith(self.site + os.sep) or not os.path.isfile(target):
            return None
        with open(target, "rb") as file:
            return file.read()

    def drop(self, connection):
        self.dropped.add(connection)

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that refuses it stops no other.
        try:
            secure = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.log.write({"server": self.name, "handshake": "failed", "error": str(error)})
            return
        self.log.write({"server": self.name, "handshake": "done"})
        try:
            super().finish_request(secure, client_address)
        except (ssl.SSLError, OSError):
            pass  # the client went away, as a refusing one does
        finally:
            if secure in self.dropped:
                self.dropped.discard(secure)
            else:
                try:
                    secure.unwrap()
                except (ssl.SSLError, OSError):
                    pass
            secure.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--authority", required=True)
    parser.add_argument("--ports", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    keys = tempfile.mkdtemp(prefix="vyn-https-")
    try:
        make_authority(keys, "trusted", "VYN Core Test CA")
        make_authority(keys, "stranger", "Someone Else's CA")
        shutil.copyfile(os.path.join(keys, "trusted-ca.crt"), options.authority)
        log = Log(options.log)
        servers = [Server(name, context_of(keys, certificates, key), options.site, log)
                   for name, certificates, key in (("trusted", "trusted-chain.crt", "trusted.key"),
                                                   ("leaf", "trusted.crt", "trusted.key"),
                                                   ("stranger", "stranger-chain.crt", "stranger.key"))]
    finally:
        shutil.rmtree(keys, ignore_errors=True)

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = {server.name: server.server_address[1] for server in servers}
    with open(options.ports + ".part", "w", encoding="ascii") as file:
        json.dump(ports, file)
    os.replace(options.ports + ".part", options.ports)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(1):
        pass
    for server in servers:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
