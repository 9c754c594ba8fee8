#!/usr/bin/env python3
"""Builds the recorded voice from our own text sources.

Letters folder: one 8-bit mono 11025 Hz WAV per character name, message,
number word and phonetic letter name (read by the front-end of our
synthesiser Brisa driving the MBROLA br4 voice, evened out to one level),
the dial tones (synthesised DTMF pairs) and a "rapido" folder with faster versions of the spoken files.

Diphone folder: the rule and exception files, and the unit inventory
DIFONES2.IND / DIFONES2.DIF rendered unit by unit with MBROLA br4 from the
inventory design (unidades.txt).

Everything runs offline: our brisa tool, and mbrola and sox from Debian
packages.
"""

import argparse
import array
import concurrent.futures
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

IN_RATE = 16000
OUT_RATE = 11025
SILENCE_THRESHOLD = 300  # 16-bit amplitude below which the ends of a recording are trimmed


def fail(message):
    print(f"voicebuild: {message}", file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------- sources

def read_table(path, columns):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t") if "\t" in line else line.split()
            if len(parts) < columns:
                fail(f"{path}:{number}: expected {columns} columns")
            rows.append(parts)
    return rows


def spoken_items(data_dir):
    """(file name without .wav, text) for every spoken file of the letters folder."""
    items = []
    for code, name in read_table(os.path.join(data_dir, "letras.txt"), 2):
        items.append((f"_{int(code)}", name))
    for file_name, text in read_table(os.path.join(data_dir, "mensagens.txt"), 2):
        items.append((file_name, text))
    for letter, word in read_table(os.path.join(data_dir, "fonetico.txt"), 2):
        items.append((f"_FON{ord(letter.upper())}", word))
        items.append((f"_FON{ord(letter.lower())}", word))
    names = [n for n, _ in items]
    if len(set(n.lower() for n in names)) != len(names):
        fail("two spoken files share a name")
    return items


# ---------------------------------------------------------------- synthesis

def run(cmd, data=None):
    result = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail(f"{' '.join(cmd)} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout, result.stderr


def mbrola(database, pho_text):
    out, err = run(["mbrola", "-e", database, "-", "-.raw"], pho_text.encode("ascii"))
    samples = array.array("h")
    samples.frombytes(out[: len(out) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples, err.decode(errors="replace")


def brisa_phones(brisa, text):
    """The MBROLA lines our own synthesiser's front-end writes for a text."""
    out, _ = run([brisa, "--pho", text])
    lines = [l for l in out.decode("utf-8", errors="replace").splitlines() if l.strip() and not l.startswith(";")]
    return citation_form(lines)


VOWEL_PHONES = {"a", "e", "i", "o", "u", "ee", "oo", "an", "en", "in", "on", "un", "@"}


def citation_form(lines):
    """A word said on its own is stressed, even one that is unstressed in a
    sentence ("um", "e", "de"): its phones are lengthened as a stressed
    syllable is and its vowel gets the pitch of a stressed one."""
    if any(len(l.split()) >= 3 and l.split()[2] == "80" for l in lines):
        return lines
    result = []
    for line in lines:
        fields = line.split()
        if fields[0] == "_" or len(fields) < 2:
            result.append(line)
            continue
        ms = int(int(fields[1]) * 1.6)
        if fields[0] in VOWEL_PHONES:
            result.append(f"{fields[0]} {ms} 20 220 80 235")
        else:
            result.append(" ".join([fields[0], str(ms)] + fields[2:]))
    return result


def trim(samples):
    n = len(samples)
    start = 0
    while start < n and abs(samples[start]) < SILENCE_THRESHOLD:
        start += 1
    end = n
    while end > start and abs(samples[end - 1]) < SILENCE_THRESHOLD:
        end -= 1
    margin_before, margin_after = IN_RATE * 8 // 1000, IN_RATE * 20 // 1000
    return samples[max(0, start - margin_before): min(n, end + margin_after)]


FRAME = IN_RATE // 100  # 10 ms


def active_rms(samples, frame):
    """RMS over the frames that carry the sound: those within 18 dB of the
    loudest frame, so pauses and fades do not pull the level down."""
    frames = []
    for i in range(0, len(samples) - frame + 1, frame):
        chunk = samples[i:i + frame]
        frames.append(sum(x * x for x in chunk) / frame)
    if not frames:
        return 0.0
    loudest = max(frames)
    active = [f for f in frames if f >= loudest / 63.1]
    return math.sqrt(sum(active) / len(active))


TARGET_RMS = 32767 * 10 ** (-16 / 20)  # every recording at the same active level
PEAK_LIMIT = 32767 * 0.97


def even_level(samples):
    rms = active_rms(samples, FRAME)
    if rms <= 0:
        return samples
    gain = TARGET_RMS / rms
    peak = max(abs(x) for x in samples) * gain
    out = array.array("h")
    if peak <= PEAK_LIMIT:
        out.extend(int(round(x * gain)) for x in samples)
        return out
    # A few peaks above the limit are rounded off rather than lowering the
    # whole recording below the others.
    knee = PEAK_LIMIT * 0.7
    for x in samples:
        y = x * gain
        m = abs(y)
        if m > knee:
            m = knee + (PEAK_LIMIT - knee) * math.tanh((m - knee) / (PEAK_LIMIT - knee))
        out.append(int(round(math.copysign(m, y))))
    return out


def even_level_8bit(samples):
    """The same active level for unsigned 8-bit samples (the fast set, whose
    tempo change moves each recording's level a little)."""
    centred = [x - 128 for x in samples]
    rms = active_rms(centred, OUT_RATE // 100)
    if rms <= 0:
        return samples
    gain = (TARGET_RMS / 256) / rms
    return bytes(max(0, min(255, int(round(128 + x * gain)))) for x in centred)


def to_8bit(samples_16k, tempo=None):
    """16-bit 16 kHz samples to unsigned 8-bit 11025 Hz through sox (no dither: silence stays 128)."""
    cmd = ["sox", "-D", "-t", "raw", "-r", str(IN_RATE), "-e", "signed", "-b", "16", "-c", "1", "-",
           "-t", "raw", "-r", str(OUT_RATE), "-e", "unsigned", "-b", "8", "-c", "1", "-"]
    if tempo:
        cmd += ["tempo", "-s", str(tempo)]
    data = array.array("h", samples_16k)
    if sys.byteorder != "little":
        data.byteswap()
    out, _ = run(cmd, data.tobytes())
    return out


def wav_bytes(samples_8bit):
    size = len(samples_8bit)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", size + 36, b"WAVE", b"fmt ", 16, 1, 1,
                         OUT_RATE, OUT_RATE, 1, 8, b"data", size)
    return header + bytes(samples_8bit)


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def out_index(sample_16k):
    return int(round(sample_16k * OUT_RATE / IN_RATE))


# ---------------------------------------------------------------- letters folder

def build_letters(items, database, brisa, letters_dir, jobs):
    texts = [t for _, t in items]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        pieces = list(pool.map(lambda t: brisa_phones(brisa, t), texts))

    def render(lines):
        samples, _ = mbrola(database, "_ 30\n" + "\n".join(lines) + "\n_ 60\n")
        return even_level(trim(samples))

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        recordings = list(pool.map(render, pieces))

    # One conversion for all: items stand apart by a gap of silence, so the
    # cut points survive resampling (and the tempo change of the fast set).
    gap = array.array("h", [0]) * (IN_RATE // 5)
    stream = array.array("h")
    spans = []
    for rec in recordings:
        stream.extend(gap)
        spans.append((len(stream), len(stream) + len(rec)))
        stream.extend(rec)
    stream.extend(gap)

    normal = to_8bit(stream)
    for (name, _), (start, end) in zip(items, spans):
        write_file(os.path.join(letters_dir, name + ".wav"), wav_bytes(normal[out_index(start):out_index(end)]))

    fast_dir = os.path.join(letters_dir, "rapido")
    os.makedirs(fast_dir, exist_ok=True)
    fast = to_8bit(stream, tempo=1.5)
    margin = OUT_RATE * 30 // 1000
    for (name, _), (start, end) in zip(items, spans):
        a = max(0, int(out_index(start) / 1.5) - margin)
        b = min(len(fast), int(out_index(end) / 1.5) + margin)
        piece = fast[a:b]
        first = next((i for i, s in enumerate(piece) if abs(s - 128) > 2), 0)
        last = len(piece) - next((i for i, s in enumerate(reversed(piece)) if abs(s - 128) > 2), 0)
        write_file(os.path.join(fast_dir, name + ".wav"), wav_bytes(even_level_8bit(piece[first:last])))


DTMF = {"1": (697, 1209), "2": (697, 1336), "3": (697, 1477), "4": (770, 1209), "5": (770, 1336),
        "6": (770, 1477), "7": (852, 1209), "8": (852, 1336), "9": (852, 1477), "X": (941, 1209),
        "0": (941, 1336), "#": (941, 1477)}


def build_dial_tones(letters_dir):
    length = OUT_RATE * 120 // 1000
    ramp = OUT_RATE * 5 // 1000
    for key, (low, high) in DTMF.items():
        samples = bytearray()
        for i in range(length):
            envelope = min(1.0, i / ramp, (length - 1 - i) / ramp)
            t = i / OUT_RATE
            v = 0.45 * (math.sin(2 * math.pi * low * t) + math.sin(2 * math.pi * high * t))
            samples.append(max(0, min(255, int(round(128 + 127 * envelope * v)))))
        write_file(os.path.join(letters_dir, f"dtmf_{key}.wav"), wav_bytes(samples))


# ---------------------------------------------------------------- diphone units

def parse_phones(spec):
    """"k:65,w:40" -> [("k", 65), ("w", 40)]"""
    phones = []
    for part in spec.split(","):
        name, ms = part.split(":")
        phones.append((name, int(ms)))
    return phones


def unit_name(letters):
    """The name the voice looks up for a group: ^ and ~ become CIRC and TIL."""
    name = "$"
    for c in letters:
        if c == "^":
            name += "CIRC"
        elif c == "~":
            name += "TIL"
        else:
            name += c.upper()
    return name


def inventory(design_path):
    """Every unit as (name, [(phone, ms, kept)]), from the inventory design."""
    consonants, vowels, units = [], [], []
    for number, line in enumerate(open(design_path, encoding="utf-8"), 1):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        kind = fields[0]
        if kind == "consoante":
            allowed = fields[3].split(",") if len(fields) > 3 else None
            consonants.append((fields[1], parse_phones(fields[2]), allowed))
        elif kind == "vogal":
            vowels.append((fields[1], parse_phones(fields[2])))
        elif kind == "ditongo":
            letters = fields[1]
            # "aw~" is played as the group a, w, ~: the mark closes the name.
            units.append((unit_name(letters), [(p, ms, True) for p, ms in parse_phones(fields[2])]))
        elif kind == "unidade":
            phones = []
            for token in fields[2:]:
                kept = token.startswith("[")
                name, ms = token.strip("[]").split(":")
                phones.append((name, int(ms), kept))
            units.append((fields[1], phones))
        else:
            fail(f"{design_path}:{number}: unknown line kind {kind}")
    for v, v_phones in vowels:
        units.append((unit_name(v), [(p, ms, True) for p, ms in v_phones]))
        for c, c_phones, allowed in consonants:
            if allowed is not None and v not in allowed:
                continue
            units.append((unit_name(c + v), [(p, ms, True) for p, ms in c_phones + v_phones]))
    for name, _ in units:
        if len(name.encode("cp1252")) > 8:
            fail(f"unit name {name} is longer than 8 characters")
    return units


def render_unit(database, phones):
    """Renders the phones between silences; returns the kept part, 16 kHz."""
    if phones[0][0] != "_":
        phones = [("_", 40, False)] + phones
    if phones[-1][0] != "_":
        phones = phones + [("_", 40, False)]
    lines, start_ms, end_ms, t = [], None, None, 0
    voiced = {"a", "e", "i", "o", "u", "ee", "oo", "an", "en", "in", "on", "un", "@", "w", "y"}
    for phone, ms, kept in phones:
        if kept and start_ms is None:
            start_ms = t
        if phone in voiced:
            lines.append(f"{phone} {ms} 0 210 100 196")
        elif phone == "_":
            lines.append(f"_ {ms}")
        else:
            lines.append(f"{phone} {ms} 50 212")
        t += ms
        if kept:
            end_ms = t
    samples, warnings = mbrola(database, "\n".join(lines) + "\n")
    a = start_ms * IN_RATE // 1000
    b = min(len(samples), end_ms * IN_RATE // 1000)
    return samples[a:b], warnings


def build_units(design_path, database, diphone_dir, jobs):
    units = inventory(design_path)
    # Same phones, same sound: render once and let the names share it.
    keyed = {}
    for name, phones in units:
        keyed.setdefault(tuple(phones), []).append(name)
    renders = list(keyed.keys())
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda ph: render_unit(database, list(ph)), renders))
    warnings = sorted({w for _, ws in results for w in ws.splitlines() if w.strip()})
    for w in warnings:
        print(f"voicebuild: mbrola: {w}", file=sys.stderr)

    stream = array.array("h")
    spans = []
    for samples, _ in results:
        spans.append((len(stream), len(stream) + len(samples)))
        stream.extend(samples)
    converted = to_8bit(stream)

    records = []
    data = bytearray()
    for phones, (start, end) in zip(renders, spans):
        piece = converted[out_index(start):out_index(end)]
        offset = len(data)
        data.extend(piece)
        for name in keyed[phones]:
            records.append((name.encode("cp1252"), len(piece), offset))
    records.sort(key=lambda r: r[0])
    index = bytearray()
    for name, length, offset in records:
        if length > 0xFFFF:
            fail(f"unit {name.decode()} is too long")
        index += struct.pack("<B8sHI", len(name), name.ljust(8, b"\0"), length, offset)
    write_file(os.path.join(diphone_dir, "DIFONES2.IND"), bytes(index))
    write_file(os.path.join(diphone_dir, "DIFONES2.DIF"), bytes(data))
    return len(records)


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--data", required=True, help="folder of the text sources (data/voice)")
    parser.add_argument("--out", required=True, help="folder that receives letras/ and difones/")
    parser.add_argument("--database", default=os.environ.get("MBROLA_BR4", "/usr/share/mbrola/br4/br4"))
    parser.add_argument("--brisa", required=True, help="our synthesiser's tool (brisa), whose front-end reads the texts")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--stamp", help="file touched when everything was written")
    args = parser.parse_args()

    for tool in ("mbrola", "sox"):
        if not shutil.which(tool):
            fail(f"{tool} is not installed (scripts/bootstrap installs it)")
    if not os.path.exists(args.database):
        fail(f"MBROLA voice {args.database} is missing (package mbrola-br4)")

    letters_dir = os.path.join(args.out, "letras")
    diphone_dir = os.path.join(args.out, "difones")
    os.makedirs(letters_dir, exist_ok=True)
    os.makedirs(diphone_dir, exist_ok=True)

    build_letters(spoken_items(args.data), args.database, args.brisa, letters_dir, args.jobs)
    build_dial_tones(letters_dir)
    count = build_units(os.path.join(args.data, "unidades.txt"), args.database, diphone_dir, args.jobs)
    for name in ("regras.rgr", "portug.exc"):
        shutil.copyfile(os.path.join(args.data, name), os.path.join(diphone_dir, name))
    print(f"voicebuild: {count} units", file=sys.stderr)
    if args.stamp:
        write_file(args.stamp, b"")


if __name__ == "__main__":
    main()
