#!/usr/bin/env python3
"""Writes the workbook fixtures of the workbook reader's tests into a folder
and prints what openpyxl reads from each: the sheet names in workbook order
and every sheet's rows, one line each, fields separated by TAB:
  book FILE / names NAME... / sheet NAME / row CELL...
where a cell is "-" (empty), "s:TEXT" (backslash, TAB, CR and LF written
as \\, \t, \r and \n) or "d:NUMBER".

  make_fixtures.py FOLDER

Fixtures:
  xw.xlsx       xlsxwriter: shared strings, three sheets named out of
                alphabetical order, numbers, booleans, a formula with its
                cached result, an empty cell inside a row, a rich string
  opx.xlsx      openpyxl: inline strings and no "spans", two sheets
  rich.xlsx     opx.xlsx edited with zipfile: an inline string of several
                rich-text runs, and a phonetic run left out
  order.xlsx    opx.xlsx edited with zipfile: the sheet parts renamed so
                that the first sheet lives in sheet2.xml and the second in
                sheet1.xml, the relationships following them
  hostile-*.xlsx  archives the reader must refuse: an entry "../x", an
                absolute entry, a part inflating to 1 GiB, a cell past XFD;
                and spans.xlsx, a row claiming 10^6 columns in "spans"
"""
import re
import sys
import zipfile

import openpyxl
import xlsxwriter

out = sys.argv[1].rstrip("/") + "/"

# ---- xlsxwriter, shared strings
wb = xlsxwriter.Workbook(out + "xw.xlsx")
for name in ["Zeta", "Alpha", "Middle"]:
    ws = wb.add_worksheet(name)
    ws.write_row(0, 0, ["name", "count", "price", "open", "sum"])
    ws.write_row(1, 0, [name + " one", 3, 2.5, True])
    ws.write_formula(1, 4, "=B2*C2", None, 7.5)
    ws.write_row(2, 0, ["two, \"quoted\"", 4, 0.125, False])
    ws.write(3, 0, " gap\nline ")
    ws.write(3, 2, 1e-5)
bold = wb.add_format({"bold": True})
wb.worksheets()[0].write_rich_string(4, 0, "rich ", bold, "bold", " end")
wb.close()

# ---- openpyxl, inline strings, no spans
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "First"
ws.append(["id", "text", "value"])
ws.append([1, "alpha", 1.5])
ws.append([2, "beta", None])
ws.append([3, "x" * 300, 1.2345])
ws2 = wb.create_sheet("Second")
ws2.append(["code", "label"])
ws2.append(["A1", "one"])
ws2.append(["B2", "two"])
wb.save(out + "opx.xlsx")


def rewrite(src, dst, change):
    """Copies an archive, passing each entry's bytes through change(name, bytes)."""
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            name, data = change(item.filename, zin.read(item.filename))
            zout.writestr(name, data)


def rich(name, data):
    if name == "xl/worksheets/sheet1.xml":
        data = data.replace(
            b"<is><t>alpha</t></is>",
            b"<is><r><t>al</t></r><r><rPr><b/></rPr><t>ph</t></r><r><t>a</t></r>"
            b"<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></is>")
    return name, data


rewrite(out + "opx.xlsx", out + "rich.xlsx", rich)


def order(name, data):
    swap = {"xl/worksheets/sheet1.xml": "xl/worksheets/sheet2.xml",
            "xl/worksheets/sheet2.xml": "xl/worksheets/sheet1.xml"}
    if name == "xl/_rels/workbook.xml.rels":
        data = data.replace(b"worksheets/sheet1.xml", b"worksheets/sheetX.xml")
        data = data.replace(b"worksheets/sheet2.xml", b"worksheets/sheet1.xml")
        data = data.replace(b"worksheets/sheetX.xml", b"worksheets/sheet2.xml")
    if name == "[Content_Types].xml":
        return name, data
    return swap.get(name, name), data


rewrite(out + "opx.xlsx", out + "order.xlsx", order)

report = {}
for f in ["xw.xlsx", "opx.xlsx", "rich.xlsx", "order.xlsx"]:
    book = openpyxl.load_workbook(out + f, data_only=True)
    sheets = {}
    for ws in book.worksheets:
        rows = []
        for row in ws.iter_rows(values_only=True):
            cells = []
            for v in row:
                if isinstance(v, bool):
                    v = "yes" if v else "no"
                cells.append(v)
            rows.append(cells)
        sheets[ws.title] = rows
    report[f] = {"names": book.sheetnames, "sheets": sheets}


# ---- hostile archives
def hostile(name, extra_name, extra_data):
    def change(n, data):
        return n, data
    rewrite(out + "opx.xlsx", out + name, change)
    with zipfile.ZipFile(out + name, "a", zipfile.ZIP_DEFLATED) as z:
        z.writestr(extra_name, extra_data)


hostile("hostile-dotdot.xlsx", "../x", b"escaped")
hostile("hostile-absolute.xlsx", "/tmp/abs.xml", b"absolute")
hostile("hostile-backslash.xlsx", "xl\\..\\..\\x", b"backslash")


def broken(name, data):
    # the first sheet cut inside the row after its second data row
    if name == "xl/worksheets/sheet1.xml":
        at = data.index(b"</row>")
        for _ in range(2):
            at = data.index(b"</row>", at + 1)
        data = data[:at + len(b"</row>")] + b"<row r=\"9\"><c r=\"A9\" t=\"inlineStr\"><is><t>cut"
    return name, data


with zipfile.ZipFile(out + "opx.xlsx") as zin, \
        zipfile.ZipFile(out + "hostile-bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        if item.filename == "xl/worksheets/sheet1.xml":
            info = zipfile.ZipInfo(item.filename)
            info.compress_type = zipfile.ZIP_DEFLATED
            with zout.open(info, "w", force_zip64=True) as w:
                head = b"<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>"
                w.write(head)
                chunk = b" " * (1 << 20)
                for _ in range(1024):
                    w.write(chunk)
        else:
            zout.writestr(item.filename, zin.read(item.filename))


def wide(name, data):
    if name == "xl/worksheets/sheet1.xml":
        data = data.replace(b"<c r=\"C2\"", b"<c r=\"XFE2\"", 1)
    return name, data


rewrite(out + "opx.xlsx", out + "hostile-wide.xlsx", wide)
rewrite(out + "opx.xlsx", out + "broken.xlsx", broken)


def spans(name, data):
    if name == "xl/worksheets/sheet1.xml":
        data = re.sub(rb"<row r=\"(\d+)\"", rb'<row r="\1" spans="1:1000000"', data)
    return name, data


rewrite(out + "opx.xlsx", out + "spans.xlsx", spans)

def cell(v):
    if v is None:
        return "-"
    if isinstance(v, str):
        return "s:" + (v.replace("\\", "\\\\").replace("\t", "\\t")
                       .replace("\r", "\\r").replace("\n", "\\n"))
    return "d:" + repr(float(v))


for f, book in report.items():
    print("book\t" + f)
    print("\t".join(["names"] + book["names"]))
    for name, rows in book["sheets"].items():
        print("sheet\t" + name)
        for row in rows:
            print("\t".join(["row"] + [cell(v) for v in row]))
