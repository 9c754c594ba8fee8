#!/usr/bin/env python3
"""The Brisa output module spoken to directly, as speech-dispatcher speaks
to it: every command gets its reply, a text comes back as BEGIN, the audio
(escaped so no newline breaks its line, in pieces as it is made) and END,
and each piece decodes to exactly the number of samples announced. A STOP
while a long text is synthesised ends it at once with the STOP event;
numeric character references read like the characters they stand for; the
installed Brazilian voices are listed and each can be chosen."""
import os
import queue
import subprocess
import sys
import tempfile
import threading

module = sys.argv[1]


def fail(why, seen=None):
    print("FALHOU:", why)
    if seen is not None:
        print(seen[-40:])
    sys.exit(1)


class Module:
    """The module with a thread reading its answers line by line; audio
    lines are decoded into samples as they come."""

    def __init__(self, args=()):
        self.p = subprocess.Popen([module, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.seen = []
        self.rate = None  # of the last audio piece
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.p.stdout:
            self.lines.put(raw[:-1] if raw.endswith(b"\n") else raw)
        self.lines.put(None)

    def send(self, text):
        self.p.stdin.write(text.encode())
        self.p.stdin.flush()

    def next(self, timeout=60):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            fail("sem resposta em %d s" % timeout, self.seen)
        if line is None:
            fail("o módulo terminou", self.seen)
        return line

    def until(self, ends, on_audio=None, timeout=60):
        """Answer lines up to one of `ends` (audio lines left out, handed to
        on_audio as decoded bytes); the codes seen and the audio bytes."""
        codes, audio, announced = [], bytearray(), None
        while True:
            line = self.next(timeout)
            if line.startswith(b"705-AUDIO\0"):
                data = decode(line[len(b"705-AUDIO\0"):])
                if announced != len(data) // 2 or len(data) % 2:
                    fail("amostras anunciadas %s, recebidas %d bytes" % (announced, len(data)))
                audio += data
                if on_audio:
                    on_audio(data)
                continue
            text = line.decode("utf-8", errors="replace")
            self.seen.append(text)
            if text.startswith("705-num_samples="):
                announced = int(text.split("=")[1])
                continue
            if text.startswith("705-sample_rate="):
                self.rate = int(text.split("=")[1])
                continue
            if text.startswith("705-"):
                continue
            codes.append(text)
            if text in ends:
                return codes, audio

    def close(self):
        self.send("QUIT\n")
        codes, _ = self.until({"210 OK QUIT"})
        self.p.wait(timeout=30)
        return codes


def decode(raw):
    if b"\n" in raw:
        fail("nova linha sem escape no áudio")
    data = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] == 0x7D:
            data.append(raw[i + 1] ^ 0x20)
            i += 2
        else:
            data.append(raw[i])
            i += 1
    return data


def speak(m, ssml):
    m.send("SPEAK\n%s\n.\n" % ssml)
    codes, audio = m.until({"702 END", "703 STOP"})
    plain = [c for c in codes if c != "705 AUDIO"]
    if plain != ["202 OK SEND DATA", "200 OK SPEAKING", "701 BEGIN", "702 END"]:
        fail("respostas de SPEAK: %s" % codes, m.seen)
    return audio


installed = [v for v in ("br1", "br2", "br3", "br4") if os.path.isfile("/usr/share/mbrola/%s/%s" % (v, v))]

# The whole exchange, one command after the other.
m = Module()
m.send("INIT\n")
codes, _ = m.until({"299 OK LOADED SUCCESSFULLY", "399 ERR CANT INIT MODULE"})
if codes[-1] != "299 OK LOADED SUCCESSFULLY":
    fail("INIT: %s" % codes)
m.send("AUDIO\naudio_output_method=pulse\n.\n")
if m.until({"203 OK AUDIO INITIALIZED"})[0] != ["207 OK RECEIVING AUDIO SETTINGS", "203 OK AUDIO INITIALIZED"]:
    fail("AUDIO", m.seen)
m.send("LOGLEVEL\nlog_level=3\n.\n")
m.until({"203 OK LOGLEVEL SET"})
m.send("LIST VOICES\n")
codes, _ = m.until({"200 OK VOICE LIST SENT"})
if codes != ["200-%s\tpt-BR\tnone" % v for v in installed] + ["200 OK VOICE LIST SENT"]:
    fail("vozes: %s (instaladas: %s)" % (codes, installed))
m.send("SET\nrate=20\npitch=-10\nvoice=NULL\n.\n")
if m.until({"203 OK SETTINGS RECEIVED"})[0] != ["203 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED"]:
    fail("SET", m.seen)
audio = speak(m, "<speak>Bom dia &amp; boa noite.</speak>\n..")
if len(audio) < 8000:
    fail("áudio curto demais: %d bytes" % len(audio))
# A STOP with nothing being spoken has no answer; an unknown command has one.
m.send("STOP\nBOGUS\n")
if m.until({"300 ERR UNKNOWN COMMAND"})[0] != ["300 ERR UNKNOWN COMMAND"]:
    fail("STOP sem texto", m.seen)

# Numeric references read as their characters, not as "&", "#" and digits;
# an emoji reads as its name, not as a question.
pairs = [
    ("caf&#233; &#xE9; bom", "café é bom"),
    ("&#x1F44D;", "polegar para cima"),
    ("&#128077;", "polegar para cima"),
]
for encoded, plain in pairs:
    a, b = len(speak(m, "<speak>%s</speak>" % encoded)), len(speak(m, "<speak>%s</speak>" % plain))
    if abs(a - b) > b * 0.15:
        fail("%r deu %d bytes de áudio, %r deu %d" % (encoded, a, plain, b))

# STOP while a long text is synthesised: the audio stops coming and the
# STOP event ends the text, long before the text's own end.
long_text = " ".join("Esta é a frase número %d de um texto muito longo." % n for n in range(1, 301))
first_piece = threading.Event()
m.send("SPEAK\n<speak>%s</speak>\n.\n" % long_text)
stopper = threading.Thread(target=lambda: (first_piece.wait(60), m.send("STOP\n")), daemon=True)
stopper.start()
codes, audio = m.until({"702 END", "703 STOP"}, on_audio=lambda data: first_piece.set(), timeout=120)
if codes[-1] != "703 STOP":
    fail("o texto longo terminou com %s" % codes[-1], m.seen)
seconds = len(audio) / 2 / m.rate
# 300 sentences take about ten minutes to say; the pieces sent before the
# STOP was seen are a small part of that.
if seconds > 90:
    fail("%.0f s de áudio depois de STOP" % seconds)
if codes.count("705 AUDIO") < 1:
    fail("nenhum pedaço de áudio antes de STOP")
# The module goes on: the next text is spoken whole.
audio = speak(m, "<speak>De novo.</speak>")
if len(audio) < 4000:
    fail("depois de STOP: %d bytes" % len(audio))

# Each installed voice can be chosen by name and speaks; a male voice on a
# lower pitch than a female one.


def pitch(samples, rate):
    """The median pitch of the voiced frames, by autocorrelation."""
    import array
    s = array.array("h")
    s.frombytes(bytes(samples))
    found = []
    frame = rate // 25
    for start in range(0, len(s) - frame, frame):
        x = s[start:start + frame]
        energy = sum(v * v for v in x)
        if energy < frame * 500 * 500:
            continue
        best, best_lag = 0, 0
        for lag in range(rate // 400, rate // 70):
            c = sum(x[i] * x[i + lag] for i in range(0, frame - lag, 2))
            if c > best:
                best, best_lag = c, lag
        if best_lag and best > 0.3 * energy / 2:
            found.append(rate / best_lag)
    found.sort()
    return found[len(found) // 2] if found else 0


pitches = {}
rates = {"br1": 16000, "br2": 22050, "br3": 22050, "br4": 16000}
for v in installed:
    m.send("SET\nsynthesis_voice=%s\n.\n" % v)
    m.until({"203 OK SETTINGS RECEIVED"})
    audio = speak(m, "<speak>Bom dia, amanhã vamos ao campo.</speak>")
    if len(audio) < 16000:
        fail("voz %s: %d bytes" % (v, len(audio)))
    # br2 and br3 speak at their own 22050 Hz; announced as 16 kHz they
    # would play slow and low.
    if m.rate != rates[v]:
        fail("voz %s anunciada a %s Hz" % (v, m.rate))
    pitches[v] = pitch(audio, m.rate)
for male, female in (("br1", "br4"), ("br3", "br2")):
    if male in pitches and female in pitches and not pitches[male] < pitches[female] * 0.8:
        fail("altura das vozes: %s" % pitches)
m.close()

# Without its data the module says so at INIT, and still answers the rest.
with tempfile.NamedTemporaryFile("w", suffix=".conf") as conf:
    conf.write('BrisaData "/nonexistent/brisa"\n')
    conf.flush()
    out = subprocess.run([module, conf.name], input=b"INIT\nSPEAK\nnada\n.\nQUIT\n", capture_output=True,
                         timeout=50).stdout
lines = out.decode(errors="replace").splitlines()
if not lines or lines[-1] != "210 OK QUIT" or "399 ERR CANT INIT MODULE" not in lines or any(
        l.startswith("705") for l in lines):
    fail("sem dados: %s" % lines)

# A voice that is not installed is named at INIT.
with tempfile.NamedTemporaryFile("w", suffix=".conf") as conf:
    conf.write('BrisaVoice "/nonexistent/br2"\n')
    conf.flush()
    out = subprocess.run([module, conf.name], input=b"INIT\nQUIT\n", capture_output=True, timeout=50).stdout
lines = out.decode(errors="replace").splitlines()
if "399-Brisa: a voz /nonexistent/br2 do MBROLA não está instalada (pacote mbrola-br2)" not in lines:
    fail("voz ausente: %s" % lines)
print("ok")
