#!/usr/bin/python3
"""Reads a workbook written by the export and prints what it holds, for the tests.

An .xls file is read with xlrd, which knows the BIFF8 format on its own; an
.xlsx file is read with zipfile and the sheet's XML. Output: one line of JSON,
  {"format": "xls"|"xlsx", "sheets": [names], "nonText": ["row,column", ...],
   "details": {...}, "layout": {...}}
where nonText lists cells that hold anything other than text (numbers are
shown as they read, whole ones without ".0", dates as "YYYY-MM-DD hh:mm:ss").
With --layout, "layout" says how the sheet looks, read by xlrd with its
formatting information for .xls and by openpyxl for .xlsx:
  {"freeze": "A2" or "", "autoFilter": "A1:C9" or "",
   "widths": [characters per column, 0 when not set],
   "bold": [whether each cell of the first row is bold],
   "cells": {"row,column": {"kind": "number"|"date", "format": "..."}}}
for the cells that are not text. Then the cells,
row by row, padded with "" where a cell is empty: the number of rows, and for
each row the number of its cells and each cell as its UTF-8 length and bytes
(numbers as 32-bit little-endian), which large sheets need to be read quickly.
"""
import json
import re
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET


TIME_FORMAT = "%Y-%m-%d %H:%M:%S"


def number_text(value):
    return str(int(value)) if float(value).is_integer() else repr(value)


def column_letters(column):
    letters = ""
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def cell_name(row, column):
    return "%s%d" % (column_letters(column), row + 1)


def read_xls(path, with_layout):
    import io
    import os
    import xlrd
    log = io.StringIO()  # xlrd reports anything odd that it meets here
    book = xlrd.open_workbook(path, logfile=log, formatting_info=with_layout)
    sheet = book.sheet_by_index(0)
    rows, non_text, cells = [], [], {}
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            kind = sheet.cell_type(r, c)
            value = sheet.cell_value(r, c)
            if kind == xlrd.XL_CELL_TEXT:
                row.append(value)
            elif kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append("")
            else:
                non_text.append("%d,%d" % (r, c))
                if kind == xlrd.XL_CELL_DATE:
                    when = xlrd.xldate.xldate_as_datetime(value, book.datemode)
                    row.append(when.strftime(TIME_FORMAT))
                elif kind == xlrd.XL_CELL_NUMBER:
                    row.append(number_text(value))
                else:
                    row.append(str(value))
                if with_layout:
                    xf = book.xf_list[sheet.cell_xf_index(r, c)]
                    cells["%d,%d" % (r, c)] = {
                        "kind": "date" if kind == xlrd.XL_CELL_DATE else "number",
                        "format": book.format_map[xf.format_key].format_str}
        rows.append(row)
    details = {"biffVersion": book.biff_version, "codepage": book.codepage,
               "fileSize": os.path.getsize(path), "log": log.getvalue()}
    layout = {}
    if with_layout:
        freeze = ""
        if sheet.panes_are_frozen:
            freeze = cell_name(sheet.horz_split_pos, sheet.vert_split_pos)
        auto_filter = ""
        name = book.name_map.get("_filterdatabase")
        if name:
            ref = name[0].result.value[0]
            _, _, row_lo, row_hi, col_lo, col_hi = ref.coords
            auto_filter = "%s:%s" % (cell_name(row_lo, col_lo), cell_name(row_hi - 1, col_hi - 1))
        widths = [sheet.colinfo_map[c].width / 256 if c in sheet.colinfo_map else 0
                  for c in range(sheet.ncols)]
        bold = [book.font_list[book.xf_list[sheet.cell_xf_index(0, c)].font_index].weight >= 700
                for c in range(sheet.ncols)] if sheet.nrows else []
        layout = {"freeze": freeze, "autoFilter": auto_filter, "widths": widths,
                  "bold": bold, "cells": cells}
    return {"format": "xls", "sheets": book.sheet_names(), "rows": rows,
            "nonText": non_text, "details": details, "layout": layout}


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
ESCAPED = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape(text):
    return ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), text)


def cell_position(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    column = 0
    for ch in letters:
        column = column * 26 + (ord(ch) - ord("A") + 1)
    return int(ref[len(letters):]) - 1, column - 1


def string_item(element):
    return unescape("".join(t.text or "" for t in element.iter("{%s}t" % NS["m"])))


def date_formats(z):
    """The style indices whose number format shows a date, from styles.xml."""
    from openpyxl.styles.numbers import is_date_format, BUILTIN_FORMATS
    if "xl/styles.xml" not in z.namelist():
        return set()
    styles = ET.fromstring(z.read("xl/styles.xml"))
    codes = dict(BUILTIN_FORMATS)
    for f in styles.iter("{%s}numFmt" % NS["m"]):
        codes[int(f.get("numFmtId"))] = f.get("formatCode")
    xfs = styles.find("m:cellXfs", NS)
    return {i for i, xf in enumerate(xfs if xfs is not None else [])
            if is_date_format(codes.get(int(xf.get("numFmtId", "0")), "General"))}


def xlsx_layout(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    widths = []
    for c in range(sheet.max_column):
        letter = column_letters(c)
        dimension = sheet.column_dimensions.get(letter)
        widths.append(dimension.width if dimension is not None and dimension.customWidth else 0)
    bold = [bool(sheet.cell(1, c + 1).font.b) for c in range(sheet.max_column)]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None or cell.data_type == "s":
                continue
            cells["%d,%d" % (cell.row - 1, cell.column - 1)] = {
                "kind": "date" if cell.is_date else "number", "format": cell.number_format}
    return {"freeze": sheet.freeze_panes or "", "autoFilter": sheet.auto_filter.ref or "",
            "widths": widths, "bold": bold, "cells": cells}


def read_xlsx(path, with_layout):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            raise SystemExit("damaged zip member")
        workbook = ET.fromstring(z.read("xl/workbook.xml"))
        sheets = [s.get("name") for s in workbook.find("m:sheets", NS)]
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            sst = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [string_item(si) for si in sst.findall("m:si", NS)]
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
        dates = date_formats(z)
    cells, non_text = {}, []
    for c in sheet.iter("{%s}c" % NS["m"]):
        r, col = cell_position(c.get("r"))
        kind = c.get("t")
        if kind == "inlineStr":
            cells[(r, col)] = string_item(c.find("m:is", NS))
        elif kind == "s":
            cells[(r, col)] = shared[int(c.find("m:v", NS).text)]
        elif c.find("m:v", NS) is None and c.find("m:f", NS) is None:
            continue  # a cell with a format alone
        elif kind in (None, "n") and c.find("m:v", NS) is not None:
            non_text.append("%d,%d" % (r, col))
            value = float(c.find("m:v", NS).text)
            if int(c.get("s", "0")) in dates:
                from openpyxl.utils.datetime import from_excel
                cells[(r, col)] = from_excel(value).strftime(TIME_FORMAT)
            else:
                cells[(r, col)] = number_text(value)
        else:
            non_text.append("%d,%d" % (r, col))
            cells[(r, col)] = ET.tostring(c, encoding="unicode")
    nrows = max((r for r, _ in cells), default=-1) + 1
    ncols = max((c for _, c in cells), default=-1) + 1
    rows = [[cells.get((r, c), "") for c in range(ncols)] for r in range(nrows)]
    return {"format": "xlsx", "sheets": sheets, "rows": rows, "nonText": non_text,
            "details": {}, "layout": xlsx_layout(path) if with_layout else {}}


def main():
    with_layout = "--layout" in sys.argv[1:]
    path = [a for a in sys.argv[1:] if a != "--layout"][0]
    with open(path, "rb") as f:
        magic = f.read(8)
    if magic == b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
        result = read_xls(path, with_layout)
    elif magic[:4] == b"PK\x03\x04":
        result = read_xlsx(path, with_layout)
    else:
        raise SystemExit("neither a Compound File nor a zip file")
    rows = result.pop("rows")
    out = sys.stdout.buffer
    out.write(json.dumps(result).encode("ascii") + b"\n")
    chunks = [struct.pack("<I", len(rows))]
    for row in rows:
        chunks.append(struct.pack("<I", len(row)))
        for cell in row:
            data = cell.encode("utf-8", "surrogatepass")
            chunks.append(struct.pack("<I", len(data)))
            chunks.append(data)
    out.write(b"".join(chunks))


if __name__ == "__main__":
    main()
