#!/usr/bin/env python3
"""How long a user of Vidaria-light waits, on the path the user gets: the
program in a terminal (a pseudo-terminal here), the local page service on
loopback, real wget and the real player.

  vidaria_latency.py BUILD_DIR [ROUNDS]

Reports, per round and as the median:
  search  from Enter on a search to the first title on the screen, where
          the menu starts saying it: with the usage hints (a session's first
          search) and without them (DICAS=Nao); speech takes its real time
          (SDL's dummy sound device plays at the rate of the sound)
  play    from Enter on a title to the player answering "play" (the first
          frame follows it within the player's own start-up)
"""
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    root = tempfile.mkdtemp(prefix="vidaria_bench_")
    service = None
    try:
        library = os.path.join(root, "biblioteca")
        os.makedirs(library)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=15:d=20",
                        "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y",
                        os.path.join(library, "Passeio pela praia.mp4")], check=True)
        port_file = os.path.join(root, "porta")
        service = subprocess.Popen([os.path.join(build, "vidaria-paginas"), "--port", "0", "--port-file", port_file,
                                    "--library", library], stderr=subprocess.DEVNULL)
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            time.sleep(0.05)
        port = int(open(port_file).read())
        work = os.path.join(root, "vidaria-light")
        for sub in ("temp", "downloads", "sons"):
            os.makedirs(os.path.join(work, sub))
        base = f"http://127.0.0.1:{port}/"
        inis = {}
        for hints in ("Sim", "Nao"):
            inis[hints] = os.path.join(root, f"Sonara-{hints}.ini")
            with open(inis[hints], "w") as f:
                f.write("[SONARA]\nLEGADO=N\n[TRADUTOR]\nVELOCIDADE=3\nDIRLETRAS=@\\voz\\letras\n"
                        "DIRDIFONES=@\\voz\\difones\nSAPI=Nao\n[SERVFALA]\nTIPOSAPI=0\n"
                        f"[CANTORIA]\nUNIDADE.C={root}\n[VIDARIA]\nBUSCA={base}youtube/index.php?q=\n"
                        f"PAGINACONVERSAO={base}youtube.php?video=\nSITECONVERSAO={base}\nASSISTIR={base}watch?v=\n"
                        f"DICAS={hints}\n")
        searches = {"Sim": [], "Nao": []}
        plays = []
        for _ in range(rounds):
            for hints, ini in inis.items():
                s, p = one_round(build, ini, root)
                searches[hints].append(s)
                plays.append(p)
                print(f"dicas {hints:3}  search {s * 1000:7.1f} ms   play {p * 1000:7.1f} ms", flush=True)
        print(f"median: search with hints {statistics.median(searches['Sim']) * 1000:.1f} ms, "
              f"without {statistics.median(searches['Nao']) * 1000:.1f} ms (target 1500); "
              f"play {statistics.median(plays) * 1000:.1f} ms (target 500)")
    finally:
        if service:
            service.terminate()
            service.wait(10)
        shutil.rmtree(root, ignore_errors=True)


def one_round(build, ini, root):
    log = os.path.join(root, "midia.log")
    if os.path.exists(log):
        os.remove(log)
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", CANTORIA_MEDIA="mpv", CANTORIA_MEDIA_LOG=log,
                          CANTORIA_AUDIO="sdl", SDL_AUDIODRIVER="dummy")
        os.execv(os.path.join(build, "vidaria-light"), ["vidaria-light", "--terminal", "--config", ini])
    output = bytearray()

    def wait_for(predicate, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if predicate():
                return time.monotonic()
            ready, _, _ = select.select([fd], [], [], 0.002)
            if ready:
                try:
                    output.extend(os.read(fd, 65536))
                except OSError:
                    break  # the program ended
        sys.stderr.write(output.decode("utf-8", "replace")[-3000:] + "\n")
        raise SystemExit("vidaria-light não chegou onde devia")

    wait_for(lambda: b"digite sua busca" in output, 20)
    time.sleep(1.5)  # the prompt has been spoken
    os.write(fd, b"praia")
    time.sleep(1.0)
    mark = len(output)
    started = time.monotonic()
    os.write(fd, b"\r")
    seen = wait_for(lambda: b"Passeio pela praia" in output[mark:], 20)
    search = seen - started
    time.sleep(2.0)
    started = time.monotonic()
    os.write(fd, b"\r")
    played = wait_for(lambda: os.path.exists(log) and "play musica\t" in open(log, encoding="utf-8").read(), 20)
    play = played - started
    os.write(fd, b"\x1b")
    time.sleep(0.5)
    os.write(fd, b"\x1b")
    time.sleep(0.5)
    os.write(fd, b"\r")
    end = time.monotonic() + 3
    while time.monotonic() < end and select.select([fd], [], [], 0.1)[0]:
        try:
            os.read(fd, 65536)
        except OSError:
            break
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    return search, play


if __name__ == "__main__":
    main()
