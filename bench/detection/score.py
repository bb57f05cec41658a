#!/usr/bin/python3
"""Scores column detection on the corpus: per sample, the share of its table lines whose
cells are all exactly right, for Colvanta and for pandas.read_fwf(colspecs='infer') in
the same run, then the mean by category and overall.

    bench/detection/score.py [colvanta executable] [extra options...]

A line's cells are compared trimmed, without the empty cells at its two ends (a table's
border or an empty first column is no cell of the truth); every cell between counts.
"""
import csv
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def trimmed(cells):
    cells = [c.strip() for c in cells]
    while cells and not cells[-1]:
        cells.pop()
    while cells and not cells[0]:
        cells.pop(0)
    return cells


def score(rows_by_line, truth):
    right = sum(1 for line, cells in truth.items()
                if trimmed(rows_by_line.get(int(line), [])) == trimmed(cells))
    return right / len(truth)


def colvanta_rows(executable, options, report, folder):
    out = os.path.join(folder, "out.csv")
    subprocess.run([executable, "-q", "--format", "csv", *options, "-o", out, report],
                   check=True, env=dict(os.environ, COLVANTA_HOME=folder))
    with open(out, encoding="utf-8", newline="") as f:
        return {i + 1: row for i, row in enumerate(csv.reader(f))}


def pandas_rows(report):
    import pandas as pd
    frame = pd.read_fwf(report, colspecs="infer", header=None, dtype=str,
                        keep_default_na=False, skip_blank_lines=False)
    return {i + 1: [str(v) for v in row] for i, row in enumerate(frame.values.tolist())}


def main():
    executable = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "colvanta")
    options = sys.argv[2:]
    results = []
    with tempfile.TemporaryDirectory() as folder:
        for truth_path in sorted(glob.glob(os.path.join(HERE, "corpus", "*", "*.truth.json"))):
            report = truth_path[: -len(".truth.json")] + ".prn"
            truth = json.load(open(truth_path, encoding="utf-8"))["rows"]
            category = os.path.basename(os.path.dirname(report))
            name = os.path.basename(report)[:-4]
            ours = score(colvanta_rows(executable, options, report, folder), truth)
            try:
                theirs = score(pandas_rows(report), truth)
            except Exception:  # pandas refuses some texts: nothing right
                theirs = 0.0
            results.append((category, name, ours, theirs))
    print(f"{'sample':34} {'Colvanta':>9} {'pandas':>9}")
    for category, name, ours, theirs in results:
        print(f"{category + '/' + name:34} {ours:9.0%} {theirs:9.0%}")
    print()
    print(f"{'category':34} {'Colvanta':>9} {'pandas':>9}")
    for category in sorted({r[0] for r in results}):
        rs = [r for r in results if r[0] == category]
        print(f"{category:34} {sum(r[2] for r in rs) / len(rs):9.0%} "
              f"{sum(r[3] for r in rs) / len(rs):9.0%}")
    print(f"{'all samples':34} {sum(r[2] for r in results) / len(results):9.0%} "
          f"{sum(r[3] for r in results) / len(results):9.0%}")


if __name__ == "__main__":
    main()
