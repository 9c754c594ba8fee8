#!/usr/bin/env python3
"""Loopback peers for the network tests.

  test_server.py http [--tls CERT KEY]   web server with the routes below
  test_server.py echo [--tls CERT KEY]   line server: "eco: " + line, "fim" closes
  test_server.py client PORT LINE        connects (retrying), sends LINE, prints the answer line
  test_server.py certs DIR               test CA, good, wrong-host and expired certificates

Servers listen on 127.0.0.1 on a free port, print "PORT n" and serve until
their standard input closes (so they never outlive the test that started them).
"""
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def body_bytes(n, start=0):
    return bytes((i * 7 + 3) % 251 for i in range(start, start + n))


def watch_stdin():
    def run():
        try:
            while sys.stdin.buffer.read(1):
                pass
        finally:
            os._exit(0)
    threading.Thread(target=run, daemon=True).start()


def send_all(conn, data):
    try:
        conn.sendall(data)
    except OSError:
        pass


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data.decode("latin-1")


def answer(conn, status, headers=(), body=b"", close=True):
    head = "HTTP/1.0 %s\r\n" % status
    for h in headers:
        head += h + "\r\n"
    send_all(conn, head.encode("latin-1") + b"\r\n" + body)


def handle_http(conn, port, tls):
    request = read_request(conn)
    if not request:
        return
    first = request.split("\r\n", 1)[0]
    target = first.split(" ")[1] if " " in first else "/"
    url = urllib.parse.urlsplit(target)
    q = dict(urllib.parse.parse_qsl(url.query))
    path = url.path
    rng = None
    if_range = None
    for line in request.split("\r\n"):
        if line.lower().startswith("range: bytes="):
            rng = int(line.split("=", 1)[1].rstrip("-"))
        if line.lower().startswith("if-range:"):
            if_range = line.split(":", 1)[1].strip()
    n = int(q.get("n", "10000"))
    cut = int(q.get("cut", str(n)))
    # The resource's version: its bytes start at `v` (so two versions differ).
    version = int(q.get("v", "0"))
    etag = '"v%d"' % version
    if path == "/ranged":
        # A server that keeps its promises: ETag, If-Range, 206 with a right
        # Content-Range; the whole answer (or the first) may be cut at `cut`.
        if rng is not None and (if_range is None or if_range == etag) and rng >= n:
            send_all(conn, b"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%d\r\nContent-Length: 0\r\n\r\n" % n)
        elif rng is not None and (if_range is None or if_range == etag) and rng < n:
            head = "HTTP/1.1 206 Partial Content\r\nETag: %s\r\nContent-Range: bytes %d-%d/%d\r\nContent-Length: %d\r\n\r\n" % (
                etag, rng, n - 1, n, n - rng)
            send_all(conn, head.encode() + body_bytes(n - rng, rng + version))
        else:
            head = "HTTP/1.1 200 OK\r\nETag: %s\r\nContent-Length: %d\r\n\r\n" % (etag, n)
            send_all(conn, head.encode() + body_bytes(min(cut, n), version))
    elif path == "/wrongrange":
        # A range answered from another offset than the one asked for.
        if rng is not None:
            head = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 0-%d/%d\r\nContent-Length: %d\r\n\r\n" % (
                n - 1, n, n)
            send_all(conn, head.encode() + body_bytes(n))
        else:
            answer(conn, "200 OK", ["Content-Length: %d" % n], body_bytes(n))
    elif path == "/wrongtotal":
        # The rest asked for, but of a larger whole than the part came from.
        if rng is not None:
            total = n * 2
            head = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes %d-%d/%d\r\nContent-Length: %d\r\n\r\n" % (
                rng, total - 1, total, total - rng)
            send_all(conn, head.encode() + body_bytes(total - rng, rng))
        else:
            answer(conn, "200 OK", ["Content-Length: %d" % n], body_bytes(n))
    elif path == "/norange":
        # Range ignored: always the whole, possibly cut.
        answer(conn, "200 OK", ["Content-Length: %d" % n], body_bytes(min(cut, n)))
    elif path == "/chunked":
        body = body_bytes(n)
        out = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
        at, size = 0, 1
        while at < len(body):
            piece = body[at:at + size]
            out += b"%x;x=y\r\n" % len(piece) + piece + b"\r\n"
            at += len(piece)
            size = size * 2 + 7
        out += b"0\r\nX-Trailer: 1\r\n\r\n"
        send_all(conn, out[:cut] if "cut" in q else out)
    elif path == "/badchunk":
        send_all(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcdefgh\r\n0\r\n\r\n")
    elif path == "/gzipped":
        answer(conn, "200 OK", ["Transfer-Encoding: gzip"], b"\x1f\x8b" + body_bytes(100))
    elif path == "/endless":
        # Headers that never end, as fast as the client takes them.
        send_all(conn, b"HTTP/1.0 200 OK\r\n")
        try:
            while True:
                conn.sendall(b"X-Mais: " + b"m" * 100 + b"\r\n")
        except OSError:
            pass
    elif path == "/trickle":
        # Headers that never end, a line a second: only a bound on time ends them.
        send_all(conn, b"HTTP/1.0 200 OK\r\n")
        try:
            for _ in range(600):
                conn.sendall(b"X-Devagar: 1\r\n")
                time.sleep(0.2)
        except OSError:
            pass
    elif path == "/file":
        n = int(q.get("n", "1000"))
        if rng is not None and q.get("ranges") == "1" and rng <= n:
            answer(conn, "206 Partial Content", ["Content-Length: %d" % (n - rng)], body_bytes(n - rng, rng))
        else:
            answer(conn, "200 OK", ["Content-Length: %d" % n], body_bytes(n))
    elif path == "/big":
        n = int(q["n"])
        send_all(conn, b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
        block = body_bytes(1 << 20)
        left = n
        while left > 0:
            k = min(left, len(block))
            send_all(conn, block[:k])
            left -= k
    elif path == "/nolen":
        answer(conn, "200 OK", ["Content-Type: text/plain"], body_bytes(int(q.get("n", "5000"))))
    elif path == "/request":
        answer(conn, "200 OK", [], request.encode("latin-1"))
    elif path == "/redirect":
        answer(conn, "302 Found", ["Location: " + q["to"]])
    elif path == "/relative":
        answer(conn, "302 Found", ["location: file?n=300"])
    elif path == "/loop":
        answer(conn, "302 Found", ["Location: /loop"])
    elif path == "/404":
        answer(conn, "404 Not Found", ["Content-Length: 9"], b"not found")
    elif path == "/400":
        answer(conn, "400 Bad Request", ["Content-Length: 3"], b"bad")
    elif path == "/500":
        answer(conn, "500 Internal Server Error", ["Content-Length: 4"], b"oops")
    elif path == "/cut":
        answer(conn, "200 OK", ["Content-Length: 10000"], body_bytes(3000))
    elif path == "/slow":
        send_all(conn, b"HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n")
        for i in range(3):
            time.sleep(0.15)
            send_all(conn, body_bytes(1000, i * 1000))
    elif path == "/silent":
        time.sleep(120)
    elif path == "/stall":
        send_all(conn, b"HTTP/1.0 200 OK\r\n\r\n" + body_bytes(1000))
        time.sleep(120)
    elif path == "/headstall":
        send_all(conn, b"HTTP/1.0 200 OK\r\n")
        time.sleep(120)
    elif path == "/headclose":
        send_all(conn, b"HTTP/1.0 200 OK\r\nContent-Type: x")
    elif path == "/badstatus":
        send_all(conn, b"garbage without a status\r\n\r\n" + body_bytes(100))
    elif path == "/bighdr":
        send_all(conn, b"HTTP/1.0 200 OK\r\nX-Big: " + b"a" * (1 << 20) + b"\r\nContent-Length: 5\r\n\r\nhello")
    elif path == "/len":
        answer(conn, "200 OK", ["Content-Length: " + q["v"]], body_bytes(100))
    elif path == "/binary":
        send_all(conn, bytes(range(256)) * 64)
    elif path == "/reset":
        send_all(conn, b"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body_bytes(2000))
        time.sleep(0.05)
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    else:
        answer(conn, "404 Not Found")


def handle_echo(conn, port, tls):
    f = conn.makefile("rb")
    for raw in f:
        line = raw.rstrip(b"\r\n")
        if line == b"fim":
            break
        if line == b"parcial":
            send_all(conn, b"abc")
            break
        send_all(conn, b"eco: " + line + b"\r\n")


def serve(handler, tls):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port = listener.getsockname()[1]
    context = None
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
    print("PORT %d" % port, flush=True)
    watch_stdin()

    def run(conn):
        try:
            if context:
                try:
                    conn = context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    return
            handler(conn, port, tls)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=run, args=(conn,), daemon=True).start()


def client(port, line):
    for _ in range(200):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            break
        except OSError:
            time.sleep(0.02)
    else:
        sys.exit(1)
    s.sendall(line.encode("latin-1") + b"\r\n")
    print(s.makefile("rb").readline().decode("latin-1").rstrip("\r\n"), flush=True)
    s.close()


def certs(folder):
    def run(*args):
        subprocess.run(["openssl"] + list(args), check=True, capture_output=True, cwd=folder)
    os.makedirs(folder, exist_ok=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "2", "-subj", "/CN=Cantoria Test CA")
    ext = ("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
           "extendedKeyUsage=serverAuth\nsubjectAltName=%s\n")
    for name, san in (("good", "DNS:localhost,IP:127.0.0.1"), ("wronghost", "DNS:outro.example")):
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write(ext % san)
        run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
            "-subj", "/CN=" + san.split(",")[0].split(":")[1])
        run("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")
    # A certificate whose validity ended yesterday: only `openssl ca` takes
    # explicit dates in this OpenSSL.
    with open(os.path.join(folder, "index.txt"), "w"):
        pass
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca=test\n[test]\ndir=.\ndatabase=index.txt\nnew_certs_dir=.\n"
                "certificate=ca.pem\nprivate_key=ca.key\nserial=serial\ndefault_md=sha256\n"
                "policy=any\nunique_subject=no\ncopy_extensions=none\nx509_extensions=ext\n"
                "[any]\ncommonName=supplied\n[ext]\nbasicConstraints=CA:FALSE\n"
                "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "expired.key", "-out", "expired.csr",
        "-subj", "/CN=localhost")
    run("ca", "-batch", "-config", "ca.cnf", "-in", "expired.csr", "-out", "expired.pem",
        "-startdate", "20200101000000Z", "-enddate", "20200102000000Z")


def main():
    mode = sys.argv[1]
    tls = None
    if "--tls" in sys.argv:
        i = sys.argv.index("--tls")
        tls = (sys.argv[i + 1], sys.argv[i + 2])
    if mode == "http":
        serve(handle_http, tls)
    elif mode == "echo":
        serve(handle_echo, tls)
    elif mode == "client":
        client(int(sys.argv[2]), sys.argv[3])
    elif mode == "certs":
        certs(sys.argv[2])


if __name__ == "__main__":
    main()
