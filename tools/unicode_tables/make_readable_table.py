#!/usr/bin/env python3
"""Writes the table that turns characters outside Windows-1252 into text
the console can hold and the synthesiser can read.

    make_readable_table.py OUTPUT.cpp [CLDR_COMMON_DIR] [UCONV]

Three sources, in this order of preference for each character:

- punctuation that has a plain ASCII form keeps that form (a typographic
  hyphen stays a hyphen);
- emoji and symbols take their spoken Portuguese name from Unicode CLDR's
  annotations (annotations/pt.xml and annotationsDerived/pt.xml, the
  type="tts" names), sequences (skin tones, families, flags, keycaps)
  included;
- compatibility forms take their plain form (mathematical bold letters,
  full-width letters, ligatures, circled digits);
- letters of other scripts are transliterated to Latin with ICU's `uconv`
  (Any-Latin, then Latin-ASCII for what Windows-1252 still lacks); accents
  Windows-1252 cannot hold are dropped.

Ideographs are kept apart by spaces (each is a syllable of its own); other
letters join as they were written. A machine without CLDR or uconv gets a
table without that part, and the build says so.

The generated table carries Unicode's copyright and permission notice
(tools/unicode_tables/UNICODE-LICENSE.txt).
"""
import os
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ET

# Kinds, as the runtime knows them (src/text/readable.h).
LETTERS, WORD, NAME = 0, 1, 2

CP1252_HIGH = [0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
               0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
               0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178]
TO_CP1252 = {}
for b in range(256):
    cp = b
    if 0x80 <= b < 0xA0:
        cp = CP1252_HIGH[b - 0x80] or b
    TO_CP1252[cp] = b

VARIATION = set(range(0xFE00, 0xFE10)) | set(range(0xE0100, 0xE01F0))


def in_cp1252(s):
    return all(ord(c) in TO_CP1252 and (ord(c) >= 0x20 or c in "\t") for c in s)


def encode(s):
    return bytes(TO_CP1252[ord(c)] for c in s)


def strip_marks(s):
    return "".join(c for c in unicodedata.normalize("NFD", s) if unicodedata.category(c) not in ("Mn", "Me"))


def is_ideograph(cp):
    return (0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF
            or 0x20000 <= cp <= 0x2FFFF)


def run_uconv(uconv, transform, items):
    """Each item transformed alone (one a line); None where uconv is missing."""
    if not uconv or not items:
        return None
    data = "\n".join(items) + "\n"
    try:
        r = subprocess.run([uconv, "-f", "utf-8", "-t", "utf-8", "-x", transform], input=data.encode(),
                           capture_output=True, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print("make_readable_table: uconv falhou (%s): sem transliteração" % e, file=sys.stderr)
        return None
    out = r.stdout.decode("utf-8").split("\n")
    if out and out[-1] == "":
        out.pop()
    if len(out) != len(items):
        print("make_readable_table: uconv devolveu %d linhas para %d" % (len(out), len(items)), file=sys.stderr)
        return None
    return out


def read_names(cldr):
    """CLDR's spoken names: {code point tuple without variation selectors: name}."""
    names = {}
    if not cldr:
        return names
    for sub in ("annotations", "annotationsDerived"):
        path = os.path.join(cldr, sub, "pt.xml")
        if not os.path.exists(path):
            print("make_readable_table: %s não encontrado: sem esses nomes" % path, file=sys.stderr)
            continue
        for a in ET.parse(path).getroot().iter("annotation"):
            if a.get("type") != "tts" or not a.text:
                continue
            key = tuple(ord(c) for c in a.get("cp") if ord(c) not in VARIATION)
            if not key:
                continue
            name = a.text.strip().replace(": ", ", ")
            names.setdefault(key, name)
    return names


def readable_latin(text, ascii_of):
    """Windows-1252 text for a transliteration: accents it lacks dropped, other
    letters through Latin-ASCII; None when something stays unreadable."""
    out = ""
    for c in text:
        if in_cp1252(c):
            out += c
            continue
        plain = strip_marks(c)
        if in_cp1252(plain):
            out += plain
            continue
        a = ascii_of.get(c)
        if a is not None and in_cp1252(a):
            out += a
            continue
        return None
    return out


def main():
    output = sys.argv[1]
    cldr = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    uconv = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
    if uconv and not os.path.exists(uconv):
        uconv = None
    if not uconv:
        print("make_readable_table: uconv (ICU) não encontrado: sem transliteração de outras escritas",
              file=sys.stderr)
    names = read_names(cldr)

    candidates = []
    for cp in list(range(0x100, 0x30000)):
        if cp in TO_CP1252 or cp in VARIATION:
            continue
        cat = unicodedata.category(chr(cp))
        if cat in ("Cn", "Co", "Cs", "Cc"):
            continue
        candidates.append(cp)

    # uconv sees one character a line; separators never reach it.
    translit_in = [cp for cp in candidates if unicodedata.category(chr(cp))[0] != "Z"]
    latin = run_uconv(uconv, "Any-Latin", [chr(cp) for cp in translit_in])
    latin = dict(zip(translit_in, latin)) if latin else {}
    ascii_in = [cp for cp in translit_in if unicodedata.category(chr(cp))[0] in "PS"]
    punct_ascii = run_uconv(uconv, "Latin-ASCII", [chr(cp) for cp in ascii_in])
    punct_ascii = dict(zip(ascii_in, punct_ascii)) if punct_ascii else {}
    leftovers = sorted({c for s in latin.values() for c in s if not in_cp1252(c) and not in_cp1252(strip_marks(c))})
    left_ascii = run_uconv(uconv, "Latin-ASCII", leftovers)
    ascii_of = dict(zip(leftovers, left_ascii)) if left_ascii else {}

    singles = {}  # cp: (kind, text)
    for cp in candidates:
        c = chr(cp)
        cat = unicodedata.category(c)
        if cat[0] == "Z":
            singles[cp] = (LETTERS, " ")
            continue
        if cat == "Cf":  # joiners, marks of direction, soft breaks: nothing to read
            continue
        if cat[0] == "P":
            a = punct_ascii.get(cp)
            if a and a != c and in_cp1252(a) and a.strip():
                singles[cp] = (LETTERS, a)
                continue
        name = names.get((cp,))
        if name and in_cp1252(name):
            singles[cp] = (NAME, name)
            continue
        nfkc = unicodedata.normalize("NFKC", c)
        if nfkc != c:
            plain = readable_latin(nfkc, ascii_of)
            if plain is None:
                plain = readable_latin("".join(latin.get(ord(x), x) for x in nfkc), ascii_of)
            if plain and plain.strip():
                singles[cp] = (LETTERS, plain)
                continue
        t = latin.get(cp)
        if t is not None:
            if is_ideograph(cp):  # pinyin without its tone marks, one syllable a word
                t = strip_marks(t).strip()
            plain = readable_latin(t, ascii_of)
            if plain and plain.strip():
                singles[cp] = (WORD if is_ideograph(cp) else LETTERS, plain)
                continue
        if cat[0] == "P":
            a = punct_ascii.get(cp)
            if a and in_cp1252(a) and a.strip():
                singles[cp] = (LETTERS, a)

    sequences = {k: v for k, v in names.items() if len(k) > 1 and in_cp1252(v)}

    # Decomposed letters Windows-1252 holds composed: base + mark -> byte.
    compose = []
    for b in range(0xC0, 0x100):
        d = unicodedata.normalize("NFD", chr(b))
        if len(d) == 2 and ord(d[0]) < 0x80:
            compose.append((ord(d[0]), ord(d[1]), b))
    for b, cp in enumerate(CP1252_HIGH):
        if not cp:
            continue
        d = unicodedata.normalize("NFD", chr(cp))
        if len(d) == 2 and ord(d[0]) < 0x80:
            compose.append((ord(d[0]), ord(d[1]), 0x80 + b))
    compose.sort()

    write(output, singles, sequences, compose)
    print("make_readable_table: %d caracteres, %d sequências, %d nomes do CLDR" %
          (len(singles), len(sequences), len(names)), file=sys.stderr)


def c_bytes(data):
    out = []
    for byte in data:
        out.append("\\%03o" % byte if byte < 0x20 or byte >= 0x7F or byte in b'"\\?' else chr(byte))
    return "".join(out)


def write(output, singles, sequences, compose):
    pool = bytearray()
    offsets = {}

    def text_at(text):
        data = encode(text)
        if data not in offsets:
            offsets[data] = len(pool)
            pool.extend(data)
        return offsets[data], len(data)

    lines = []
    lines.append("// Generated by tools/unicode_tables/make_readable_table.py: do not edit.")
    lines.append("// Names from Unicode CLDR's annotations and transliterations from ICU;")
    lines.append("// Copyright (c) 1991-2022 Unicode, Inc., under the Unicode licence")
    lines.append("// (tools/unicode_tables/UNICODE-LICENSE.txt).")
    lines.append('#include "text/readable_table.h"')
    lines.append("namespace cantoria::readable_table {")
    single_rows = []
    for cp in sorted(singles):
        kind, text = singles[cp]
        off, n = text_at(text)
        if n >= 512:
            continue
        single_rows.append("{0x%X,%d,%d,%d}," % (cp, kind, n, off))
    seq_keys = []
    seq_rows = []
    for key in sorted(sequences):
        off, n = text_at(sequences[key])
        seq_rows.append("{%d,%d,%d,%d}," % (len(seq_keys), len(key), off, n))
        seq_keys.extend(key)
    chunks = [pool[i:i + 100] for i in range(0, len(pool), 100)]
    lines.append("const char kText[] =")
    for chunk in chunks:
        lines.append('"%s"' % c_bytes(chunk))
    lines.append('"";')
    lines.append("const Single kSingles[] = {")
    lines.extend(single_rows or ["{0,0,0,0},"])
    lines.append("};")
    lines.append("const size_t kSingleCount = %d;" % len(single_rows))
    lines.append("const uint32_t kSequenceKeys[] = {")
    for i in range(0, len(seq_keys), 12):
        lines.append(",".join("0x%X" % k for k in seq_keys[i:i + 12]) + ",")
    if not seq_keys:
        lines.append("0")
    lines.append("};")
    lines.append("const Sequence kSequences[] = {")
    lines.extend(seq_rows or ["{0,0,0,0},"])
    lines.append("};")
    lines.append("const size_t kSequenceCount = %d;" % len(seq_rows))
    lines.append("const size_t kLongestSequence = %d;" % max([len(k) for k in sequences] + [1]))
    lines.append("const Composition kCompositions[] = {")
    lines.extend("{0x%X,0x%X,0x%X}," % c for c in compose)
    lines.append("};")
    lines.append("const size_t kCompositionCount = %d;" % len(compose))
    lines.append("}  // namespace cantoria::readable_table")
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
