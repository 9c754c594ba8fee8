#!/usr/bin/env python3
"""The melody of Brisa's speech, measured on the audio with praat.

  brisa_melody.py BUILD_DIR [--show]

Synthesises sentences of each kind with `brisa --wav`, tracks the pitch with
praat (autocorrelation, 75-500 Hz) and prints, per kind, the median of:
  range  the pitch span of the utterance (5th to 95th percentile), semitones
  end    the last tenth of the voiced frames against the utterance median
  peak   (questions) the highest pitch of the last third against the median
         of the frames before it
and whether each meets its target:
  range >= 5 st over all sentences; titles without a stop end <= -3 st;
  statements end <= -3 st; yes/no questions peak >= +2 st; wh-questions
  end <= -1 st.
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SENTENCES = {
    "statement": [
        "O livro novo chegou ontem pelo correio.",
        "Amanhã vamos visitar a minha avó no interior.",
        "Ele comprou um café.",
        "A reunião foi adiada para a semana que vem.",
        "Choveu muito durante a noite.",
        "Os alunos terminaram o trabalho antes do prazo.",
        "Ela mora perto da praia.",
        "Eu gosto de música brasileira.",
    ],
    "title": [
        "Receita de bolo de cenoura",
        "Como aprender violão sozinho",
        "Notícias da manhã",
        "Configurações de som",
        "Abrir arquivo",
        "Os melhores gols do campeonato brasileiro",
        "Aula completa de matemática",
        "Vídeos recentes",
    ],
    "yesno": [
        "Você vai à festa amanhã?",
        "Tá bom?",
        "Ela já chegou?",
        "Você quer um café?",
        "O ônibus passa por aqui?",
        "Posso abrir a janela?",
        "Vocês gostaram do filme?",
        "Tudo bem?",
    ],
    "wh": [
        "Onde fica a estação de trem?",
        "Quanto custa esse livro?",
        "Quem chegou primeiro na corrida?",
        "Como você aprendeu a tocar violão?",
        "Por que você não veio ontem?",
        "Quando começa o filme?",
        "Qual é o seu nome?",
        "O que aconteceu com o carro?",
    ],
}

TARGETS = {  # kind: (measure, comparison, value)
    "title": ("end", "<=", -3.0),
    "statement": ("end", "<=", -3.0),
    "yesno": ("peak", ">=", 2.0),
    "wh": ("end", "<=", -1.0),
}

PITCH_SCRIPT = """form Pitch
  sentence file
endform
sound = Read from file: file$
pitch = To Pitch: 0.005, 75, 500
n = Get number of frames
for i to n
  f = Get value in frame: i, "Hertz"
  if f <> undefined
    t = Get time from frame number: i
    appendInfoLine: fixed$(t, 4), " ", fixed$(f, 2)
  endif
endfor
"""


def semitones(hz, reference):
    return 12.0 * math.log2(hz / reference)


def percentile(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    lo = math.floor(k)
    hi = min(lo + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def track(work, wav):
    script = os.path.join(work, "pitch.praat")
    if not os.path.exists(script):
        with open(script, "w") as f:
            f.write(PITCH_SCRIPT)
    out = subprocess.run(["praat", "--run", script, wav], capture_output=True, text=True, check=True).stdout
    frames = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            frames.append((float(parts[0]), float(parts[1])))
    return frames


def measure(frames):
    hz = [f for _, f in frames]
    median = statistics.median(hz)
    span = semitones(percentile(hz, 0.95), percentile(hz, 0.05))
    tail = hz[-max(1, len(hz) // 10):]
    end = semitones(statistics.median(tail), median)
    third = len(hz) * 2 // 3
    before = statistics.median(hz[:third]) if third > 0 else median
    peak = semitones(max(hz[third:]), before)
    return {"range": span, "end": end, "peak": peak}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    show = "--show" in sys.argv
    brisa = os.path.join(build, "brisa", "brisa")
    if not shutil.which("praat"):
        sys.exit("praat is missing (Debian package praat)")
    work = tempfile.mkdtemp(prefix="brisa_melody_")
    try:
        ranges, failed = [], False
        for kind, sentences in SENTENCES.items():
            results = []
            for n, sentence in enumerate(sentences):
                wav = os.path.join(work, f"{kind}{n}.wav")
                subprocess.run([brisa, "--wav", wav, sentence], check=True)
                frames = track(work, wav)
                if len(frames) < 10:
                    print(f"  {kind}: too little voiced audio for {sentence!r}")
                    failed = True
                    continue
                m = measure(frames)
                results.append(m)
                ranges.append(m["range"])
                if show:
                    print(f"  {kind:9} range {m['range']:5.1f}  end {m['end']:+5.1f}  peak {m['peak']:+5.1f}  "
                          f"{sentence}")
            name, comparison, target = TARGETS[kind]
            value = statistics.median(r[name] for r in results)
            ok = value <= target if comparison == "<=" else value >= target
            failed |= not ok
            print(f"{kind:9} median {name} {value:+5.1f} st (target {comparison} {target:+.1f})  "
                  f"{'ok' if ok else 'MISSED'}")
        value = statistics.median(ranges)
        ok = value >= 5.0
        failed |= not ok
        print(f"{'all':9} median range {value:5.1f} st (target >= 5.0)  {'ok' if ok else 'MISSED'}")
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
