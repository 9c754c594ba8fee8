#!/usr/bin/env python3
"""Fails when a narrow string or character literal holds a non-ASCII character.

Narrow literals are UTF-8 (the compilers' default), but scripts, messages and
command words are Windows-1252: such text is written "..."_cp (or _cpv), and a
single character cp1252(U'x'). A narrow literal that really is UTF-8 (text for
a terminal or a font) carries the marker comment `utf8-literal` on its line.
Comments, u8/u/U/L literals and \\x escapes (explicit bytes) are left alone.

Usage: check_literals.py [ROOT]   (default: the repository holding this script)
"""

import os
import re
import sys

FOLDERS = ("src", "tools", "tests", "fuzz", "bench", "app")
# The application's page service is a web server of its own: all its text
# is UTF-8, as the web's is, and so are its tests.
UTF8_FOLDERS = (os.path.join("app", "service"), os.path.join("tests", "app"))
EXTENSIONS = (".cpp", ".h", ".hpp", ".cc", ".c")
CP_SUFFIXES = ("_cp", "_cpv")
MARKER = "utf8-literal"

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PP_NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|')*")
RAW_OPEN = re.compile(r'"([^()\\\s]{0,16})\(')
PREFIXES = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"}
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
UNIVERSAL = re.compile(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8})")


def literals(text):
    """Yields (line, prefix, body, suffix, is_char, start, end) for every
    literal of text; start and end are offsets, the suffix included."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            i = PP_NUMBER.match(text, i).end()
        elif c.isalpha() or c == "_" or c in "\"'":
            prefix = ""
            if c not in "\"'":
                m = IDENT.match(text, i)
                word = m.group(0)
                if word not in PREFIXES or m.end() >= n or text[m.end()] not in "\"'":
                    i = m.end()
                    continue
                prefix, i = word, m.end()
            start_line = line
            start = i - len(prefix)
            quote = text[i]
            if quote == '"' and prefix.endswith("R"):
                m = RAW_OPEN.match(text, i)
                if not m:
                    raise ValueError(f"line {line}: malformed raw string")
                close = ")" + m.group(1) + '"'
                end = text.find(close, m.end())
                if end < 0:
                    raise ValueError(f"line {line}: unterminated raw string")
                body = text[m.end():end]
                i = end + len(close)
            else:
                j = i + 1
                while j < n and text[j] != quote:
                    if text[j] == "\\":
                        j += 1
                    elif text[j] == "\n":
                        raise ValueError(f"line {line}: unterminated literal")
                    j += 1
                body = text[i + 1:j]
                i = j + 1
            line += body.count("\n")
            m = IDENT.match(text, i)
            suffix = m.group(0) if m else ""
            if m:
                i = m.end()
            yield start_line, prefix, body, suffix, quote == "'", start, i
        else:
            i += 1


def pieces(text):
    """Groups the pieces of string literals the compiler joins (only white
    space and comments between them); a suffix on one piece applies to the
    whole."""
    group, last_end = [], None
    for lit in literals(text):
        is_char, start = lit[4], lit[5]
        joined = group and not is_char and not group[-1][4] and COMMENT.sub("", text[last_end:start]).strip() == ""
        if group and not joined:
            yield group
            group = []
        group.append(lit)
        last_end = lit[6]
    if group:
        yield group


def problems(path, text):
    lines = text.split("\n")
    for group in pieces(text):
        suffixes = {lit[3] for lit in group}
        for line, prefix, body, suffix, is_char, _, _ in group:
            if prefix.rstrip("R"):
                continue  # u8, u, U and L literals say their own encoding
            if not any(ord(ch) > 0x7F for ch in body) and not UNIVERSAL.search(body):
                continue
            if MARKER in lines[line - 1] or (line >= 2 and MARKER in lines[line - 2]):
                continue
            if is_char:
                yield f"{path}:{line}: non-ASCII character literal: write cp1252(U'...')"
            elif not suffixes & set(CP_SUFFIXES):
                yield f"{path}:{line}: non-ASCII string literal without _cp"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = []
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            if os.path.relpath(base, root).startswith(UTF8_FOLDERS):
                continue
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                try:
                    found.extend(problems(os.path.relpath(path, root), text))
                except ValueError as e:
                    found.append(f"{os.path.relpath(path, root)}: {e}")
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} literal(s) to fix", file=sys.stderr)
        return 1
    print("literals: every non-ASCII narrow literal is marked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
