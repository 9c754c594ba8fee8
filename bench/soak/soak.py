#!/usr/bin/env python3
"""Soak: runs a scripted session of the runner (headless, the voice on, the
virtual clock so the session repeats as fast as the machine allows) over and
over for a given time and reports the process's resident memory and open
descriptors at the start (after a warm-up) and at the end. Both should stay
flat; the figures are for a person to read, not a test.

Usage: soak.py BUILD_DIR [MINUTES]   (default 30; fractions allowed)
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

WARM_UP_S = 20


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sample(pid):
    rss_kb = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss_kb = int(line.split()[1])
    return rss_kb, len(os.listdir(f"/proc/{pid}/fd"))


def main():
    build = sys.argv[1]
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    here = os.path.dirname(os.path.abspath(__file__))
    runner = os.path.join(os.path.abspath(build), "cantoria")
    work = tempfile.mkdtemp(prefix="cantoria_soak_")
    # A private home: the settings are the build's own, never the user's.
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, CANTORIA_CAPTURE="0", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    proc = subprocess.Popen([runner, "--headless", "--fast-clock", os.path.join(here, "session.cnt")],
                            cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        time.sleep(WARM_UP_S)
        if proc.poll() is not None:
            sys.exit(f"soak: the session ended early ({proc.returncode}): {proc.stderr.read().decode()}")
        start = sample(proc.pid)
        cpu_start = cpu_seconds(proc.pid)
        print(f"soak: start  rss {start[0]} kB, {start[1]} descriptors", flush=True)
        end_at = time.time() + max(0.0, minutes * 60 - WARM_UP_S)
        peak = start[0]
        while time.time() < end_at:
            time.sleep(min(30, max(0.1, end_at - time.time())))
            if proc.poll() is not None:
                sys.exit(f"soak: the session ended early ({proc.returncode}): {proc.stderr.read().decode()}")
            now = sample(proc.pid)
            peak = max(peak, now[0])
            print(f"soak: {time.strftime('%H:%M:%S')} rss {now[0]} kB, {now[1]} descriptors", flush=True)
        end = sample(proc.pid)
        print(f"soak: end    rss {end[0]} kB (peak {peak}), {end[1]} descriptors")
        print(f"soak: change rss {end[0] - start[0]:+d} kB, descriptors {end[1] - start[1]:+d}")
        print(f"soak: the session used {cpu_seconds(proc.pid) - cpu_start:.1f} s of processor time meanwhile")
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
