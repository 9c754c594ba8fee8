#!/usr/bin/env python3
"""Script lines per second through the runner itself, start-up subtracted:
a counting loop of four lines a turn (the label line counts, as the run loop
steps over it), the shape of the loops scripts write.

  interpreter_runner.py BUILD_DIR [TURNS]
"""
import os
import subprocess
import sys
import tempfile
import time


def best_of(runner, script, rounds=3):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        subprocess.run([runner, "--headless", "--fast-clock", script], check=True, stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    build = os.path.abspath(sys.argv[1])
    turns = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    runner = os.path.join(build, "cantoria")
    with tempfile.TemporaryDirectory() as work:
        os.environ.update(HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"))
        loop = os.path.join(work, "loop.cnt")
        empty = os.path.join(work, "empty.cnt")
        with open(loop, "w") as f:
            f.write(f"seja i 0\n@l\nseja i (i+1)\nseja n (i*2+1)\nse i < {turns} desvia @l\n")
        with open(empty, "w") as f:
            f.write("seja i 0\n")
        loop_s, empty_s = best_of(runner, loop), best_of(runner, empty)
        lines = 4 * turns
        print(f"loop of {lines} lines: {loop_s:.3f} s, start-up {empty_s:.3f} s: "
              f"{lines / (loop_s - empty_s) / 1e6:.2f} M lines/s (goal 10)")


if __name__ == "__main__":
    main()
