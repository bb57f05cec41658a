#!/usr/bin/python3
"""Makes the column-detection corpus: tables printed by real programs, each with the
truth taken from the same program's machine-readable output (or the data it printed).

Writes corpus/<category>/<name>.prn (the printed text, as the program wrote it) and
<name>.truth.json: {"rows": {"<line number>": [cells...]}} for the table lines of the
text; lines not listed (titles, rules, totals the program adds) are not scored.

    bench/detection/make_corpus.py    (needs bench/detection/install.sh first)
"""
import csv
import io
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
random.seed(20261217)

PAYEES = ["Blue Shield", "Müller GmbH", "Corner Grocery", "City Water", "Acme Trading Co",
          "Payroll", "Dr. Smith", "Hardware Store", "Oak Street Rent", "Fuel Station 24",
          "Café Lumière", "Northwind", "Insurance Mutual", "Bookshop", "ISP Fiber"]
ACCOUNTS = ["expenses:food", "expenses:medical", "expenses:utilities:water", "expenses:rent",
            "expenses:car:fuel", "expenses:office", "income:salary", "income:interest",
            "expenses:insurance", "expenses:books", "expenses:internet"]


def run(args, stdin=None, cwd=None, env=None):
    return subprocess.run(args, input=stdin, capture_output=True, text=True, check=True,
                          cwd=cwd, env=env).stdout


def words(text):
    return [w for w in re.split(r"[\s|\u2502\u2503\u2551]+", text) if w]


def locate(text, truth_rows):
    """Line numbers (1-based) of the truth rows in the printed text, in order: a line is a
    row's when its words (bars aside) are the row's words."""
    lines = text.split("\n")
    found = {}
    at = 0
    for row in truth_rows:
        wanted = [w for cell in row for w in words(cell)]
        if not wanted:
            continue
        for i in range(at, len(lines)):
            if words(lines[i]) == wanted:
                found[str(i + 1)] = [cell.strip() for cell in row]
                at = i + 1
                break
    return found


def save(category, name, text, truth_rows):
    folder = os.path.join(CORPUS, category)
    os.makedirs(folder, exist_ok=True)
    rows = locate(text, truth_rows)
    if len(rows) < max(3, len(truth_rows) // 2):
        print(f"skipped {category}/{name}: only {len(rows)} of {len(truth_rows)} rows found",
              file=sys.stderr)
        return
    with open(os.path.join(folder, name + ".prn"), "w", encoding="utf-8", newline="") as f:
        f.write(text)
    with open(os.path.join(folder, name + ".truth.json"), "w", encoding="utf-8") as f:
        json.dump({"rows": rows}, f, ensure_ascii=False, indent=0)
    print(f"{category}/{name}: {len(rows)} table lines")


def journal(transactions, seed):
    rnd = random.Random(seed)
    lines = []
    day = 1
    for n in range(transactions):
        day += rnd.randint(0, 2)
        month, dom = 1 + (day - 1) // 28, 1 + (day - 1) % 28
        payee = rnd.choice(PAYEES)
        account = rnd.choice(ACCOUNTS)
        amount = rnd.choice([rnd.randint(1, 99) + rnd.randint(0, 99) / 100,
                             rnd.randint(100, 9999) + rnd.randint(0, 99) / 100,
                             rnd.randint(10000, 300000) + rnd.randint(0, 99) / 100])
        if account.startswith("income"):
            amount = -amount
        lines.append(f"2023-{month:02d}-{dom:02d} {payee}")
        lines.append(f"    {account}    ${amount:.2f}")
        lines.append("    assets:bank:checking")
        lines.append("")
    return "\n".join(lines) + "\n"


def accounting(tmp):
    for n, (count, seed) in enumerate([(25, 1), (60, 2), (40, 3)]):
        path = os.path.join(tmp, f"j{n}.journal")
        with open(path, "w") as f:
            f.write(journal(count, seed))
        for tool in ("hledger", "ledger"):
            if not shutil.which(tool):
                continue
            if tool == "hledger":
                text = run(["hledger", "-f", path, "register", "--width", "120"])
                truth = list(csv.reader(io.StringIO(
                    run(["hledger", "-f", path, "register", "-O", "csv"]))))[1:]
                # Printed: date, description (first posting only), account, amount, total.
                rows, last = [], None
                for r in truth:
                    first = r[0] != last
                    last = r[0]
                    rows.append([r[1] if first else "", r[3] if first else "", r[4], r[5], r[6]])
                save("accounting", f"hledger-register-{n}", text, rows)
                text = run(["hledger", "-f", path, "balance", "--flat", "--no-total"])
                truth = list(csv.reader(io.StringIO(
                    run(["hledger", "-f", path, "balance", "--flat", "--no-total", "-O", "csv"]))))[1:]
                save("accounting", f"hledger-balance-{n}", text, [[r[1], r[0]] for r in truth])
            else:
                common = ["ledger", "-f", path, "--columns", "120", "--date-format", "%Y-%m-%d",
                          "register"]
                text = run(common)
                fields = run(common + ["--format", "%(xact.beg_line)\t%(format_date(date))\t"
                                       "%(payee)\t%(display_account)\t%(display_amount)\t"
                                       "%(display_total)\n"])
                rows, last = [], None
                for line in fields.split("\n"):
                    if not line:
                        continue
                    xact, date, payee, account, amount, total = line.split("\t")
                    first = xact != last
                    last = xact
                    rows.append([date if first else "", payee if first else "", account, amount,
                                 "0" if total == "$0.00" else total])
                save("accounting", f"ledger-register-{n}", text, rows)


def database(tmp):
    db = os.path.join(tmp, "t.db")
    con = ["sqlite3", db]
    run(con, stdin="create table orders(id integer, customer text, city text, qty integer,"
                   " price real, shipped text);")
    rnd = random.Random(7)
    values = []
    for i in range(1, 41):
        values.append(f"({i}, '{rnd.choice(PAYEES)}', '{rnd.choice(['Berlin', 'Oslo', 'New York', 'São Paulo', 'Köln'])}',"
                      f" {rnd.randint(1, 500)}, {rnd.randint(1, 99999) / 100}, "
                      f"{'NULL' if rnd.random() < 0.2 else repr('2023-%02d-%02d' % (rnd.randint(1, 12), rnd.randint(1, 28)))})")
    run(con, stdin="insert into orders values " + ",".join(values) + ";")
    query = "select * from orders;"
    for mode in ("column", "table", "box"):
        text = run(con, stdin=f".headers on\n.mode {mode}\n{query}\n")
        truth = list(csv.reader(io.StringIO(run(con, stdin=f".headers on\n.mode csv\n{query}\n"))))
        save("database", f"sqlite3-{mode}", text, truth)


def listings(tmp):
    folder = os.path.join(tmp, "files")
    os.makedirs(folder)
    rnd = random.Random(11)
    for name in ["Q1 report.xlsx", "notes.txt", "a", "budget-2023.ods", "photo 001.jpg",
                 "archive.tar.gz", "README", "big.bin"]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x" * rnd.choice([0, 17, 4096, 123456, 9876543]))
        os.utime(os.path.join(folder, name), (1672560000 + rnd.randint(0, 9000000),) * 2)
    env = dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC")
    text = run(["ls", "-l", "--time-style=+%Y-%m-%d %H:%M", folder], env=env)
    rows = []
    for line in text.split("\n")[1:]:
        if line:
            parts = line.split(None, 7)
            rows.append(parts[:5] + [parts[5], parts[6], parts[7]])
    save("listings", "ls-l", text, rows)
    text = run(["df", "-P", "-k"], env=env)
    rows = [line.split(None, 5) for line in text.split("\n") if line]
    save("listings", "df-P", text, [["Filesystem", "1024-blocks", "Used", "Available", "Capacity", "Mounted on"]] + rows[1:])
    # Numbers wider than their headings, right-aligned; a group heading line above.
    text = run(["vmstat", "-a", "1", "8"], env=env)
    rows = [line.split() for line in text.split("\n") if line and not line.startswith("procs")]
    save("listings", "vmstat", text, rows)
    text = run(["free", "-w"], env=env)
    rows = [line.split() for line in text.split("\n") if line]
    save("listings", "free", text, [[""] + rows[0]] + rows[1:])
    text = run(["ps", "-eo", "pid,ppid,user,%cpu,%mem,rss,comm"], env=env)
    rows = [line.split(None, 6) for line in text.split("\n") if line]
    save("listings", "ps", text, rows)


def frames(tmp):
    rnd = random.Random(5)
    data = [[rnd.choice(PAYEES), rnd.choice(["north", "south", "east", "west"]),
             rnd.randint(-500, 250000), round(rnd.uniform(-1000, 99999), 2)] for _ in range(30)]
    columns = ["customer", "region", "units", "balance"]
    try:
        import pandas as pd
        df = pd.DataFrame(data, columns=columns)
        text = df.to_string(float_format="{:.2f}".format) + "\n"
        truth = [[""] + columns] + [[str(i), r[0], r[1], str(r[2]), f"{r[3]:.2f}"]
                                    for i, r in zip(df.index, data)]
        save("frames", "pandas-to_string", text, truth)
    except ImportError:
        pass
    if shutil.which("Rscript"):
        csv_path = os.path.join(tmp, "d.csv")
        with open(csv_path, "w", newline="") as f:
            csv.writer(f).writerows([columns] + data)
        text = run(["Rscript", "-e", f"options(width=200); d <- read.csv('{csv_path}');"
                    " print(d)"])
        truth_text = run(["Rscript", "-e", f"options(width=200); d <- read.csv('{csv_path}');"
                          " m <- format(d); write.csv(cbind(rn=rownames(d), m), stdout(),"
                          " row.names=FALSE)"])
        truth = list(csv.reader(io.StringIO(truth_text)))
        truth[0][0] = ""
        save("frames", "r-print", text, truth)


def text_tables(tmp):
    rnd = random.Random(9)
    header = ["Item", "Supplier", "Qty", "Unit price", "Amount"]
    rows = []
    for i in range(25):
        qty = rnd.randint(1, 900)
        price = round(rnd.uniform(0.5, 999), 2)
        rows.append([f"ART-{rnd.randint(100, 99999)}", rnd.choice(PAYEES), str(qty),
                     f"{price:.2f}", f"{qty * price:,.2f}"])
    try:
        from tabulate import tabulate
        for fmt in ("plain", "simple", "psql", "grid", "github", "rst"):
            text = tabulate(rows, headers=header, tablefmt=fmt, disable_numparse=True) + "\n"
            save("text-tables", f"tabulate-{fmt}", text, [header] + rows)
    except ImportError:
        pass
    try:
        from prettytable import PrettyTable
        t = PrettyTable(header)
        for r in rows:
            t.add_row(r)
        save("text-tables", "prettytable", t.get_string() + "\n", [header] + rows)
    except ImportError:
        pass


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    with tempfile.TemporaryDirectory() as tmp:
        accounting(tmp)
        database(tmp)
        listings(tmp)
        frames(tmp)
        text_tables(tmp)


if __name__ == "__main__":
    main()
