#!/usr/bin/python3
"""Prints every non-empty cell of an .xlsx workbook's first sheet as openpyxl reads it:
one line per cell, "row column type value" (0-based; value as JSON; a date as
"date yyyy-mm-dd number-format"; with --formats a number's format follows its value too).
The first line is "sheet <name>"."""
import datetime
import json
import sys

import openpyxl

formats = "--formats" in sys.argv[2:]
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
print("sheet", sheet.title)
for r, row in enumerate(sheet.iter_rows()):
    for c, cell in enumerate(row):
        value = cell.value
        if value is None:
            continue
        if isinstance(value, datetime.datetime):
            print(r, c, "date", value.date().isoformat(), cell.number_format)
        elif isinstance(value, str):
            print(r, c, "text", json.dumps(value, ensure_ascii=False))
        else:
            print(r, c, "number", repr(float(value)), *([cell.number_format] if formats else []))
