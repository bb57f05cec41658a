#!/usr/bin/python3
"""A first model of the automatic column detection, to try rules on the corpus quickly
before they go into the engine. Not used by the program.

    bench/detection/auto_columns_model.py            scores it on the corpus
    bench/detection/auto_columns_model.py REPORT     prints its separators and cells

The rule:
- Table lines: of the lines that are neither blank nor rules, those with the most common
  number of fields (runs between two or more spaces) or more; where that number is below
  three (columns one space apart), those with at least the most common number of words
  less one. Titles, totals and footnotes have fewer, and so count for nothing.
- A display column filled on at most 3% of the table lines (or holding a border bar on
  half of them) is blank. A run of filled columns between two runs of blank ones that is
  filled on fewer than 10% of the table lines (two at least) joins its nearer neighbour
  (the second word of a cell, a heading word over a number); the blank runs left
  separate the columns.
- A column most of whose words are numbers is right-aligned; its edge is where most of
  them end. A word ending on such an edge belongs to that column (a heading over its
  numbers, a number wider than the others); a number that crosses into a right-aligned
  column goes there; any other word goes to the column it starts in, or, when it crosses
  a separator, to the one it overlaps most.

Seen: 99% of the corpus's table lines right, and the example reports as a person reads
them. vmstat's heading line is wrong after a number wider than its column, which pushes
the rest of that row to the right.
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

def fields(text):
    """Runs of text between two or more spaces (bars aside)."""
    return [f for f in re.split(r"\s{2,}|[|\u2502\u2503\u2551]", text.strip()) if f.strip()]


def table_lines(rows, candidates):
    """The lines that agree with the most common shape: titles, totals and footnotes
    have fewer fields than the table's lines."""
    counts=[len(fields(''.join(rows[i]))) for i in candidates]
    if not counts:
        return []
    mode=max(set(counts), key=lambda c: (counts.count(c), c))
    if mode >= 3:
        table=[i for i,c in zip(candidates,counts) if c >= mode]
        # A table of a line or two: every line counts.
        return table if len(table) >= 3 else candidates
    # Columns one space apart: the words count instead.
    counts=[len(words_of(''.join(rows[i]))) for i in candidates]
    mode=max(set(counts), key=lambda c: (counts.count(c), c))
    return [i for i,c in zip(candidates,counts) if c >= mode-1]


def words_of(text):
    return [w for w in re.split(r"[\s|\u2502\u2503\u2551]+", text) if w]


def detect(lines):
    rows=[cols(l.rstrip('\r\n')) for l in lines]
    candidates=[i for i,r in enumerate(rows) if ''.join(r).strip() and not RULE.match(''.join(r))]
    table=table_lines(rows, candidates)
    width=max((len(rows[i]) for i in table), default=0)
    n=len(table)
    filled=[0]*(width+1); bar=[0]*(width+1)
    for i in table:
        for c,ch in enumerate(rows[i]):
            if ch in BORDER: bar[c]+=1
            elif ch not in (' ','\t'): filled[c]+=1
    borders={c for c in range(width) if bar[c] >= 0.5*n}
    tol=int(0.03*n)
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
    # Runs of filled columns between the gaps; one filled on too few lines (a word of a
    # two-word cell, a heading word over a number) joins its nearer neighbour.
    inner=[(s,e) for s,e in gaps if s>0 and e<width]
    edges=[0]+[x for g in inner for x in g]+[width]
    segs=[[edges[i],edges[i+1],max(filled[edges[i]:edges[i+1]] or [0])]
          for i in range(0,len(edges),2)]
    seps=list(inner)
    while len(segs) > 1:
        weak=[k for k,sg in enumerate(segs) if sg[2] < enough]
        if not weak:
            break
        k=weak[0]
        left=seps[k-1] if k > 0 else None
        right=seps[k] if k < len(seps) else None
        if right is None or (left is not None and left[1]-left[0] <= right[1]-right[0]):
            g=k-1  # joins the segment on its left
        else:
            g=k
        a,b=segs[g],segs[g+1]
        segs[g:g+2]=[[a[0],b[1],max(a[2],b[2])]]
        del seps[g]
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
    # A right-aligned column's edge: where most of its numbers end. A word ending there (a
    # heading over its numbers, a number wider than the others) belongs to it.
    edge={max(ends[k], key=ends[k].get): k for k in range(nspan) if right[k] and ends[k]}
    for r,words in zip(rows,words_all):
        cells=[[] for _ in range(nspan)]
        for s,e in words:
            ks=span_of(s); ke=span_of(e-1)
            w=''.join(r[s:e])
            if e in edge:
                cells[edge[e]].append((s,e))
                continue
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
