#!/usr/bin/env python3
"""Turns a script file (UTF-8) into a C++ source holding its lines as
Windows-1252 constant text, for a program with its script built in.

  embed_script.py SCRIPT OUTPUT.cpp NAMESPACE

Every byte outside printable ASCII is written as a three-digit octal escape,
so the generated file is plain ASCII whatever the compiler's character set.
"""
import sys


def escape(line: bytes) -> str:
    out = []
    for b in line:
        if b in (0x22, 0x5C):  # quote and backslash
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped: no trigraphs
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, target, namespace = sys.argv[1:]
    text = open(source, encoding="utf-8-sig").read()
    try:
        data = text.encode("cp1252")
    except UnicodeEncodeError as e:
        line = text.count("\n", 0, e.start) + 1
        print(f"{source}:{line}: character {text[e.start]!r} has no Windows-1252 form", file=sys.stderr)
        return 1
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()  # the line end of the last line
    lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
    body = ",\n".join("    " + escape(l) for l in lines)
    out = (
        f"// Generated from {source.split('/')[-1]} by embed_script.py; do not edit.\n"
        "#include <cstddef>\n\n"
        f"namespace {namespace} {{\n\n"
        f"extern const char* const kScriptLines[];\n"
        f"extern const std::size_t kScriptLineCount;\n\n"
        f"const char* const kScriptLines[] = {{\n{body}\n}};\n"
        f"const std::size_t kScriptLineCount = {len(lines)};\n\n"
        f"}}  // namespace {namespace}\n"
    )
    with open(target, "w", encoding="ascii") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
