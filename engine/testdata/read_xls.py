#!/usr/bin/python3
"""Prints every non-empty cell of an .xls workbook's first sheet as a reader sees it:
one line per cell, "row column type value" (0-based; value as JSON; a date as
"date yyyy-mm-dd number-format"; with --formats a number's format follows its value too).
The first line is "sheet <name>". The reader is xlrd, or pandas with --pandas."""
import datetime
import json
import sys

import xlrd

path = sys.argv[1]
formats = "--formats" in sys.argv[2:]


def number_format(book, cell):
    return book.format_map[book.xf_list[cell.xf_index].format_key].format_str


def print_cell(row, col, kind, value, shown=None):
    print(row, col, kind, value, *([shown] if shown is not None else []))


if "--pandas" in sys.argv[2:]:
    import pandas
    import pandas.compat._optional as optional

    # Debian 12 has xlrd 1.2, which reads .xls as well as pandas' minimum does.
    optional.VERSIONS["xlrd"] = xlrd.__VERSION__
    sheets = pandas.read_excel(path, sheet_name=None, header=None, dtype=object)
    name, frame = next(iter(sheets.items()))
    print("sheet", name)
    for r in range(frame.shape[0]):
        for c in range(frame.shape[1]):
            value = frame.iat[r, c]
            if isinstance(value, float) and value != value:
                continue  # NaN: an empty cell
            if isinstance(value, (datetime.datetime, pandas.Timestamp)):
                print_cell(r, c, "date", value.date().isoformat())
            elif isinstance(value, str):
                print_cell(r, c, "text", json.dumps(value, ensure_ascii=False))
            else:
                print_cell(r, c, "number", repr(float(value)))
    sys.exit(0)

book = xlrd.open_workbook(path, logfile=sys.stderr, formatting_info=True)
sheet = book.sheet_by_index(0)
print("sheet", sheet.name)
for row in range(sheet.nrows):
    for col in range(sheet.ncols):
        cell = sheet.cell(row, col)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        if cell.ctype == xlrd.XL_CELL_DATE:
            when = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
            print_cell(row, col, "date", when.date().isoformat(), number_format(book, cell))
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            print_cell(row, col, "text", json.dumps(cell.value, ensure_ascii=False))
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            print_cell(row, col, "number", repr(cell.value),
                       number_format(book, cell) if formats else None)
        else:
            print_cell(row, col, cell.ctype, json.dumps(cell.value))
