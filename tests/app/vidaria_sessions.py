#!/usr/bin/env python3
"""Whole Vidaria-light sessions, as a user has them: the program with its
built-in script, the local page service on loopback, real wget and ffmpeg,
the real player with null outputs, keys typed by the headless backend.

  vidaria_sessions.py BUILD_DIR [TEST_NAME...]

Each session is checked through the final screen, the transcript of what
was said, the player's command log and the files left behind.
"""
import http.server
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
import wave

BUILD = None
ROOT = None      # the drive c: of the sessions
SERVICE = None   # the page service process
PORT = None

SEA = "Canção do mar: ondas?"
GUITAR = "Aula de violão"
LONG = "Palestra longa"
REPEATED = "Clipe repetido"   # two different videos under one title
EXTRA = "Clipe extra"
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
    # One title, two videos (folders of their own), and a third clip: a
    # search for "clipe" lists three different videos.
    for sub in ("um", "dois"):
        os.makedirs(os.path.join(folder, sub))
    clips += [(os.path.join("um", REPEATED + ".mp4"), 550, 5), (os.path.join("dois", REPEATED + ".mp4"), 660, 6),
              (EXTRA + ".mp4", 770, 4)]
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


def prepare_session(name, folder_ready=True, settings=None):
    """A working folder with its settings (made fresh unless it exists: a
    second session in the same folder keeps what the first left), and the
    command line and environment of a headless run of the program in it.
    folder_ready=False leaves the program's working folder for it to make;
    settings replace keys of the VIDARIA section."""
    folder = os.path.join(ROOT, name)
    work = os.path.join(folder, "vidaria-light")
    os.makedirs(folder, exist_ok=True)
    if folder_ready and not os.path.isdir(work):
        for sub in ("temp", "downloads", "sons"):
            os.makedirs(os.path.join(work, sub))
        for i, sound in enumerate(("hotkey.wav", "removeuser.wav", "DoDoop9.wav", "msn_switching.wav")):
            make_wav(os.path.join(work, "sons", sound), 400 + 100 * i)
    base = f"http://127.0.0.1:{PORT}/"
    vidaria = {"BUSCA": f"{base}youtube/index.php?q=", "PAGINACONVERSAO": f"{base}youtube.php?video=",
               "SITECONVERSAO": base, "ASSISTIR": f"{base}watch?v="}
    vidaria.update(settings or {})
    ini = os.path.join(folder, "Sonara.ini")
    with open(ini, "w", encoding="cp1252") as f:
        f.write("[SONARA]\nLEGADO=N\n[TRADUTOR]\nVELOCIDADE=3\nDIRLETRAS=@\\voz\\letras\n"
                "DIRDIFONES=@\\voz\\difones\nSAPI=Nao\n[SERVFALA]\nTIPOSAPI=0\n"
                "[BRISATTS]\nDIR=@\\brisa\nMBROLA_DB=br4\n"
                f"[CANTORIA]\nDIRCANTORIA=\nUNIDADE.C={folder}\n[VIDARIA]\n"
                + "".join(f"{key}={value}\n" for key, value in vidaria.items()))
    files = {"dir": folder, "work": work, "ini": ini,
             "screen": os.path.join(folder, "tela.txt"),
             "transcript": os.path.join(folder, "fala.txt"),
             "media_log": os.path.join(folder, "midia.log")}
    for old in ("screen", "transcript", "media_log"):
        if os.path.exists(files[old]):
            os.remove(files[old])
    env = dict(os.environ)
    env["PATH"] = os.path.join(ROOT, "abridor") + os.pathsep + env.get("PATH", "")
    env["CANTORIA_MEDIA_LOG"] = files["media_log"]
    env["CANTORIA_MEDIA"] = env.get("CANTORIA_MEDIA", "mpv")
    cmd = [os.path.join(BUILD, "vidaria-light"), "--headless", "--config", ini,
           "--screen", files["screen"], "--transcript", files["transcript"]]
    return files, cmd, env


class Session:
    """One run of the program in a fresh working folder."""

    def __init__(self, name, keys, fast_clock=True, timeout=60, window=False, folder_ready=True, settings=None,
                 relative_files=False):
        files, cmd, env = prepare_session(name, folder_ready, settings)
        if relative_files:  # the files named as the user would, from the folder the program starts in
            cmd = [cmd[0], "--headless", "--config", "Sonara.ini", "--screen", "tela.txt",
                   "--transcript", "fala.txt"]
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
        self.assertEqual([s.answer(c) for c in opens], [["1"], ["1"]], s.describe())
        self.assertEqual(opened_ids(s), [video for _, video in results(s.work)][:2], s.describe())
        self.assertEqual(s.sent().count("play musica"), 2, s.describe())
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

    def test_a_search_without_results_says_so_and_goes_back_to_the_search_field(self):
        # Enter right after the empty answer is an empty search, not a
        # choice in an empty list.
        s = Session("nada", "xyzzy{Enter}{Enter}")
        self.assertEqual(s.status, 0, s.describe())
        self.assertEqual(os.path.getsize(os.path.join(s.work, "temp", "vdrstela")), 0)
        self.assertIn("Nenhum resultado para xyzzy.", s.said, s.describe())
        self.assertEqual(s.said.count("Campo de pesquisa - digite sua busca"), 2, s.describe())
        self.assertNotIn("Use as setas para ver os resultados.", s.said)
        self.assertIn("Até logo.", s.said, s.describe())

    def test_the_count_comes_after_each_search_and_the_hints_after_the_first_only(self):
        for settings, hints in ((None, 1), ({"DICAS": "Nao"}, 0)):
            with self.subTest(settings=settings):
                s = Session("dicas" + str(hints), "clipe{Enter}{Esc}mar{Enter}{Esc}{Enter}", settings=settings)
                self.assertEqual(s.status, 0, s.describe())
                self.assertIn("3 resultados.", s.said, s.describe())
                self.assertIn("1 resultado.", s.said, s.describe())
                self.assertEqual(s.said.count("Use as setas para ver os resultados."), hints, s.describe())
                self.assertEqual(s.said.count("Aperte F1 para ajuda:"), hints, s.describe())
                # The count, then the first title at once.
                count = s.said.index("1 resultado.")
                self.assertEqual(s.said[count + 1], SEA, s.describe())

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
        self.assertIn("Esc: volta à lista de resultados.", s.said)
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


def results(work):
    """The results file as (title, video identifier) pairs."""
    with open(os.path.join(work, "temp", "vdrstela"), encoding="cp1252") as f:
        lines = f.read().splitlines()
    return [(title, address.split("v%3D")[-1]) for title, address in zip(lines[0::2], lines[1::2])]


def opened_ids(s):
    """The videos the player was asked to open, in order."""
    return [re.search(r"redirect\.php\?v=([^\"]+)", c).group(1) for c in s.sent() if c.startswith("open ")]


def media_bytes(video_id):
    with urllib.request.urlopen(f"http://127.0.0.1:{PORT}/redirect.php?v={video_id}", timeout=30) as answer:
        return answer.read()


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def closed_port():
    """A loopback port nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SearchPage(http.server.BaseHTTPRequestHandler):
    """A search service of our own, for results the library cannot give."""
    page = b""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(self.page)))
        self.end_headers()
        self.wfile.write(self.page)

    def log_message(self, *args):
        pass


# What people do twice: several videos in a row, the same folder again, one
# title for two videos, the same conversion twice.
class DoneTwice(unittest.TestCase):
    def test_each_choice_plays_its_own_video_also_in_a_second_session(self):
        keys = ("clipe{Enter}{Enter}{Wait 1500}{Esc}{Down}{Enter}{Wait 1500}{Esc}{Down}{Enter}{Wait 1500}{Esc}"
                "{Esc}{Enter}")
        s = Session("seguidos", keys, fast_clock=False, timeout=90)
        self.assertEqual(s.status, 0, s.describe())
        listed = results(s.work)
        self.assertEqual([title for title, _ in listed], [EXTRA, REPEATED, REPEATED])
        ids = [video for _, video in listed]
        self.assertEqual(len(set(ids)), 3)
        self.assertEqual(opened_ids(s), ids, s.describe())

        again = Session("seguidos", "clipe{Enter}{Down}{Down}{Enter}{Wait 1500}{Esc}{Esc}{Enter}",
                        fast_clock=False, timeout=90)
        self.assertEqual(again.status, 0, again.describe())
        self.assertEqual(opened_ids(again), [ids[2]], again.describe())

    def test_two_videos_of_one_title_are_saved_apart_each_whole(self):
        # The second download starts after the spoken new name: the keys wait
        # for it, as a key meanwhile would go to the download's own question.
        keys = ("clipe{Enter}{Down}{Enter}{Wait 1500}d{Wait 4000}{Esc}{Down}{Enter}{Wait 1500}d{Wait 20000}{Esc}"
                "{Esc}{Enter}")
        s = Session("mesmo_titulo", keys, fast_clock=False, timeout=90)
        self.assertEqual(s.status, 0, s.describe())
        downloads = os.path.join(s.work, "downloads")
        self.assertEqual(sorted(os.listdir(downloads)), [REPEATED + " (2).mp4", REPEATED + ".mp4"])
        first, second = results(s.work)[1][1], results(s.work)[2][1]
        self.assertEqual(file_bytes(os.path.join(downloads, REPEATED + ".mp4")), media_bytes(first))
        self.assertEqual(file_bytes(os.path.join(downloads, REPEATED + " (2).mp4")), media_bytes(second))
        self.assertIn(f"Vídeo salvo na pasta downloads: {REPEATED}.mp4", s.said, s.describe())
        self.assertIn(f"Já existe {REPEATED}.mp4 na pasta downloads; o novo arquivo será {REPEATED} (2).mp4.",
                      s.said, s.describe())
        self.assertIn(f"Vídeo salvo na pasta downloads: {REPEATED} (2).mp4", s.said, s.describe())
        self.assertNotIn("Retomando download", s.said)

    def test_m_twice_keeps_both_conversions_and_says_where(self):
        s = Session("mp3_duas", "aula{Enter}{Enter}{Wait 1500}m{Wait 12000}m{Wait 25000}{Esc}{Esc}{Enter}",
                    fast_clock=False, timeout=120)
        self.assertEqual(s.status, 0, s.describe())
        downloads = os.path.join(s.work, "downloads")
        self.assertEqual(sorted(os.listdir(downloads)), [GUITAR + " (2).mp3", GUITAR + ".mp3"])
        for name in os.listdir(downloads):
            self.assertAlmostEqual(duration_of(os.path.join(downloads, name)), 8, delta=1)
        self.assertIn(f"MP3 salvo na pasta downloads: {GUITAR}.mp3", s.said, s.describe())
        self.assertIn(f"Já existe {GUITAR}.mp3 na pasta downloads; o novo arquivo será {GUITAR} (2).mp3.",
                      s.said, s.describe())
        self.assertIn(f"MP3 salvo na pasta downloads: {GUITAR} (2).mp3", s.said, s.describe())

    def test_a_title_too_long_for_a_file_name_is_shortened(self):
        guitar = [video for title, video in results(Session("longo_busca", "aula{Enter}{Esc}{Enter}").work)
                  if title == GUITAR][0]
        title = ("Música para estudar com calma, " * 10)[:300]
        SearchPage.page = f'<ul><li><a href="watch.php?vid={guitar}">{title}</a></li></ul>'.encode()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SearchPage)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            search = f"http://127.0.0.1:{server.server_address[1]}/youtube/index.php?q="
            s = Session("longo", "musica{Enter}{Enter}{Wait 1500}d{Wait 3000}{Esc}{Esc}{Enter}",
                        fast_clock=False, timeout=90, settings={"BUSCA": search})
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(title, s.said, s.describe())
        name = title[:80] + ".mp4"
        self.assertEqual(os.listdir(os.path.join(s.work, "downloads")), [name])
        self.assertEqual(file_bytes(os.path.join(s.work, "downloads", name)), media_bytes(guitar))
        self.assertIn(f"Vídeo salvo na pasta downloads: {name}", s.said, s.describe())


class ServicesDown(unittest.TestCase):
    def test_a_search_service_that_does_not_answer_is_named_and_the_search_field_comes_back(self):
        port = closed_port()
        s = Session("sem_busca", "mar{Enter}{Enter}",
                    settings={"BUSCA": f"http://127.0.0.1:{port}/youtube/index.php?q="})
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(f"O serviço de busca não respondeu: http://127.0.0.1:{port}/", s.said, s.describe())
        self.assertEqual(s.said.count("Campo de pesquisa - digite sua busca"), 2, s.describe())
        self.assertIn("Até logo.", s.said)

    def test_a_conversion_service_that_does_not_answer_plays_nothing(self):
        port = closed_port()
        # The Escape waits for the list: typed during the fetch it would ask
        # whether to stop the download.
        s = Session("sem_conversao", "mar{Enter}{Enter}{Wait 1500}{Esc}{Enter}", fast_clock=False,
                    settings={"PAGINACONVERSAO": f"http://127.0.0.1:{port}/youtube.php?video="})
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(f"O serviço de conversão não respondeu: http://127.0.0.1:{port}/", s.said, s.describe())
        self.assertEqual(opened_ids(s), [], s.describe())
        self.assertIn("Até logo.", s.said)


class Start(unittest.TestCase):
    def test_started_directly_the_program_makes_its_working_folder(self):
        s = Session("sem_pasta", "mar{Enter}{Esc}{Enter}", folder_ready=False)
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(SEA, s.said, s.describe())
        for sub in ("temp", "downloads", "sons"):
            self.assertTrue(os.path.isdir(os.path.join(s.work, sub)), sub)
        for sound in ("hotkey.wav", "removeuser.wav", "DoDoop9.wav", "msn_switching.wav"):
            with wave.open(os.path.join(s.work, "sons", sound)) as w:
                self.assertGreater(w.getnframes(), 1000, sound)

    def test_relative_output_files_land_where_the_program_was_started(self):
        s = Session("relativos", "mar{Enter}{Esc}{Enter}", relative_files=True)
        self.assertEqual(s.status, 0, s.describe())
        self.assertIn(SEA, s.said, s.describe())
        self.assertIn("Até logo.", s.screen)
        self.assertFalse(os.path.exists(os.path.join(s.work, "tela.txt")))
        self.assertFalse(os.path.exists(os.path.join(s.work, "fala.txt")))


class Terminal(unittest.TestCase):
    """The program in a real pseudo-terminal, with no sound server: keys as a
    terminal sends them, the grid free of the libraries' messages."""

    def test_two_videos_in_a_row_and_nothing_but_the_grid_on_the_terminal(self):
        import pty
        import select
        files, cmd, env = prepare_session("terminal")
        state = os.path.join(files["dir"], "estado")
        os.makedirs(state, exist_ok=True)
        env.update(TERM="xterm-256color", LANG="C.UTF-8", XDG_STATE_HOME=state)
        cmd = [cmd[0], "--terminal", "--config", files["ini"], "--transcript", files["transcript"]]
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(files["dir"])
            os.execve(cmd[0], cmd, env)
        output = b""

        def read_until(check, seconds=60):
            nonlocal output
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if check():
                    return True
                ready, _, _ = select.select([fd], [], [], 0.05)
                if ready:
                    try:
                        chunk = os.read(fd, 65536)
                    except OSError:
                        return check()
                    if not chunk:
                        return check()
                    output += chunk
            return check()

        def plays():
            return Session.read(files["media_log"]).count("play musica\t")

        def type_keys(keys):
            for key in keys:
                os.write(fd, key)
                read_until(lambda: False, 0.3)

        try:
            self.assertTrue(read_until(lambda: "Campo de pesquisa".encode() in output), output[-2000:])
            type_keys([b"clipe", b"\r"])
            self.assertTrue(read_until(lambda: EXTRA.encode() in output), output[-2000:])
            type_keys([b"\r"])
            self.assertTrue(read_until(lambda: plays() >= 1), output[-2000:])
            type_keys([b"\x1b", b"\x1b[B", b"\r"])
            self.assertTrue(read_until(lambda: plays() >= 2), output[-2000:])
            type_keys([b"\x1b", b"\x1b", b"\r"])
            read_until(lambda: False, 5)
        finally:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            _, status = os.waitpid(pid, 0)
        text = output.decode("utf-8", "replace")
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, text[-2000:])
        opened = [re.search(r"redirect\.php\?v=([^\"]+)", line).group(1)
                  for line in Session.read(files["media_log"]).splitlines() if line.startswith("open ")]
        self.assertEqual(opened, [video for _, video in results(files["work"])][:2], text[-2000:])
        # Only our own drawing reached the terminal: the libraries' messages
        # went to the log.
        for noise in ("ALSA", "jack", "Jack", "PipeWire", "pipewire", "SDL", "mpv"):
            self.assertNotIn(noise, text)
        self.assertTrue(os.path.exists(os.path.join(state, "cantoria", "terminal.log")))


def exchange(request, port=None, half_close=False, timeout=10):
    """Sends raw bytes to the service; the status, headers and body of its answer."""
    with socket.create_connection(("127.0.0.1", port or PORT), timeout=timeout) as c:
        c.sendall(request)
        if half_close:
            c.shutdown(socket.SHUT_WR)
        data = b""
        while True:
            chunk = c.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {k.lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
    return int(lines[0].split()[1]), headers, body


def get(path, extra="", host=None):
    return exchange(f"GET {path} HTTP/1.1\r\nHost: {host or f'127.0.0.1:{PORT}'}\r\n{extra}\r\n".encode())


class PageService(unittest.TestCase):
    """The page service as the web server it is."""

    @classmethod
    def setUpClass(cls):
        status, _, page = get("/youtube/index.php?q=mar")
        assert status == 200
        cls.video = re.search(rb"vid=([A-Za-z0-9_-]{11})", page).group(1).decode()
        cls.media = media_bytes(cls.video)

    def test_generated_pages_are_whole_whatever_range_is_asked(self):
        for path in ("/youtube/index.php?q=mar", f"/youtube.php?video=x%3Fv%3D{self.video}", f"/watch?v={self.video}"):
            _, _, whole = get(path)
            for ranges in ("bytes=5-", "bytes=99999999-", "bytes=0-1,3-4"):
                status, headers, body = get(path, f"Range: {ranges}\r\n")
                self.assertEqual((status, body), (200, whole), (path, ranges))
                self.assertNotIn("content-range", headers)

    def test_media_gives_one_range_or_416_never_multipart(self):
        size = len(self.media)
        path = f"/redirect.php?v={self.video}"
        cases = [("bytes=100-199", 206, self.media[100:200], f"bytes 100-199/{size}"),
                 (f"bytes={size - 10}-", 206, self.media[-10:], f"bytes {size - 10}-{size - 1}/{size}"),
                 ("bytes=-20", 206, self.media[-20:], f"bytes {size - 20}-{size - 1}/{size}"),
                 ("bytes=99999999-", 416, b"", f"bytes */{size}"),
                 ("bytes=0-1,5-", 200, self.media, None),
                 (None, 200, self.media, None)]
        for ranges, status, body, content_range in cases:
            got_status, headers, got_body = get(path, f"Range: {ranges}\r\n" if ranges else "")
            self.assertEqual(got_status, status, ranges)
            self.assertEqual(got_body, body, ranges)
            self.assertEqual(headers.get("content-range"), content_range, ranges)
            self.assertNotIn("multipart", headers.get("content-type", ""), ranges)
            self.assertEqual(int(headers["content-length"]), len(body), ranges)

    def test_only_this_machines_names_are_answered(self):
        for host, status in ((f"127.0.0.1:{PORT}", 200), (f"localhost:{PORT}", 200), ("127.0.0.1", 200),
                             (f"rebinding.example:{PORT}", 403), ("127.0.0.1:1", 403)):
            got, _, body = get("/youtube/index.php?q=mar", host=host)
            self.assertEqual(got, status, host)
            if status == 403:
                self.assertNotIn(SEA.encode(), body)

    def test_idle_and_slow_clients_do_not_hold_up_a_request(self):
        waiting = []
        try:
            for i in range(200):
                c = socket.create_connection(("127.0.0.1", PORT), timeout=10)
                if i % 2:
                    c.sendall(b"GET /youtube/index.php?q=mar HTTP/1.1\r\nHost: 127")  # and no more
                waiting.append(c)
            started = time.monotonic()
            status, _, _ = get("/youtube/index.php?q=mar")
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - started, 1.5)
        finally:
            for c in waiting:
                c.close()

    def test_a_half_closed_client_gets_its_answer(self):
        status, _, body = exchange(f"GET /youtube/index.php?q=mar HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\n\r\n".encode(),
                                   half_close=True)
        self.assertEqual(status, 200)
        self.assertIn(SEA.encode(), body)



def main():
    global BUILD
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
