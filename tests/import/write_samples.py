#!/usr/bin/python3
"""Writes the files the import tests read, with independent writers:
xlsxwriter and openpyxl for .xlsx, xlwt for .xls, Python's codecs for CSV.
Usage: write_samples.py <folder>"""
import datetime
import io
import os
import struct
import sys
import zipfile

import openpyxl
import xlsxwriter
import xlwt

out = sys.argv[1]


def path(name):
    return os.path.join(out, name)


LONG = "长" * 100000

# --- .xlsx by xlsxwriter: shared strings, numbers, dates, formulas, errors ---
wb = xlsxwriter.Workbook(path("xlsxwriter.xlsx"))
ws = wb.add_worksheet("客户")
wb.add_worksheet("第二张")  # only the first sheet is read
datetime_fmt = wb.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
cjk_date_fmt = wb.add_format({"num_format": 'yyyy"年"m"月"d"日"'})
time_fmt = wb.add_format({"num_format": "hh:mm"})
builtin_date = wb.add_format({"num_format": 14})
ws.write_row(0, 0, ["公司名称", "姓名", "手机", "编辑时间", "说明"])
ws.write_string(1, 0, "广州天河明珠贸易有限公司")
ws.write_string(1, 1, "张三")
ws.write_number(1, 2, 13800001234)
ws.write_datetime(1, 3, datetime.datetime(2024, 3, 5, 14, 20, 0), datetime_fmt)
ws.write_string(1, 4, "第一行\n第二行")
ws.write_string(2, 0, 'Acme, "Q" Inc.')
ws.write_number(2, 1, 1.5)
ws.write_formula(2, 2, "=1+1", None, 2)
ws.write_datetime(2, 3, datetime.datetime(2024, 3, 5), cjk_date_fmt)
ws.write_formula(2, 4, '="公式"&"文字"', None, "公式文字")
ws.write_string(3, 0, "控制\x01字符\x00去掉NUL")
ws.write_formula(3, 1, "=1/0", None, "#DIV/0!")
ws.write_boolean(3, 2, True)
ws.write_datetime(3, 3, datetime.time(8, 30), time_fmt)
ws.write_number(3, 4, 0.1 + 0.2)
# row 5 left empty
ws.write_number(5, 0, 12345678901234567890)
ws.write_number(5, 1, -0.000001)
ws.write_datetime(5, 2, datetime.date(1999, 12, 31), builtin_date)
ws.write_string(5, 4, "x" * 32767)
wb.close()

# --- .xlsx by openpyxl: its own layout, a text of 100,000 characters ---
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "客户"
ws.append(["客户名称", "联系人", "联系方式", "编辑时间", "备注"])
ws.append(["上海浦东科技有限公司", "李四", 13900001111, datetime.datetime(2023, 12, 1, 9, 5, 7), LONG])
ws.append(["数字", 42, 3.25, datetime.date(2020, 2, 29), "tab\there"])
ws.append([None, None, None, None, None])
ws.append(["最后", None, "021-12345678", None, "尾"])
wb.save(path("openpyxl.xlsx"))

# --- .xls by xlwt (BIFF8) ---
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("客户")
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
datetime_style = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
for c, text in enumerate(["客户名称", "联系人", "电话", "编辑时间", "备注"]):
    ws.write(0, c, text)
ws.write(1, 0, "深圳南山电子厂")
ws.write(1, 1, "王五")
ws.write(1, 2, 13800001234)
ws.write(1, 3, datetime.datetime(2024, 3, 5, 14, 20, 0), datetime_style)
ws.write(1, 4, "第一行\n第二行")
ws.write(2, 0, "小数")
ws.write(2, 1, 1.5)
ws.write(2, 2, "0755-1234567")
ws.write(2, 3, datetime.date(2024, 3, 5), date_style)
ws.write(2, 4, "")
wb.save(path("xlwt.xls"))

# --- CSV in several encodings, quotes and line breaks ---
rows = [
    ["客户名称", "联系人", "联系方式", "备注"],
    ["广州天河明珠贸易有限公司", "张三", "13800001234", "第一行\r\n第二行, 含逗号和\"引号\""],
    ["", "", "", ""],
    ["Acme", "O'Neil", "0123", "长文字"],
]


def csv_text(rows, sep):
    lines = []
    for row in rows:
        fields = []
        for f in row:
            if any(ch in f for ch in (sep, '"', "\r", "\n")):
                f = '"' + f.replace('"', '""') + '"'
            fields.append(f)
        lines.append(sep.join(fields))
    return "\r\n".join(lines) + "\r\n"


with open(path("utf8.csv"), "wb") as f:
    f.write(csv_text(rows, ",").encode("utf-8"))
with open(path("utf8bom.csv"), "wb") as f:
    f.write(csv_text(rows, ",").encode("utf-8-sig"))
with open(path("utf16.txt"), "wb") as f:
    f.write(csv_text(rows, "\t").encode("utf-16"))  # with its byte order mark
with open(path("gb18030.csv"), "wb") as f:
    f.write(csv_text(rows, ",").encode("gb18030"))
with open(path("semicolon.csv"), "wb") as f:
    f.write(csv_text(rows, ";").encode("utf-8"))
with open(path("long.csv"), "wb") as f:
    f.write(csv_text([["客户名称", "备注"], ["长", LONG + "\x07"]], ",").encode("utf-8"))

# --- more than twelve columns ---
wb = xlsxwriter.Workbook(path("wide.xlsx"))
ws = wb.add_worksheet()
header = ["序号", "客户名称", "联系人", "联系方式", "职位", "客户渠道", "类型", "企业类别",
          "行业类别", "编辑时间", "级别", "备注", "邮箱", "地址", "网址", "传真"]
ws.write_row(0, 0, header)
ws.write_row(1, 0, ["99"] + ["值%d" % i for i in range(1, len(header))])
wb.close()

# --- bad input ---
with open(path("text.xlsx"), "wb") as f:
    f.write("这不是工作簿".encode("utf-8"))
with open(path("text.xls"), "wb") as f:
    f.write(b"plain text, not a workbook\n")
with open(path("empty.csv"), "wb") as f:
    pass
with open(path("header_only.csv"), "wb") as f:
    f.write("客户名称,联系人,联系方式\r\n".encode("utf-8"))
wb = openpyxl.Workbook()
wb.active.append(["客户名称", "联系人"])
wb.save(path("header_only.xlsx"))
with open(path("invalid_utf8.csv"), "wb") as f:
    f.write(("客户名称,联系人\r\n" * 20).encode("utf-8") + b"\xff\xfe\r\n" + "张三,李四\r\n".encode("utf-8"))
with open(path("invalid_gb18030.csv"), "wb") as f:
    f.write("客户名称,联系人\r\n中文,文字\r\n".encode("gb18030") + b"\x81\x20\r\n")
with open(path("unclosed_quote.csv"), "wb") as f:
    f.write('客户名称,备注\r\n甲,"没有结束\r\n乙,丙\r\n'.encode("utf-8"))
good = open(path("xlsxwriter.xlsx"), "rb").read()
with open(path("truncated.xlsx"), "wb") as f:
    f.write(good[: len(good) // 2])
with open(path("zip_as.csv"), "wb") as f:
    f.write(good)
with zipfile.ZipFile(path("no_parts.xlsx"), "w") as z:
    z.writestr("[Content_Types].xml", "<Types/>")
with zipfile.ZipFile(path("no_sheet.xlsx"), "w") as z:
    z.writestr("[Content_Types].xml", "<Types/>")
    z.writestr("xl/workbook.xml",
               '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
               '<sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>')
with zipfile.ZipFile(path("bomb.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="a" sheetId="1"/></sheets></workbook>')
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as s:
        s.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>')
        block = b" " * (1 << 20)
        for _ in range(160):
            s.write(block)
        s.write(b"</sheetData></worksheet>")

# An .xls whose workbook stream begins with a FILEPASS record: saved with a
# password to open it.
data = xlwt.Workbook()
data.add_sheet("a").write(0, 0, "secret")
stream = data.get_biff_data()
bof_length = 4 + struct.unpack_from("<H", stream, 2)[0]
filepass = struct.pack("<HHH", 0x002F, 2, 0)  # XOR obfuscation, no key data
stream = stream[:bof_length] + filepass + stream[bof_length:]
doc = xlwt.CompoundDoc.XlsDoc()
buf = io.BytesIO()
doc.save(buf, stream)
with open(path("password.xls"), "wb") as f:
    f.write(buf.getvalue())
# A workbook encrypted as Office does it: a Compound File holding an
# "EncryptedPackage" stream (here the stream's name is all that matters).
blob = bytearray(buf.getvalue())
name = "Workbook".encode("utf-16-le")
at = blob.find(name)
entry = at - (at % 128)
new_name = "EncryptedPackage".encode("utf-16-le") + b"\0\0"
blob[entry:entry + 64] = new_name + b"\0" * (64 - len(new_name))
blob[entry + 64:entry + 66] = struct.pack("<H", len(new_name))
with open(path("password.xlsx"), "wb") as f:
    f.write(bytes(blob))

# --- a list as owners keep it: a title row and a blank row above the
# headings, "手机/电话" and 座机, 地址 and 微信, status words and levels of
# their own, a blank row among the customers, a column the program does not know ---
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "客户"
ws["A1"] = "2025年客户资料"
ws.merge_cells("A1:L1")
ws.append([])  # openpyxl writes no row here: the reader must still count it
ws.cell(row=3, column=1)
headings = ["序号", "公司名称", "联系人", "手机/电话", "座机", "地址", "微信", "客户状态",
            "客户等级", "备注", "网址", "业务员"]
for c, text in enumerate(headings, start=1):
    ws.cell(row=3, column=c, value=text)
owners = [
    [1, "杭州明远贸易有限公司", "王芳", "13800000000", "0571-86012345", "杭州市西湖区文三路1号",
     "wangfang88", "意向客户", "A类", "老客户介绍", "www.mingyuan.example", "小刘"],
    [2, "宁波海川电子", "李强", None, "0574-87654321", None, None, "已签约", "VIP", None, None, None],
    [3, "绍兴顺达布业", "赵敏", 13912345678, None, "绍兴柯桥", None, "流失", "B类", "价格太高",
     None, None],
    [4, "温州小张五金", "张伟", "138 0000 1111", None, None, "zw_wz", "待回访", "A类", None, None,
     None],
    None,
    [5, "嘉兴禾丰农业", "陈静", "13700000000", None, None, None, "跟进中", "★★★", None, None, None],
]
row = 4
for values in owners:
    if values is not None:
        for c, value in enumerate(values, start=1):
            if value is not None:
                ws.cell(row=row, column=c, value=value)
    row += 1
wb.save(path("owners.xlsx"))

# --- the same customer list twice: one without 联系方式, one with ---
with open(path("two_a.csv"), "wb") as f:
    f.write("客户名称,联系人,联系方式,备注\r\nA公司,张三,,\r\nA公司,李四,13900000000\r\n".encode("utf-8"))
