#!/usr/bin/env python3
"""Whole Vidaria-light sessions, as a user has them: the program with its
built-in script, the local page service on loopback, real wget and ffmpeg,
the real player with null outputs, keys typed by the headless backend.

  vidaria_sessions.py BUILD_DIR [TEST_NAME...]

Each session is checked through the final screen, the transcript of what
was said, the player's command log and the files left behind.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

BUILD = None
ROOT = None      # the drive c: of the sessions
SERVICE = None   # the page service process
PORT = None

SEA = "Canção do mar: ondas?"
GUITAR = "Aula de violão"
LONG = "Palestra longa"
CLEAN_SEA = "Canção do mar  ondas "   # ":" and "?" become blanks in file names
# A title in other scripts with an emoji, and what it reads as.
WORLD = "Viagem Москва Ελλάδα 中国 Łódź 👍"
WORLD_READ = "Viagem Moskva Elláda zhong guo Lódz polegar para cima"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def make_wav(path, frequency):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        frames = bytearray()
        for i in range(2205):
            value = int(8000 * (1 if (i * frequency // 22050) % 2 else -1))
            frames += struct.pack("<h", value)
        w.writeframes(bytes(frames))


def make_library(folder):
    os.makedirs(folder)
    clips = [
        (SEA + ".mp4", 440, 12),
        (GUITAR + ".mp4", 330, 8),
    ]
    for name, frequency, seconds in clips:
        run(["ffmpeg", "-nostdin", "-loglevel", "error",
             "-f", "lavfi", "-i", f"testsrc2=s=160x120:r=10:d={seconds}",
             "-f", "lavfi", "-i", f"sine=frequency={frequency}:sample_rate=44100:duration={seconds}",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-shortest", "-y", os.path.join(folder, name)])
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi",
         "-i", "sine=frequency=523:sample_rate=44100:duration=2",
         "-c:a", "aac", "-b:a", "64k", "-y", os.path.join(folder, WORLD + ".m4a")])
    # Long enough that converting it takes a few seconds, so a key can come
    # meanwhile.
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi",
         "-i", "sine=frequency=262:sample_rate=44100:duration=300",
         "-c:a", "aac", "-b:a", "64k", "-y", os.path.join(folder, LONG + ".m4a")])


def setUpModule():
    global ROOT, SERVICE, PORT
    ROOT = tempfile.mkdtemp(prefix="vidaria_sessions_")
    make_library(os.path.join(ROOT, "biblioteca"))
    port_file = os.path.join(ROOT, "porta")
    SERVICE = subprocess.Popen([os.path.join(BUILD, "vidaria-paginas"), "--port", "0", "--port-file", port_file,
                                "--library", os.path.join(ROOT, "biblioteca")], stderr=subprocess.DEVNULL)
    for _ in range(200):
        if Session.read(port_file).strip():
            break
        time.sleep(0.05)
    PORT = int(Session.read(port_file))
    # The opener of addresses: a stand-in on PATH that records what it got.
    opener_dir = os.path.join(ROOT, "abridor")
    os.makedirs(opener_dir)
    with open(os.path.join(opener_dir, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\nprintf "%s\\n" "$@" >> "$(dirname "$0")/abertos"\n')
    os.chmod(os.path.join(opener_dir, "xdg-open"), 0o755)


def tearDownModule():
    if SERVICE:
        SERVICE.send_signal(signal.SIGTERM)
        SERVICE.wait(10)
    if ROOT and not os.environ.get("VIDARIA_KEEP"):
        shutil.rmtree(ROOT, ignore_errors=True)


def prepare_session(name):
    """A fresh working folder with its settings, and the command line and
    environment of a headless run of the program in it."""
    folder = os.path.join(ROOT, name)
    work = os.path.join(folder, "vidaria-light")
    for sub in ("temp", "downloads", "sons"):
        os.makedirs(os.path.join(work, sub))
    for i, sound in enumerate(("hotkey.wav", "removeuser.wav", "DoDoop9.wav", "msn_switching.wav")):
        make_wav(os.path.join(work, "sons", sound), 400 + 100 * i)
    base = f"http://127.0.0.1:{PORT}/"
    ini = os.path.join(folder, "Sonara.ini")
    with open(ini, "w", encoding="cp1252") as f:
        f.write("[SONARA]\nLEGADO=N\n[TRADUTOR]\nVELOCIDADE=3\nDIRLETRAS=@\\voz\\letras\n"
                "DIRDIFONES=@\\voz\\difones\nSAPI=Nao\n[SERVFALA]\nTIPOSAPI=0\n"
                "[BRISATTS]\nDIR=@\\brisa\nMBROLA_DB=br4\n"
                f"[CANTORIA]\nDIRCANTORIA=\nUNIDADE.C={folder}\n"
                f"[VIDARIA]\nBUSCA={base}youtube/index.php?q=\nPAGINACONVERSAO={base}youtube.php?video=\n"
                f"SITECONVERSAO={base}\nASSISTIR={base}watch?v=\n")
    files = {"dir": folder, "work": work, "ini": ini,
             "screen": os.path.join(folder, "tela.txt"),
             "transcript": os.path.join(folder, "fala.txt"),
             "media_log": os.path.join(folder, "midia.log")}
    env = dict(os.environ)
    env["PATH"] = os.path.join(ROOT, "abridor") + os.pathsep + env.get("PATH", "")
    env["CANTORIA_MEDIA_LOG"] = files["media_log"]
    env["CANTORIA_MEDIA"] = env.get("CANTORIA_MEDIA", "mpv")
    cmd = [os.path.join(BUILD, "vidaria-light"), "--headless", "--config", ini,
           "--screen", files["screen"], "--transcript", files["transcript"]]
    return files, cmd, env


class Session:
    """One run of the program in a fresh working folder."""

    def __init__(self, name, keys, fast_clock=True, timeout=60, window=False):
        files, cmd, env = prepare_session(name)
        self.dir = files["dir"]
        self.work = files["work"]
        self.screen_file = files["screen"]
        self.transcript_file = files["transcript"]
        self.media_log = files["media_log"]
        cmd += ["--keys", keys]
        if fast_clock:
            cmd.insert(2, "--fast-clock")
        if window:  # the real window, keys typed by xdotool
            env["CANTORIA_MEDIA"] = "mpv"
            cmd = ["bash", os.path.join(os.path.dirname(os.path.abspath(__file__)), "vidaria_window.sh"),
                   os.path.join(BUILD, "vidaria-light"), files["ini"], self.screen_file, self.transcript_file,
                   os.path.join(BUILD, "tests", "app", "artefacts")]
        started = time.monotonic()
        done = subprocess.run(cmd, env=env, cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
        self.seconds = time.monotonic() - started
        self.status = done.returncode
        self.stdout = done.stdout.decode("utf-8", "replace")
        self.stderr = done.stderr.decode("utf-8", "replace")
        self.screen = self.read(self.screen_file)
        # The transcript's "say" lines are what was given to the voice.
        self.said = [line[4:] for line in self.read(self.transcript_file).splitlines() if line.startswith("say ")]
        self.media = [line.split("\t") for line in self.read(self.media_log).splitlines()]

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def sent(self):
        """The player commands sent, in order."""
        return [entry[0] for entry in self.media]

    def answer(self, command):
        """The answers to a command, in order."""
        return [entry[1] if len(entry) > 1 else "" for entry in self.media if entry[0] == command]

    def describe(self):
        return (f"status {self.status}\n--- stderr\n{self.stderr}\n--- screen\n{self.screen}\n--- said\n"
                + "\n".join(self.said) + "\n--- player\n" + "\n".join("\t".join(e) for e in self.media))


class RealWindow(unittest.TestCase):
    def test_a_video_plays_inside_the_console_window(self):
        s = Session("janela", "", window=True, timeout=180)
        if s.status == 77:
            self.skipTest(s.stdout.strip())
        self.assertEqual(s.status, 0, s.stdout + s.describe())
        window = int(s.stdout.split()[-1])
        self.assertIn(f"window musica handle {window}", s.sent(), s.describe())
        opens = [c for c in s.sent() if c.startswith("open ")]
        self.assertEqual([s.answer(c) for c in opens], [["1"]], s.describe())
        self.assertIn("play musica", s.sent(), s.describe())
        self.assertEqual(s.sent()[-1], "close musica", s.describe())


def duration_of(path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path])
    return float(out.stdout.decode().strip())


class Search(unittest.TestCase):
    def test_an_empty_search_says_goodbye_and_ends_quietly(self):
        s = Session("vazia", "{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn("Vidaria-light V2", s.screen)
        self.assertIn("Até logo.", s.said, s.describe())
        self.assertNotIn("Fim do script", s.screen + "\n".join(s.said))

    def test_a_search_lists_the_titles_and_escape_goes_back(self):
        s = Session("busca", "mar{Enter}{Esc}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn("Use as setas para ver os resultados.", s.said, s.describe())
        self.assertIn(SEA, s.said, s.describe())
        self.assertEqual(s.screen.count("Campo de pesquisa - digite sua busca"), 1, s.describe())
        with open(os.path.join(s.work, "temp", "vdrstela"), encoding="cp1252") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], SEA)
        self.assertTrue(lines[1].startswith(f"http://127.0.0.1:{PORT}/youtube.php?video=http%3A%2F%2F127.0.0.1%3A"))

    def test_titles_in_other_scripts_are_shown_and_said_in_latin_letters(self):
        s = Session("escritas", "viagem{Enter}{Esc}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(WORLD_READ, s.said, s.describe())
        # The menu's lines are the results file the script wrote.
        with open(os.path.join(s.work, "temp", "vdrstela"), encoding="cp1252") as f:
            self.assertEqual(f.read().splitlines()[0], WORLD_READ)
        self.assertFalse([line for line in s.said if "Viagem" in line and "?" in line], s.describe())

    def test_a_search_without_results_gives_an_empty_menu(self):
        s = Session("nada", "xyzzy{Enter}{Esc}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertEqual(os.path.getsize(os.path.join(s.work, "temp", "vdrstela")), 0)
        self.assertIn("Até logo.", s.said, s.describe())

    def test_quotes_and_ampersands_in_a_search_reach_the_service_as_words(self):
        s = Session("aspas", 'mar "ondas" & #1{Enter}{Esc}{Enter}')
        self.assertEqual(s.status, 0, s.describe())
        with open(os.path.join(s.work, "temp", "vdrs.tmp"), encoding="utf-8") as f:
            self.assertIn('Resultados para mar &quot;ondas&quot; &amp; #1', f.read())

    def test_f9_menu_third_option_goes_back_to_the_search(self):
        s = Session("f9", "mar{Enter}{F9}{Down}{Down}{Enter}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn("Escolha a opção com as setas e tecle Enter", s.said, s.describe())
        self.assertEqual(s.screen.count("Campo de pesquisa - digite sua busca") + 0, 1, s.describe())
        self.assertEqual(s.said.count("Campo de pesquisa - digite sua busca"), 2, s.describe())

    def test_f1_in_the_menu_says_the_options(self):
        s = Session("f1", "mar{Enter}{F1}{Esc}{Enter}")
        self.assertIn("Opções:", s.said, s.describe())
        self.assertIn("F9: mostra lista de opções.", s.said, s.describe())

    def test_control_enter_opens_the_watch_address(self):
        opened = os.path.join(ROOT, "abridor", "abertos")
        if os.path.exists(opened):
            os.remove(opened)
        s = Session("navegador", "mar{Enter}{Ctrl+Enter}{Esc}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        # The opener runs on its own, as a browser would, and may finish after
        # the program.
        for _ in range(100):
            if os.path.exists(opened):
                break
            time.sleep(0.1)
        with open(opened) as f:
            addresses = f.read().split()
        self.assertEqual(len(addresses), 1, s.describe())
        self.assertRegex(addresses[0], rf"^http://127\.0\.0\.1:{PORT}/watch\?v=[A-Za-z0-9_-]{{11}}$")


# The player's keys wait a moment: a key typed while the conversion page is
# still downloading goes to the download's own dialogue, as it would for a user.
class Player(unittest.TestCase):
    def test_enter_plays_and_the_keys_drive_the_player(self):
        keys = ("mar{Enter}{Enter}{Wait 1500}"
                "{Up}" + "{Down}" * 11 + "{Wait 1500}{Left}{Wait 300}{End}{Wait 300}"
                "{Space}{Wait 300}{Space}{Wait 300}.{Wait 300}{F1}{Esc}{Esc}{Enter}")
        s = Session("tocador", keys, fast_clock=False, timeout=90)
        self.assertEqual(s.status, 0, s.describe())
        sent = s.sent()
        opens = [c for c in sent if c.startswith("open ")]
        self.assertEqual(len(opens), 1, s.describe())
        self.assertRegex(opens[0], rf'^open "mpegvideo!http://127\.0\.0\.1:{PORT}/redirect\.php\?v=[^"]+" alias musica$')
        self.assertEqual(s.answer(opens[0]), ["1"])
        self.assertIn("window musica handle 0", sent)
        self.assertIn("playing", s.answer("status musica mode"), s.describe())
        length = int(s.answer("status musica length")[0])
        self.assertAlmostEqual(length, 12000, delta=300)
        # Up at full volume sends nothing; eleven Downs end at 780.
        volumes = [c for c in sent if c.startswith("setaudio")]
        self.assertEqual(len(volumes), 22, s.describe())
        self.assertEqual(volumes[-2:], ["setaudio musica left volume to 780", "setaudio musica right volume to 780"])
        # Left before 5 s seeks to 1; End plays from the length less 4 s.
        self.assertIn("seek musica to 1", sent)
        self.assertIn(f"play musica from {length - 4000}", sent)
        self.assertIn("pause musica", sent)
        positions = [int(p) for p in s.answer("status musica position") if p]
        self.assertTrue(positions and max(positions) > 500, s.describe())
        self.assertIn("stop musica", sent)
        self.assertIn("Opções do player:", s.said)
        self.assertEqual(sent[-1], "close musica", s.describe())
        # Back in the menu on the same item, without the hints again.
        self.assertEqual(s.said.count("Use as setas para ver os resultados."), 1, s.describe())

    def test_download_saves_the_video_under_its_cleaned_title(self):
        # A key that comes while the file is still arriving is taken by the
        # download's own question: the wait leaves time for a loaded machine.
        s = Session("baixar", "mar{Enter}{Enter}{Wait 1500}d{Wait 3000}{Esc}{Esc}{Enter}", fast_clock=False)
        self.assertEqual(s.status, 0, s.describe())
        saved = os.path.join(s.work, "downloads", CLEAN_SEA + ".mp4")
        self.assertTrue(os.path.exists(saved), os.listdir(os.path.join(s.work, "downloads")))
        self.assertEqual(os.path.getsize(saved), os.path.getsize(os.path.join(ROOT, "biblioteca", SEA + ".mp4")))

    def test_mp3_conversion_and_a_key_meanwhile(self):
        s = Session("mp3", "longa{Enter}{Enter}{Wait 1500}m{Wait 200}x{Wait 20000}{Esc}{Esc}{Enter}", fast_clock=False,
                    timeout=120)
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn("Conversão para mp3 em andamento", s.said, s.describe())
        converted = os.path.join(s.work, "downloads", LONG + ".mp3")
        self.assertTrue(os.path.exists(converted), os.listdir(os.path.join(s.work, "downloads")))
        self.assertAlmostEqual(duration_of(converted), 300, delta=2)

    def test_s_puts_the_stream_address_on_the_clipboard(self):
        # Pasted back into the search field (Shift+Insert), the address is
        # what the next search asks the service for.
        s = Session("copiar", "mar{Enter}{Enter}{Wait 1500}s{Esc}{Esc}{Shift+Ins}{Enter}{Esc}{Enter}",
                    fast_clock=False)
        self.assertEqual(s.status, 0, s.describe())
        page = Session.read(os.path.join(s.work, "temp", "vdrs.tmp"))
        self.assertRegex(page, rf"Resultados para http://127\.0\.0\.1:{PORT}/redirect\.php\?v=", s.describe())


def main():
    global BUILD
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
