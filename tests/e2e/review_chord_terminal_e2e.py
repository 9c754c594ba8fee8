#!/usr/bin/env python3
"""Control+Alt+F9 through a real pseudo-terminal, sent the way terminals
send an Alt chord (an Escape before the key's own sequence): after "ok"
typed into LE it opens the screen review instead of ending the line, and in
a menu it opens the review instead of ending the menu. Each key is sent once
the program shows, by its cursor, that it waits for the next one.

  review_chord_terminal_e2e.py RUNNER SCRIPT
"""
import os
import pty
import re
import select
import shutil
import sys
import tempfile
import time

CARET_SHOWN = b"\x1b[?25h"
CHORDS = [
    b"\x1b\x1b[20;5~",  # Alt (Escape first) with xterm's Control+F9
    b"\x1b\x1b[20^",  # the same from rxvt
]


class Program:
    def __init__(self, runner, script, transcript):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
            os.execv(runner, [runner, "--terminal", "--transcript", transcript, script])
        self.output = b""
        self.ended = False

    def read_until(self, found, seconds):
        """Reads until found(output) is true; false when the time runs out
        or the program ends first."""
        end = time.monotonic() + seconds
        while not found(self.output):
            left = end - time.monotonic()
            if left <= 0 or self.ended:
                return False
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.5))
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.ended = True
                return found(self.output)
            self.output += chunk
        return True

    def send_when_waiting(self, keys, seconds=60):
        """Sends keys, then waits until the program waits for a key again."""
        mark = len(self.output)
        os.write(self.fd, keys)
        return self.read_until(lambda out: CARET_SHOWN in out[mark:], seconds)

    def send_until_title(self, keys, title, seconds=60):
        """Sends keys (none: only waits), then waits until the program has
        set the title and waits for a key again."""
        wanted = b"\x1b]2;" + title + b"\x07"
        mark = len(self.output)
        if keys:
            os.write(self.fd, keys)

        def found(out):
            at = out.find(wanted, mark)
            return at >= 0 and CARET_SHOWN in out[at:]

        return self.read_until(found, seconds)


def main():
    runner, script = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="cantoria_chord_")
    transcript = os.path.join(work, "transcript")
    try:
        return run(runner, script, transcript)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(runner, script, transcript):
    p = Program(runner, script, transcript)
    steps = [
        # The terminal tells the program it has the focus (as one does once
        # the program asks for focus reports); only then the cursor shows.
        ("a linha começa", lambda: p.read_until(lambda out: b"\x1b]2;linha\x07" in out, 60)),
        ("o foco chega", lambda: p.send_when_waiting(b"\x1b[I")),
        ("o digitado", lambda: p.send_when_waiting(b"o")),
        ("k digitado", lambda: p.send_when_waiting(b"k")),
        ("a revisão abre na linha", lambda: p.send_when_waiting(CHORDS[0])),
        ("Escape sai da revisão", lambda: p.send_when_waiting(b"\x1b")),
        ("Enter termina a linha", lambda: p.send_until_title(b"\r", b"menu")),
        ("a revisão abre no menu", lambda: p.send_when_waiting(CHORDS[1])),
        ("Escape sai da revisão", lambda: p.send_when_waiting(b"\x1b")),
        ("seta para baixo", lambda: p.send_when_waiting(b"\x1b[B")),
        ("Enter escolhe", lambda: p.send_until_title(b"\r", b"fim")),
        ("a última tecla", lambda: p.send_when_waiting(b"\r", 5) or True),
    ]
    failed = None
    for what, step in steps:
        if not step():
            failed = what
            break
    if not failed:
        p.read_until(lambda out: False, 30)  # to the program's end
    if not p.ended:
        os.kill(p.pid, 9)
    _, status = os.waitpid(p.pid, 0)
    text = p.output.decode("utf-8", "replace")
    tail = text[text.rfind("\x1b[?1049l"):]
    problems = []
    if failed:
        problems.append("parou em: " + failed)
    if "[ok]" not in tail:
        problems.append("a linha não voltou com ok")
    if not re.search(r"menu: 2 #13 segundo", tail):
        problems.append("o menu não voltou ao segundo item com Enter")
    if not p.ended or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        problems.append("o programa não terminou bem (status %d)" % status)
    else:
        # Into the review one warning tone, out of it two: twice.
        with open(transcript, encoding="utf-8", errors="replace") as f:
            warnings = sum(1 for line in f if line.startswith("warning"))
        if warnings < 6:
            problems.append("a revisão não abriu nas duas vezes (%d avisos)" % warnings)
    if problems:
        print("FALHOU:", "; ".join(problems))
        print(tail[-2000:])
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
