#!/usr/bin/env python3
"""The reduced build's keys through a real pseudo-terminal: the runner in
terminal mode reads them and writes what it got; the screen it leaves on the
terminal at the end, and what it said, are checked. The mouse reports of
every button and the wheel type nothing; Control+F11 ends a reading;
Control+Alt+F9 ends a menu's run; the review reads the line.

  reduced_terminal_e2e.py RUNNER SCRIPT
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

# Presses and releases of the left, middle and right buttons and the wheel
# both ways, over column 12, row 5 (SGR reports).
MOUSE = b"".join(b"\x1b[<%d;12;5%s" % (code, end) for code in (0, 1, 2) for end in (b"M", b"m"))
MOUSE += b"\x1b[<64;12;5M\x1b[<65;12;5M"
CONTROL_F11 = b"\x1b[23;5~"
CONTROL_ALT_F9 = b"\x1b[20;7~"

# (what to send, seconds to let the program take it)
STEPS = [
    (MOUSE, 0.5),
    (b"x", 0.8),
    (b"ab", 0.5),
    (CONTROL_F11, 0.5),
    (b"cd\r", 0.8),
    # The menu's run ends and starts again at its item: the arrow and Enter
    # that follow are the menu's (a review would have taken them).
    (CONTROL_ALT_F9, 0.8),
    (b"\x1b[B", 0.5),
    (b"\r", 0.8),
    (CONTROL_ALT_F9, 0.8),  # the review, from the reading
    (b"tl", 1.5),
    (b"\x1b", 1.0),
    (b"ok\r", 0.5),
]

WANTED = [
    "Lupa: tecla: 000#120",
    "Nome: ab",
    "[ab]",
    "cd",
    "[cd]",
    "menu: 2 #13 segundo",
    "Revisar: ok",
    "[ok]",
]


def main():
    runner, script = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    transcript = os.path.join(work, "transcript")
    screen = os.path.join(work, "screen")
    config = os.path.join(work, "Sonara.ini")
    # The settings beside the program (the voice's folders), and a magnifier
    # that the reduced build must not show.
    with open(os.path.join(os.path.dirname(runner), "Sonara.ini"), "rb") as f:
        settings = f.read()
    with open(config, "wb") as f:
        f.write(settings + b"\r\n[BAIXAVISAO]\r\nAMPLIACAO=2\r\n")
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=work)
        os.execv(runner, [runner, "--terminal", "--config", config, "--screen", screen, "--transcript", transcript,
                             script])
    output = b""

    def read_for(seconds):
        nonlocal output
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    return False
                if not chunk:
                    return False
                output += chunk
        return True

    read_for(3)  # start-up: the voice loads, the screen is drawn
    for sequence, seconds in STEPS:
        os.write(fd, sequence)
        read_for(seconds)
    alive = read_for(10)
    if alive:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    said = open(transcript, encoding="utf-8", errors="replace").read() if os.path.exists(transcript) else ""
    text = output.decode("utf-8", "replace")
    tail = text[text.rfind("\x1b[?1049l"):]
    lines = []
    if os.path.exists(screen):
        lines = [line.rstrip() for line in open(screen, encoding="utf-8", errors="replace")]
    missing = [want for want in WANTED if want not in lines]
    shutil.rmtree(work, ignore_errors=True)
    review_read = "say Revisar" in said.splitlines()
    if alive or missing or not review_read or os.WEXITSTATUS(status) != 0:
        print("FALHOU:", "ainda rodando" if alive else "", "faltam", missing, "revisão leu" if review_read
              else "a revisão não leu a linha", "status", status)
        print("--- tela\n" + "\n".join(lines) + "\n--- terminal\n" + tail[-2000:])
        print("--- transcrição\n" + said[-2000:])
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
