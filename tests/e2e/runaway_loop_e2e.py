#!/usr/bin/env python3
"""A script caught in a loop that never waits must still be stoppable:
Control+Break (the terminal's Break chord), SIGTERM and SIGINT end it
promptly, headless and in a real pseudo-terminal, and the program ends as
it does when the window is closed: the screen and transcript files are
written and the exit status is the run's own.

  runaway_loop_e2e.py RUNNER
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

SCRIPT = """escreve "laço começou"
abre #1 "pronto.txt" &
escreve #1 "x"
fecha #1
@a
desvia @a
"""

# How long the program may take to end once told. The program itself takes
# a few milliseconds; the margin is for a machine shared by many builds.
LIMIT_S = 5.0
# How long it may take to start on such a machine.
START_S = 60.0


def wait_for_file(path, pid_alive):
    end = time.monotonic() + START_S
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        if not pid_alive():
            return False
        time.sleep(0.02)
    return False


def headless(runner, work, how):
    """how: 'SIGTERM', 'SIGINT' or 'Break' (a key typed once a pause is
    over, while the loop runs)."""
    args = [runner, "--headless", "--screen", "screen", "--transcript", "transcript"]
    if how == "Break":
        # The pause ends long after the loop starts on any machine.
        args += ["--keys", "{Wait 1500}{Break}"]
    proc = subprocess.Popen(args + ["loop.cnt"], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if not wait_for_file(os.path.join(work, "pronto.txt"), lambda: proc.poll() is None):
        proc.kill()
        return f"o laço não começou: {proc.communicate()[1].decode(errors='replace')}"
    told = time.monotonic()
    if how != "Break":
        proc.send_signal(getattr(signal, how))
    try:
        proc.wait(timeout=LIMIT_S + (3 if how == "Break" else 0))
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return "o programa não terminou"
    took = time.monotonic() - told
    if proc.returncode != 0:
        return f"status {proc.returncode} (esperava 0: o fim por estado)"
    screen_path = os.path.join(work, "screen")
    if not os.path.exists(screen_path) or "laço começou" not in open(screen_path, encoding="utf-8").read():
        return "a tela final não foi gravada"
    if not os.path.exists(os.path.join(work, "transcript")):
        return "a transcrição não foi gravada"
    print(f"  headless {how}: terminou em {took * 1000:.0f} ms")
    return None


def terminal(runner, work, how):
    """how: 'SIGTERM' or 'Break' (Control+Alt+Backspace from the terminal)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
        os.execv(runner, [runner, "--terminal", "--screen", "screen", "loop.cnt"])
    output = bytearray()

    def drain(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.02)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                output.extend(chunk)

    def alive():
        drain(0)
        return os.waitpid(pid, os.WNOHANG) == (0, 0)

    if not wait_for_file(os.path.join(work, "pronto.txt"), alive):
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return "o laço não começou"
    told = time.monotonic()
    if how == "Break":
        os.write(fd, b"\x1b\x08")
    else:
        os.kill(pid, signal.SIGTERM)
    end = told + LIMIT_S
    status = None
    while time.monotonic() < end:
        drain(0.02)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        status = None
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return "o programa não terminou"
    took = time.monotonic() - told
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return f"status {status} (esperava a saída 0: o fim por estado)"
    if "laço começou" not in open(os.path.join(work, "screen"), encoding="utf-8").read():
        return "a tela final não foi gravada"
    print(f"  terminal {how}: terminou em {took * 1000:.0f} ms")
    return None


CASES = [
    ("headless", "SIGTERM", headless),
    ("headless", "SIGINT", headless),
    ("headless", "Break", headless),
    ("terminal", "SIGTERM", terminal),
    ("terminal", "Break", terminal),
]


def main():
    runner = os.path.abspath(sys.argv[1])
    failures = []
    for backend, how, run in CASES:
        with tempfile.TemporaryDirectory() as work:
            os.environ.update(HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"))
            with open(os.path.join(work, "loop.cnt"), "w", encoding="utf-8") as f:
                f.write(SCRIPT)
            problem = run(runner, work, how)
            if problem:
                failures.append(f"{backend} {how}: {problem}")
    for failure in failures:
        print("FALHOU:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
