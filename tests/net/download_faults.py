#!/usr/bin/env python3
"""The runner against misbehaving web servers on loopback, a case a row.

  download_faults.py BUILD_DIR

Each case runs TRAZDAREDE (or a connection script) in a fresh folder with
the files a user could have there already, and checks what a user would: the
result variable, the bytes of the target (the old file intact, or the new
one whole), what is left beside it, what was said, and that the program
ended by itself with its screen written (no signal, no crash).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "test_server.py")
OLD = b"antigo"
# Another build of the runner (in the build folder, beside its data) may be
# named here.
RUNNER = os.environ.get("CANTORIA_RUNNER")


def body(n, start=0):
    return bytes((i * 7 + 3) % 251 for i in range(start, start + n))


class Server:
    def __init__(self, *args):
        self.process = subprocess.Popen([sys.executable, SERVER] + list(args), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        if not line.startswith("PORT "):
            raise RuntimeError("the test server did not start: " + line)
        self.port = int(line.split()[1])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def make_certificates(folder):
    subprocess.run([sys.executable, SERVER, "certs", folder], check=True)


class Case:
    """One row: the address (or whole script), what the folder holds first,
    and what must hold after."""

    def __init__(self, name, path=None, secure=False, script=None, runs=1, before=None, part=None,
                 result="0", target=None, part_after=None, says=(), faults=None, keys=None,
                 fast_clock=True, max_seconds=None):
        self.name = name
        self.path = path
        self.secure = secure
        self.script = script
        self.runs = runs
        self.before = before          # bytes of alvo.bin before, or None
        self.part = part              # (bytes, record address path or None, validator, total)
        self.result = result          # the result variable of the last run
        self.target = target          # expected bytes of alvo.bin after (None: no file)
        self.part_after = part_after  # expected bytes of the part after (None: no part)
        self.says = says              # texts that must have been said
        self.faults = faults
        self.keys = keys
        self.fast_clock = fast_clock
        self.max_seconds = max_seconds


def cases():
    return [
        Case("whole", "/file?n=300000", before=OLD, target=body(300000)),
        Case("whole over https", "/file?n=300000", secure=True, before=OLD, target=body(300000)),
        Case("no length", "/nolen?n=70000", target=body(70000)),
        Case("slow", "/slow", target=body(3000)),
        Case("cut keeps the old file", "/cut", before=OLD, result="1", target=OLD, part_after=body(3000)),
        Case("reset keeps the old file", "/reset", before=OLD, result="1", target=OLD,
             part_after=lambda b: b == body(len(b)) and len(b) <= 2000),
        Case("reset over https", "/reset", secure=True, before=OLD, result="1", target=OLD,
             part_after=lambda b: b == body(len(b)) and len(b) <= 2000),
        Case("one byte short", "/ranged?n=5000&cut=4999", before=OLD, result="1", target=OLD,
             part_after=body(4999)),
        Case("cut then resumed", "/ranged?n=50000&cut=20000", runs=2, before=OLD, result="0",
             target=body(50000), says=["Retomando download"]),
        Case("range ignored", "/norange?n=30000", part=(body(1000), "/norange?n=30000", "", 30000),
             before=OLD, target=body(30000)),
        Case("range ignored and cut", "/norange?n=30000&cut=10000",
             part=(body(1000), "/norange?n=30000&cut=10000", "", 30000), before=OLD, result="1",
             target=OLD, part_after=body(10000)),
        Case("wrong content-range", "/wrongrange?n=30000", part=(body(1000), "/wrongrange?n=30000", "", 30000),
             before=OLD, target=body(30000)),
        Case("wrong total", "/wrongtotal?n=30000", part=(body(1000), "/wrongtotal?n=30000", "", 30000),
             before=OLD, target=body(30000)),
        Case("part of another address", "/ranged?n=8000&v=2",
             part=(body(3000, 1), "/ranged?n=8000&v=1", '"v1"', 8000), before=OLD, target=body(8000, 2)),
        Case("part of a changed resource", "/ranged?n=8000&v=2",
             part=(body(3000, 1), "/ranged?n=8000&v=2", '"v1"', 8000), target=body(8000, 2)),
        # Nothing left to send: a whole part takes the target's place; a part
        # longer than the resource is dropped and the download starts anew.
        Case("part already whole", "/ranged?n=8000", part=(body(8000), "/ranged?n=8000", '"v0"', 8000),
             before=OLD, target=body(8000)),
        Case("part longer than the resource", "/ranged?n=8000",
             part=(body(9000), "/ranged?n=8000", '"v0"', 9000), before=OLD, target=body(8000)),
        Case("chunked", "/chunked?n=100000", before=OLD, target=body(100000)),
        Case("chunked and cut", "/chunked?n=100000&cut=50000", before=OLD, result="1", target=OLD,
             says=["A resposta do servidor veio malformada."]),
        Case("other transfer encoding", "/gzipped", before=OLD, result="1", target=OLD,
             says=["O servidor mandou o arquivo numa codificação que não é aceita: gzip"]),
        Case("endless headers", "/endless", before=OLD, result="1", target=OLD,
             says=["A resposta do servidor tem cabeçalhos grandes demais."]),
        Case("colon in the query", "/file?n=1000&t=1:2", target=body(1000)),
        Case("port that is no number", None, result="1", target=None,
             script='trazdarede "http://127.0.0.1:8x/file" "alvo.bin" "0" "t" "" r',
             says=["Endereço inválido: http://127.0.0.1:8x/file"]),
        Case("disk full, no length", "/nolen?n=200000", before=OLD, result="1", target=OLD,
             faults="file-limit=50000", says=["Não foi possível gravar o arquivo alvo.bin."]),
        Case("disk full, with length", "/file?n=200000", before=OLD, result="1", target=OLD,
             faults="file-limit=50000", says=["Não foi possível gravar o arquivo alvo.bin."],
             part_after=lambda b: b == body(len(b)) and len(b) <= 50000),
        # Scripted keys come during a download, on the real clock: Escape
        # while the server holds its headers back stops it at once.
        Case("escape while the headers are awaited", "/headstall", before=OLD, result="1", target=OLD,
             keys="{Wait 300}{Esc}s", fast_clock=False, max_seconds=30,
             says=["Deseja parar o download?", "O download foi interrompido."]),
        Case("beep on", None, target=body(400000), script="BEEP"),
        # A TLS peer that has gone: writes after its close fail, the
        # program goes on and ends normally.
        Case("tls peer closing", None, result=None, script="TLS-ECHO"),
    ]


def speech_module_outlives_its_reader(build):
    """The speech module answering a server that has gone: the write fails,
    and the module ends when its input does, not by SIGPIPE."""
    program = next((p for p in (os.path.join(build, "brisa", "sd_brisa"), os.path.join(build, "sd_brisa"))
                    if os.path.exists(p)), None)
    if not program:
        return []
    read_end, write_end = os.pipe()
    os.close(read_end)
    child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=write_end, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        child.stdin.write(b"INIT\n")
        child.stdin.flush()
        child.stdin.close()
    except BrokenPipeError:
        pass
    status = child.wait(timeout=120)
    return [] if status == 0 else ["sd_brisa ended with status %d" % status]


def write_ini(build, folder, ca):
    with open(os.path.join(build, "Sonara.ini"), "rb") as f:
        text = f.read()
    text = text.replace(b"[CANTORIA]", b"[CANTORIA]\r\nCERTIFICADOEXTRA=" + ca.encode(), 1)
    path = os.path.join(folder, "Sonara.ini")
    with open(path, "wb") as f:
        f.write(text)
    return path


def run_case(build, case, web, secure_web, echo, certs):
    work = tempfile.mkdtemp(prefix="cantoria_dl_")
    problems = []
    try:
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        if case.faults:
            env["CANTORIA_FAULTS"] = case.faults
        ini = write_ini(build, work, os.path.join(certs, "ca.pem"))
        server = secure_web if case.secure else web
        scheme = "https://localhost" if case.secure else "http://127.0.0.1"
        base = "%s:%d" % (scheme, server.port)
        target = os.path.join(work, "alvo.bin")
        part = target + ".part"
        if case.before is not None:
            with open(target, "wb") as f:
                f.write(case.before)
        if case.part:
            data, address, validator, total = case.part
            with open(part, "wb") as f:
                f.write(data)
            with open(part + ".origem", "w") as f:
                f.write("%s\n%s\n%s\n" % (base + address, validator, total))
        if case.script == "TLS-ECHO":
            script = "\n".join([
                'conecta ssl #1 "localhost" "%d"' % echo.port,
                'escreve #1 "ola"', "le #1 a",
                'escreve #1 "fim"',
                'escreve #1 "depois do fim" &', 'escreve #1 "mais"', 'escreve #1 "ainda"',
                "le #1 b", "checa c", "fecha #1",
                'escreve "eco=" &', "escreve a",
                'escreve "fim da conexao"'])
        elif case.script == "BEEP":
            script = 'trazdarede "%s/file?n=400000" "alvo.bin" "1" "t" "" r\nescreve "resultado=" &\nescreve r' % base
        elif case.script:
            script = case.script + '\nescreve "resultado=" &\nescreve r'
        else:
            script = 'trazdarede "%s%s" "alvo.bin" "0" "t" "" r\nescreve "resultado=" &\nescreve r' % (
                base, case.path)
        with open(os.path.join(work, "caso.cnt"), "wb") as f:
            f.write(script.encode("cp1252"))
        args = [RUNNER or os.path.join(build, "cantoria"), "--headless", "--screen", "screen", "--transcript",
                "transcript", "--config", ini]
        if case.fast_clock:
            args.append("--fast-clock")
        if case.keys:
            args += ["--keys", case.keys]
        args.append("caso.cnt")
        said = []
        for _ in range(case.runs):
            started = time.monotonic()
            try:
                done = subprocess.run(args, cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=120)
            except subprocess.TimeoutExpired:
                problems.append("did not end within 120 s")
                continue
            elapsed = time.monotonic() - started
            if done.returncode != 0:
                how = "signal %d" % -done.returncode if done.returncode < 0 else "status %d" % done.returncode
                problems.append("ended by %s: %s" % (how, done.stderr.decode(errors="replace")[-500:]))
            if not os.path.exists(os.path.join(work, "screen")):
                problems.append("no screen written")
                continue
            with open(os.path.join(work, "transcript"), "rb") as f:
                said += [line[4:].decode("utf-8", errors="replace").rstrip("\r\n") for line in f
                         if line.startswith(b"say ")]
            if case.max_seconds and elapsed > case.max_seconds:
                problems.append("took %.1f s" % elapsed)
        screen_path = os.path.join(work, "screen")
        screen = open(screen_path, "rb").read().decode("utf-8", errors="replace") if os.path.exists(screen_path) else ""
        if case.result is not None and ("resultado=" + case.result) not in screen:
            problems.append("result variable: screen has %r" % [l for l in screen.splitlines() if "resultado" in l])
        if case.script == "TLS-ECHO":
            if "eco=eco: ola" not in screen or "fim da conexao" not in screen:
                problems.append("the connection script did not run to its end: %r" % screen[:400])
        got = open(target, "rb").read() if os.path.exists(target) else None
        if got != case.target:
            problems.append("target: %s" % ("missing" if got is None else "%d bytes, %r..." % (len(got), got[:12])))
        got_part = open(part, "rb").read() if os.path.exists(part) else None
        expected_part = case.part_after
        if callable(expected_part):
            if got_part is None or not expected_part(got_part):
                problems.append("part: %s" % (None if got_part is None else len(got_part)))
        elif case.script != "TLS-ECHO" and got_part != expected_part:
            problems.append("part: %s" % ("missing" if got_part is None else "%d bytes" % len(got_part)))
        if expected_part is None and os.path.exists(part + ".origem"):
            problems.append("a record is left without its part")
        for text in case.says:
            if not any(text in s for s in said):
                problems.append("never said %r (said %r)" % (text, said[-6:]))
        if case.script == "BEEP":
            with open(os.path.join(work, "transcript"), "rb") as f:
                if not any(line.startswith(b"click") for line in f):
                    problems.append("no click with the beep on")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return problems


def main():
    build = os.path.abspath(sys.argv[1])
    certs = tempfile.mkdtemp(prefix="cantoria_dl_certs_")
    make_certificates(certs)
    web = Server("http")
    secure_web = Server("http", "--tls", os.path.join(certs, "good.pem"), os.path.join(certs, "good.key"))
    echo = Server("echo", "--tls", os.path.join(certs, "good.pem"), os.path.join(certs, "good.key"))
    failed = 0
    try:
        problems = speech_module_outlives_its_reader(build)
        print("%-40s %s" % ("speech module, reader gone", "ok" if not problems else "FAILED"), flush=True)
        for p in problems:
            print("    " + p, flush=True)
        failed += bool(problems)
        for case in cases():
            problems = run_case(build, case, web, secure_web, echo, certs)
            print("%-40s %s" % (case.name, "ok" if not problems else "FAILED"), flush=True)
            for p in problems:
                print("    " + p, flush=True)
            failed += bool(problems)
    finally:
        for server in (web, secure_web, echo):
            server.close()
        shutil.rmtree(certs, ignore_errors=True)
    print("%d of %d cases failed" % (failed, len(cases())) if failed else "all cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
