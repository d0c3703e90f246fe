#!/usr/bin/env python3
"""SMTP servers with STARTTLS for the mail tests, run on Linux beside Wine.

    smtp_tls_server.py start <dir>   makes fresh test certificates in <dir>,
                                     starts the servers in the background and
                                     returns once <dir>/ports.txt is written
    smtp_tls_server.py stop <dir>    ends them

Every run makes its own throwaway root and server keys: nothing here works
outside the test prefix that trusts root.cer for the length of a test.

Servers (name=port in ports.txt), all on 127.0.0.1:
    trusted     STARTTLS with a certificate for "localhost" from the root
    untrusted   STARTTLS with a self-signed certificate for "localhost"
    wrongname   STARTTLS with a certificate from the root for another name
    plain       no STARTTLS offered, yet asks for and accepts a login

The login: user "wrong" is refused with 535, user "again" gets a further
334 before 235, anyone else 235. Each connection's received lines (after
TLS as well) go to <dir>/<server>.log, a marker line "[TLS]" where TLS began
and "[TLS FAILED]" where the handshake failed; each new connection starts
its log afresh.
"""
import base64
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

SERVERS = ("trusted", "untrusted", "wrongname", "plain")


def openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    days = "7"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key",
            "-out", "root.pem", "-days", days, "-subj", "/CN=Velostra Test Root",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    openssl("x509", "-in", "root.pem", "-outform", "DER", "-out", "root.cer", cwd=folder)
    for name, host in (("trusted", "localhost"), ("wrongname", "mail.example.invalid")):
        with open(os.path.join(folder, name + ".ext"), "w") as ext:
            ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                      "subjectAltName=DNS:%s\n" % host)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                "-out", name + ".csr", "-subj", "/CN=" + host, cwd=folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "root.pem", "-CAkey", "root.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", days,
                "-extfile", name + ".ext", cwd=folder)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "untrusted.key",
            "-out", "untrusted.pem", "-days", days, "-subj", "/CN=localhost",
            "-addext", "subjectAltName=DNS:localhost", cwd=folder)


class Session:
    def __init__(self, connection, name, folder):
        self.connection = connection
        self.name = name
        self.folder = folder
        self.pending = b""
        self.log = open(os.path.join(folder, name + ".log"), "wb")

    def record(self, data):
        self.log.write(data)
        self.log.flush()

    def send(self, text):
        self.connection.sendall(text.encode("latin-1"))

    def line(self):
        while b"\n" not in self.pending:
            data = self.connection.recv(65536)
            if not data:
                raise EOFError
            self.pending += data
        line, _, self.pending = self.pending.partition(b"\n")
        line += b"\n"
        self.record(line)
        return line

    def start_tls(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(self.folder, self.name + ".pem"),
                                os.path.join(self.folder, self.name + ".key"))
        self.record(b"[TLS]\n")
        try:
            self.connection = context.wrap_socket(self.connection, server_side=True)
        except (ssl.SSLError, OSError):
            self.record(b"[TLS FAILED]\n")
            raise EOFError
        self.pending = b""

    def login(self, initial):
        if not initial:
            self.send("334 VXNlcm5hbWU6\r\n")
            initial = self.line().strip()
        user = base64.b64decode(initial + b"==").decode("latin-1", "replace")
        self.send("334 UGFzc3dvcmQ6\r\n")
        self.line()
        if user == "wrong":
            self.send("535 5.7.8 Authentication credentials invalid\r\n")
        elif user == "again":
            self.send("334 \r\n235 2.7.0 Authentication successful\r\n")
        else:
            self.send("235 2.7.0 Authentication successful\r\n")

    def serve(self):
        secure = False
        self.send("220 localhost ESMTP test server\r\n")
        while True:
            received = self.line().decode("latin-1").strip()
            command = received.upper()
            if command.startswith("EHLO"):
                offer = "250-STARTTLS\r\n" if self.name != "plain" and not secure else ""
                self.send("250-localhost greets you\r\n" + offer + "250-SIZE 10485760\r\n250 AUTH LOGIN\r\n")
            elif command == "STARTTLS" and self.name != "plain" and not secure:
                self.send("220 2.0.0 Ready to start TLS\r\n")
                self.start_tls()
                secure = True
            elif command.startswith("AUTH LOGIN"):
                self.login(received[10:].strip().encode("latin-1"))
            elif command.startswith("MAIL FROM:") or command.startswith("RCPT TO:"):
                self.send("250 2.1.0 Ok\r\n")
            elif command == "DATA":
                self.send("354 End data with <CR><LF>.<CR><LF>\r\n")
                while self.line() != b".\r\n":
                    pass
                self.send("250 2.0.0 Ok: queued\r\n")
            elif command == "QUIT":
                self.send("221 2.0.0 Bye\r\n")
                return
            else:
                self.send("502 5.5.2 Error: command not recognized\r\n")


def serve_forever(listener, name, folder):
    while True:
        connection, _ = listener.accept()
        connection.settimeout(30)

        def run(connection=connection):
            session = Session(connection, name, folder)
            try:
                session.serve()
            except (EOFError, OSError, ssl.SSLError):
                pass
            finally:
                session.log.close()
                try:
                    session.connection.close()
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()


def start(folder):
    os.makedirs(folder, exist_ok=True)
    stop(folder)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    make_certificates(folder)
    listeners = {}
    for name in SERVERS:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        listeners[name] = listener
    if os.fork() != 0:
        ports = os.path.join(folder, "ports.txt")
        for _ in range(100):
            if os.path.exists(ports):
                return 0
            time.sleep(0.1)
        return 1
    # The server: its own session, no handle on the caller's output.
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    for descriptor in (0, 1, 2):
        os.dup2(null, descriptor)
    with open(os.path.join(folder, "server.pid"), "w") as pid:
        pid.write(str(os.getpid()))
    for name, listener in listeners.items():
        threading.Thread(target=serve_forever, args=(listener, name, folder), daemon=True).start()
    with open(os.path.join(folder, "ports.txt.new"), "w") as ports:
        for name, listener in listeners.items():
            ports.write("%s=%d\n" % (name, listener.getsockname()[1]))
    os.rename(os.path.join(folder, "ports.txt.new"), os.path.join(folder, "ports.txt"))
    # Ends itself at the latest after an hour, should stop never come.
    time.sleep(3600)
    os._exit(0)


def stop(folder):
    try:
        with open(os.path.join(folder, "server.pid")) as pid:
            os.kill(int(pid.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    try:
        os.remove(os.path.join(folder, "server.pid"))
    except OSError:
        pass
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
