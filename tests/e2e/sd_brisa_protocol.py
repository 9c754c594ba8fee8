#!/usr/bin/env python3
"""The Brisa output module spoken to directly, as speech-dispatcher speaks
to it: every command gets its reply, a text comes back as BEGIN, the audio
(escaped so no newline breaks its line) and END, and the audio decodes to
exactly the number of samples announced."""
import subprocess
import sys

module = sys.argv[1]
script = (
    "INIT\n"
    "AUDIO\naudio_output_method=pulse\n.\n"
    "LOGLEVEL\nlog_level=3\n.\n"
    "LIST VOICES\n"
    "SET\nrate=20\npitch=-10\nvoice=NULL\n.\n"
    "SPEAK\n<speak>Bom dia &amp; boa noite.</speak>\n..\n.\n"
    "STOP\n"
    "BOGUS\n"
    "QUIT\n"
)
out = subprocess.run([module], input=script.encode(), capture_output=True, timeout=50).stdout


def fail(why):
    print("FALHOU:", why)
    print(out[:2000])
    sys.exit(1)


# The audio block holds raw bytes: split it out before reading lines.
start = out.find(b"705-AUDIO\0")
if start < 0:
    fail("sem bloco de áudio")
end = out.find(b"\n705 AUDIO\n", start)
if end < 0:
    fail("bloco de áudio sem fim")
raw = out[start + len(b"705-AUDIO\0"):end]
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
lines = (out[:start] + out[end + 1:]).decode().splitlines()
announced = [int(l.split("=")[1]) for l in lines if l.startswith("705-num_samples=")]
if announced != [len(data) // 2] or len(data) % 2:
    fail("amostras anunciadas %s, recebidas %d bytes" % (announced, len(data)))
if len(data) < 8000:
    fail("áudio curto demais")
codes = [l for l in lines if not l.startswith("705-")]
expected = [
    "299-Brisa pronta", "299 OK LOADED SUCCESSFULLY",
    "207 OK RECEIVING AUDIO SETTINGS", "203 OK AUDIO INITIALIZED",
    "207 OK RECEIVING LOGLEVEL SETTINGS", "203 OK LOGLEVEL SET",
    "200-brisa\tpt-BR\tnone", "200 OK VOICE LIST SENT",
    "203 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED",
    "202 OK SEND DATA", "200 OK SPEAKING", "701 BEGIN", "705 AUDIO", "702 END",
    "300 ERR UNKNOWN COMMAND", "210 OK QUIT",
]
if codes != expected:
    fail("respostas: %s" % codes)

# Without its data the module says so at INIT, and still answers the rest.
import tempfile

with tempfile.NamedTemporaryFile("w", suffix=".conf") as conf:
    conf.write('BrisaData "/nonexistent/brisa"\n')
    conf.flush()
    out = subprocess.run([module, conf.name], input=b"INIT\nSPEAK\nnada\n.\nQUIT\n", capture_output=True,
                         timeout=50).stdout
lines = out.decode(errors="replace").splitlines()
if not lines or lines[-1] != "210 OK QUIT" or "399 ERR CANT INIT MODULE" not in lines or any(
        l.startswith("705") for l in lines):
    fail("sem dados: %s" % lines)
print("ok")
