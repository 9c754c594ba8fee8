#!/usr/bin/env python3
"""Soak: repeats a scripted session over and over for a given time and
reports the process's resident memory and open descriptors at the start
(after a warm-up) and at the end. Both should stay flat; the figures are for
a person to read, not a test.

Two sessions:
  runner  the runner with a script of screen, voice, text, lists and files
          (headless, the virtual clock, so it repeats as fast as the machine
          allows)
  app     Vidaria-light as a user has it: searches on the local page
          service, the list, a video played by the real player (null
          outputs), its keys, back to the search; in real time

Usage: soak.py BUILD_DIR [MINUTES] [runner|app]   (default 30, runner)
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

# Seconds before the first figure. The application's first rounds fill the
# allocator's per-thread pools of the player's threads (measured: about 80 MB
# over the first four minutes, flat from then on); growth after that is what
# would point to a leak.
WARM_UP_S = {"runner": 20, "app": 300}
HERE = os.path.dirname(os.path.abspath(__file__))

# One round of the application, about five seconds: a search, a video
# played and driven, a search with no result, the menu of options.
APP_ROUND = ("mar{Enter}{Wait 400}{Enter}{Wait 1500}{Down}{Wait 200}{Up}{Wait 200}{Space}{Wait 300}"
             "{Space}{Wait 300}{Right}{Wait 300}{Esc}{Wait 300}{Esc}{Wait 300}"
             "xyzzy{Enter}{Wait 300}{Esc}{Wait 300}"
             "aula{Enter}{Wait 300}{F1}{Wait 300}{Esc}{Wait 300}\n")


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


def start_runner(build, work):
    # A private home: the settings are the build's own, never the user's.
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, CANTORIA_CAPTURE="0", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    return subprocess.Popen([os.path.join(build, "cantoria"), "--headless", "--fast-clock",
                             os.path.join(HERE, "session.cnt")],
                            cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE), None


def start_app(build, minutes):
    # The application's own test sessions know how to set up the page
    # service, its library and a working folder: the soak uses the same.
    sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app"))
    import vidaria_sessions as sessions
    sessions.BUILD = build
    sessions.setUpModule()
    files, cmd, env = sessions.prepare_session("soak")
    keys = os.path.join(files["dir"], "teclas.txt")
    with open(keys, "w", encoding="utf-8") as f:
        # More rounds than the time allows: the session never runs dry.
        f.write(APP_ROUND * int(minutes * 60 / 4 + 10))
    # The player's command log, the recording of what was played, the
    # transcript and the screen are the tests' and would grow all along.
    env.pop("CANTORIA_MEDIA_LOG", None)
    env["CANTORIA_CAPTURE"] = "0"
    cmd = [arg for arg in cmd if arg not in (files["screen"], files["transcript"], "--screen", "--transcript")]
    proc = subprocess.Popen(cmd + ["--keys-file", keys], cwd=files["dir"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return proc, sessions.tearDownModule


def main():
    build = os.path.abspath(sys.argv[1])
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    kind = sys.argv[3] if len(sys.argv) > 3 else "runner"
    if kind not in ("runner", "app"):
        sys.exit(__doc__)
    work = tempfile.mkdtemp(prefix="cantoria_soak_")
    if kind == "app":
        proc, cleanup = start_app(build, minutes)
    else:
        proc, cleanup = start_runner(build, work)
    print(f"soak: {kind} session, {minutes:g} minutes", flush=True)
    try:
        time.sleep(WARM_UP_S[kind])
        if proc.poll() is not None:
            sys.exit(f"soak: the session ended early ({proc.returncode}): {proc.stderr.read().decode()}")
        start = sample(proc.pid)
        cpu_start = cpu_seconds(proc.pid)
        print(f"soak: start  rss {start[0]} kB, {start[1]} descriptors", flush=True)
        end_at = time.time() + max(0.0, minutes * 60 - WARM_UP_S[kind])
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
        if cleanup:
            cleanup()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
