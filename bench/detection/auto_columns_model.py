#!/usr/bin/python3
"""A first model of the automatic column detection, to try rules on the corpus quickly
before they go into the engine. Not used by the program.

    bench/detection/auto_columns_model.py            scores it on the corpus
    bench/detection/auto_columns_model.py REPORT     prints its separators and cells

The rule: over the lines that are neither blank nor rules, a display column filled on at
most 3% of them (or holding a border bar on half of them) is blank; a run of blank columns
separates two columns when each neighbouring run of filled columns is filled on at least
10% of the lines (two at least). Each word goes to the column it starts in; a number that
crosses into a column of right-aligned numbers goes to that column; another word that
crosses goes where it overlaps most.

Seen: 99% of the corpus's table lines right. Wrong on short reports with titles
(examples/sales.prn: four data lines, so the title and a two-word heading make
separators): the table lines must be told from titles before the columns are counted.
"""
import glob
import json
import os
import re
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score as S  # noqa: E402

RULE = re.compile(r'^[\s\-=_*+|:\u2500-\u257f]*$')
BORDER = set('|\u2502\u2503\u2551')

def cols(line):
    # display columns: list of chars, wide chars take two (second is '')
    out=[]
    for ch in line:
        out.append(ch)
        if unicodedata.east_asian_width(ch) in 'WF': out.append('')
    return out

def detect(lines):
    rows=[cols(l.rstrip('\r\n')) for l in lines]
    table=[i for i,r in enumerate(rows) if ''.join(r).strip() and not RULE.match(''.join(r))]
    width=max((len(rows[i]) for i in table), default=0)
    n=len(table)
    filled=[0]*(width+1); bar=[0]*(width+1)
    for i in table:
        for c,ch in enumerate(rows[i]):
            if ch in BORDER: bar[c]+=1
            elif ch not in (' ','\t'): filled[c]+=1
    borders={c for c in range(width) if bar[c] >= 0.5*n}
    tol=max(1, int(0.03*n))
    enough=max(2, int(0.1*n))
    blank=[filled[c] <= tol or c in borders for c in range(width)]
    gaps=[]
    c=0
    while c<width:
        if blank[c]:
            s=c
            while c<width and blank[c]: c+=1
            gaps.append((s,c))
        else: c+=1
    # keep gaps with enough filled on both sides (nearest non-gap column)
    inner=[(s,e) for s,e in gaps if s>0 and e<width]
    seps=[]
    edges=[0]+[x for g in inner for x in g]+[width]
    segs=[(edges[i],edges[i+1]) for i in range(0,len(edges),2)]
    for i,(s,e) in enumerate(inner):
        l=segs[i]; r=segs[i+1]
        if max(filled[l[0]:l[1]] or [0]) >= enough and max(filled[r[0]:r[1]] or [0]) >= enough:
            seps.append((s,e))
    return rows, borders, seps

def isnum(w):
    return bool(re.match(r'^[-+(]?[$€£]?[-+]?[\d.,\']*\d[\d.,\']*%?\)?-?$', w))

def cut(rows, borders, seps):
    bounds=[0]+[e for s,e in seps]  # span starts
    nspan=len(bounds)
    def span_of(c):
        k=0
        for i,b in enumerate(bounds):
            if c>=b: k=i
        return k
    # words per line
    out=[]
    words_all=[]
    for r in rows:
        words=[]; c=0
        while c<len(r):
            if r[c] in (' ','\t','') or c in borders and r[c] in BORDER: c+=1; continue
            s=c
            while c<len(r) and r[c] not in (' ','\t') and not (c in borders and r[c] in BORDER): c+=1
            words.append((s,c))
        words_all.append(words)
    # right-aligned numeric spans: most words ending at same column and numeric
    right=[False]*nspan
    ends=[{} for _ in range(nspan)]; numc=[0]*nspan; tot=[0]*nspan
    for r,words in zip(rows,words_all):
        for s,e in words:
            k=span_of(e-1)
            w=''.join(r[s:e]); tot[k]+=1
            if isnum(w): numc[k]+=1; ends[k][e]=ends[k].get(e,0)+1
    for k in range(nspan):
        if tot[k] and numc[k] >= 0.5*tot[k]: right[k]=True
    for r,words in zip(rows,words_all):
        cells=[[] for _ in range(nspan)]
        for s,e in words:
            ks=span_of(s); ke=span_of(e-1)
            w=''.join(r[s:e])
            k = ke if (ks!=ke and right[ke] and isnum(w)) else ks
            if ks!=ke and not right[ke]:
                # overlap most
                best=max(range(ks,ke+1), key=lambda j: min(e, bounds[j+1] if j+1<nspan else 10**9)-max(s,bounds[j]))
                k=best
            cells[k].append((s,e))
        row=[]
        for spans in cells:
            if not spans: row.append(''); continue
            row.append(''.join(x for x in r[spans[0][0]:spans[-1][1]] if x!='').strip())
        out.append(row)
    return out

def run(path):
    lines=open(path,encoding='utf-8').read().split('\n')
    if lines and lines[-1]=='': lines.pop()
    rows,borders,seps=detect(lines)
    return {i+1:row for i,row in enumerate(cut(rows,borders,seps))}


def main():
    if len(sys.argv) > 1:
        lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\n")
        rows, borders, seps = detect(lines)
        print(seps)
        for row in cut(rows, borders, seps):
            print(row)
        return
    results = []
    here = os.path.dirname(os.path.abspath(__file__))
    for path in sorted(glob.glob(os.path.join(here, "corpus", "*", "*.truth.json"))):
        report = path[: -len(".truth.json")] + ".prn"
        truth = json.load(open(path, encoding="utf-8"))["rows"]
        results.append((os.path.relpath(report, os.path.join(here, "corpus")),
                        S.score(run(report), truth)))
    for name, right in results:
        print(f"{name:40} {right:5.0%}")
    print(f"{'all samples':40} {sum(r for _, r in results) / len(results):5.0%}")


if __name__ == "__main__":
    main()
