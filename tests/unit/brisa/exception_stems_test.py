#!/usr/bin/env python3
"""The build's check of exception entries that capture ordinary words: a key
whose word + S or + M is in the word list fails the check until that word has
an entry of its own or is listed as reviewed; no word list passes."""
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
failures = 0


def check(exceptions, reviewed, words, expect_rc, expect_in_output=()):
    global failures
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for name, text, encoding in (("e.exc", exceptions, "cp1252"), ("r.txt", reviewed, "utf-8"),
                                     ("words", words, "utf-8")):
            path = os.path.join(d, name)
            if text is not None:
                with open(path, "w", encoding=encoding) as f:
                    f.write(text)
            paths.append(path)
        stamp = os.path.join(d, "ok")
        r = subprocess.run([sys.executable, script, *paths, stamp], capture_output=True, text=True)
        problems = []
        if r.returncode != expect_rc:
            problems.append(f"exit {r.returncode}, expected {expect_rc}")
        for text in expect_in_output:
            if text not in r.stdout:
                problems.append(f"{text!r} not in output")
        if os.path.exists(stamp) != (expect_rc == 0):
            problems.append("stamp written on failure" if expect_rc else "no stamp on success")
        if problems:
            failures += 1
            print(f"FAIL {exceptions!r} / {reviewed!r}: {'; '.join(problems)}\n{r.stdout}{r.stderr}")


WORDS = "fim\nfins\ncasa\ncasas\nforça\nforçam\n"
# a short key captures "fim"; a plural and a verb form are captured too
check("; comment\nFI=FAI\nCASA=CÁSA\nFORÇA=FÔRÇA\n", "", WORDS, 1,
      ["FIM (read as FI + M)", "CASAS (read as CASA + S)", "FORÇAM (read as FORÇA + M)"])
# an entry of its own for the word, or a review, settles each capture
check("FI=FAI\nFIM=FIM\nCASA=CÁSA\nFORÇA=FÔRÇA\nFORÇAM=FÓRÇAM\n", "# plurals\ncasas\n", WORDS, 0)
# a review of one word leaves the others listed
check("FI=FAI\nCASA=CÁSA\n", "CASAS\n", WORDS, 1, ["FIM (read as FI + M)"])
# without a word list nothing can be checked: the build goes on
check("FI=FAI\n", "", None, 0, ["no word list"])
sys.exit(1 if failures else 0)
