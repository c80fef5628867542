#!/usr/bin/python3
"""Reads a workbook written by the export and prints what it holds, for the tests.

An .xls file is read with xlrd, which knows the BIFF8 format on its own; an
.xlsx file is read with zipfile and the sheet's XML. Output: one line of JSON,
  {"format": "xls"|"xlsx", "sheets": [names], "nonText": ["row,column", ...],
   "details": {...}}
where nonText lists cells that hold anything other than text; then the cells,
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


def read_xls(path):
    import io
    import os
    import xlrd
    log = io.StringIO()  # xlrd reports anything odd that it meets here
    book = xlrd.open_workbook(path, logfile=log)
    sheet = book.sheet_by_index(0)
    rows, non_text = [], []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            kind = sheet.cell_type(r, c)
            if kind == xlrd.XL_CELL_TEXT:
                row.append(sheet.cell_value(r, c))
            elif kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append("")
            else:
                non_text.append("%d,%d" % (r, c))
                row.append(str(sheet.cell_value(r, c)))
        rows.append(row)
    details = {"biffVersion": book.biff_version, "codepage": book.codepage,
               "fileSize": os.path.getsize(path), "log": log.getvalue()}
    return {"format": "xls", "sheets": book.sheet_names(), "rows": rows,
            "nonText": non_text, "details": details}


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


def read_xlsx(path):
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
        else:
            non_text.append("%d,%d" % (r, col))
            cells[(r, col)] = ET.tostring(c, encoding="unicode")
    nrows = max((r for r, _ in cells), default=-1) + 1
    ncols = max((c for _, c in cells), default=-1) + 1
    rows = [[cells.get((r, c), "") for c in range(ncols)] for r in range(nrows)]
    return {"format": "xlsx", "sheets": sheets, "rows": rows, "nonText": non_text,
            "details": {}}


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        magic = f.read(8)
    if magic == b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
        result = read_xls(path)
    elif magic[:4] == b"PK\x03\x04":
        result = read_xlsx(path)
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
