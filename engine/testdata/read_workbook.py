#!/usr/bin/python3
"""Prints every non-empty cell of a workbook's first sheet as xlrd reads it:
one line per cell, "row column type value" (0-based; value as JSON)."""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], logfile=sys.stderr)
sheet = book.sheet_by_index(0)
kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number"}
for row in range(sheet.nrows):
    for col in range(sheet.ncols):
        cell = sheet.cell(row, col)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        print(row, col, kinds.get(cell.ctype, cell.ctype), json.dumps(cell.value, ensure_ascii=False))
