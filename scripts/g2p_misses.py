#!/usr/bin/env python3
"""Sorts the words Brisa gets wrong on a lexicon into error classes, to show
which rules are worth writing next.

usage: g2p_misses.py EVAL_TOOL LEXICON BRISA_OUTPUT [--examples N] [--class NAME]

A miss whose phones line up one to one with an accepted pronunciation is
classed by the phones that differ (for example "e>ee'" is a closed e where
an open one is expected, on the stressed syllable, "o>u<" a pretonic o that
should be u); anything else is classed "length".
"""
import collections, importlib.util, sys


def load_eval(path):
    spec = importlib.util.spec_from_file_location('g2p_eval', path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def main():
    args = sys.argv[1:]
    examples, only = 6, None
    if '--examples' in args:
        i = args.index('--examples'); examples = int(args[i + 1]); del args[i:i + 2]
    if '--class' in args:
        i = args.index('--class'); only = args[i + 1]; del args[i:i + 2]
    ev = load_eval(args[0])
    lex = collections.OrderedDict()
    for line in open(args[1], encoding='utf-8'):
        if '\t' in line:
            w, ipa = line.rstrip('\n').split('\t', 1)
            c = ev.ipa_classes(ipa)
            if c is not None:
                lex.setdefault(w, []).append(c)
    out = {}
    for line in open(args[2], encoding='utf-8', errors='replace'):
        if '\t' in line:
            w, ph = line.rstrip('\n').split('\t', 1)
            out.setdefault(w, ph)
    classes = collections.defaultdict(list)
    for w, variants in lex.items():
        ph = out.get(w)
        if ph is None:
            continue
        sets = ev.br4_sets(ph)
        if any(ev.matches(sets, v) for v in variants):
            continue
        raw = [p for p in ph.split() if p.lstrip('>¨') not in ('', '_')]
        stress = next((k for k, p in enumerate(raw) if p.startswith('>')), -1)
        best = None
        for v in variants:
            if len(v) != len(sets) or any(opt for _, opt in v):
                continue
            diffs = []
            for k, (s, (alts, _)) in enumerate(zip(sets, v)):
                if not (s & alts):
                    got = '/'.join(sorted(s))
                    where = "'" if k == stress else ('<' if k < stress else '>')
                    diffs.append(f"{got}>{'/'.join(sorted(alts))}{where}")
            if best is None or len(diffs) < len(best):
                best = diffs
        key = ' '.join(best) if best else 'length'
        exp = ' '.join('/'.join(sorted(a)) for a, _ in variants[0])
        classes[key].append(f'{w}\t{ph}\t| {exp}')
    total = sum(len(v) for v in classes.values())
    for key, words in sorted(classes.items(), key=lambda kv: -len(kv[1])):
        if only and key != only:
            continue
        print(f'{len(words):5d}  {key}')
        for line in words[:examples]:
            print('        ' + line)
    print(f'{total} misses')


if __name__ == '__main__':
    main()
