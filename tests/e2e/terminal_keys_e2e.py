#!/usr/bin/env python3
"""Keys with modifiers through a real pseudo-terminal: the runner in
terminal mode reads them with LE TECLA and writes what it got; the screen it
leaves on the terminal at the end is checked.

  terminal_keys_e2e.py RUNNER SCRIPT
"""
import os
import pty
import re
import select
import sys
import time

# What a terminal sends, and what LE TECLA must give for it.
KEYS = [
    (b"\x1b[20;7~", "011#0#102"),  # Control+Alt+F9
    (b"\x1b[20;6~", "011#0#102"),  # Control+Shift+F9, its second chord
    (b"\x1c", "010#28"),           # Control+\ (a key, not the quit character)
    (b"\x1d", "010#29"),           # Control+]
    (b"\x1b[1;2D", "100#0#75"),    # Shift+Left
]
# The pointer moving over column 12, row 5 (SGR report, 1-based): LE MOUSE
# gives the cell 11 4.
MOUSE_REPORT = b"\x1b[<35;12;5M"
MOUSE_LINE = "mouse: 11 4"


def main():
    runner, script = sys.argv[1], sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=os.environ.get("TMPDIR", "/tmp"))
        os.execv(runner, [runner, "--terminal", script])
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
    os.write(fd, MOUSE_REPORT)
    read_for(0.3)
    for sequence, _ in KEYS:
        os.write(fd, sequence)
        read_for(0.5)
    alive = read_for(10)
    if alive:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    text = output.decode("utf-8", "replace")
    # The last screen stays on the terminal after the program ends.
    tail = text[text.rfind("\x1b[?1049l"):]
    got = re.findall(r"tecla: (\S+)", tail)
    wanted = [want for _, want in KEYS]
    if alive or got != wanted or MOUSE_LINE not in tail or os.WEXITSTATUS(status) != 0:
        print("FALHOU:", "ainda rodando" if alive else "", "esperava", wanted, "veio", got, "status", status)
        print(tail[-2000:])
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
