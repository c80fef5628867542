#!/usr/bin/python3
"""Writes a small customer workbook with xlwt, then changes four bytes of it
at a time (positions and values from a seeded generator, seeds tried in
order) until the .xls library crashes reading it in a child process. The
first such file is written to the path given; the seed is printed.

    /usr/bin/python3 make_damaged_xls.py damaged_customers.xls
"""
import ctypes
import io
import os
import random
import sys

import xlwt

FREEXL = ctypes.CDLL("libfreexl.so.1")


def workbook():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("客户")
    sheet.write(0, 0, "客户名单（2024 年）")
    for col, title in enumerate(["客户名称", "手机/电话", "座机", "状态", "备注"]):
        sheet.write(1, col, title)
    for row in range(2, 400):
        sheet.write(row, 0, "广州天河明珠贸易有限公司 %d" % row)
        sheet.write(row, 1, "1380013%04d" % row)
        sheet.write(row, 2, "020-8888%04d" % row)
        sheet.write(row, 3, ["有意向", "已成交", "再联系"][row % 3])
        sheet.write(row, 4, row * 1.5)
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def read_in_child(path):
    """True when reading the file kills the reading process with a signal."""
    pid = os.fork()
    if pid == 0:
        handle = ctypes.c_void_p()
        if FREEXL.freexl_open(path.encode(), ctypes.byref(handle)) == 0:
            FREEXL.freexl_select_active_worksheet(handle, 0)
            rows, cols = ctypes.c_uint(), ctypes.c_ushort()
            FREEXL.freexl_worksheet_dimensions(handle, ctypes.byref(rows), ctypes.byref(cols))
            FREEXL.freexl_close(handle)
        os._exit(0)
    _, status = os.waitpid(pid, 0)
    return os.WIFSIGNALED(status)


def main():
    out = sys.argv[1]
    original = workbook()
    scratch = out + ".try"
    for seed in range(100000):
        rng = random.Random(seed)
        data = bytearray(original)
        for _ in range(4):
            data[rng.randrange(len(data))] = rng.randrange(256)
        with open(scratch, "wb") as f:
            f.write(data)
        if read_in_child(scratch):
            os.replace(scratch, out)
            print("seed", seed, "crashes the reader;", len(data), "bytes")
            return
    os.remove(scratch)
    sys.exit("no crashing mutation found")


if __name__ == "__main__":
    main()
