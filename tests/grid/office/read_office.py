"""Reads a workbook with Debian's office readers (xlrd for .xls, openpyxl for
.xlsx) and prints what they see, one line per fact, for the verification
tests:  S sheet name | C sheet row col kind value | F sheet row col formula |
M sheet row1 row2 col1 col2 | D sheet row col down|up (a diagonal border
line).  Numbers are printed as hexadecimal floats so
that every bit is compared."""
import sys


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    for si, sh in enumerate(book.sheets()):
        print("S\t%d\t%s" % (si, esc(sh.name)))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                t = cell.ctype
                border = book.xf_list[cell.xf_index].border
                if border.diag_line_style:
                    for flag, name in ((border.diag_down, "down"), (border.diag_up, "up")):
                        if flag:
                            print("D\t%d\t%d\t%d\t%s" % (si, r, c, name))
                if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if t == xlrd.XL_CELL_TEXT:
                    v = "T\t" + esc(cell.value)
                elif t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    v = "N\t" + float(cell.value).hex()
                elif t == xlrd.XL_CELL_BOOLEAN:
                    v = "B\t%d" % cell.value
                else:
                    v = "E\t" + xlrd.error_text_from_code[cell.value]
                print("C\t%d\t%d\t%d\t%s" % (si, r, c, v))
        for (rlo, rhi, clo, chi) in sh.merged_cells:
            print("M\t%d\t%d\t%d\t%d\t%d" % (si, rlo, rhi - 1, clo, chi - 1))


def read_xlsx(path):
    import datetime
    import openpyxl
    from openpyxl.utils.datetime import to_excel
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path)
    for si, ws in enumerate(values.worksheets):
        print("S\t%d\t%s" % (si, esc(ws.title)))
        wf = formulas.worksheets[si]
        for row in wf.iter_rows():   # formulas, also those saved without a result
            for cell in row:
                f = cell.value
                if isinstance(f, str) and f.startswith("=") and ws.cell(row=cell.row, column=cell.column).value is None:
                    print("F\t%d\t%d\t%d\t%s" % (si, cell.row - 1, cell.column - 1, esc(f[1:])))
        for row in ws.iter_rows():
            for cell in row:
                b = cell.border
                if b is not None and b.diagonal is not None and b.diagonal.style:
                    for flag, name in ((b.diagonalDown, "down"), (b.diagonalUp, "up")):
                        if flag:
                            print("D\t%d\t%d\t%d\t%s" % (si, cell.row - 1, cell.column - 1, name))
                v = cell.value
                if v is None:
                    continue
                r, c = cell.row - 1, cell.column - 1
                if cell.data_type == "e":
                    out = "E\t" + v
                elif isinstance(v, bool):
                    out = "B\t%d" % v
                elif isinstance(v, (int, float)):
                    out = "N\t" + float(v).hex()
                elif isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
                    out = "N\t" + float(to_excel(v)).hex()
                else:
                    out = "T\t" + esc(str(v))
                print("C\t%d\t%d\t%d\t%s" % (si, r, c, out))
                f = wf.cell(row=cell.row, column=cell.column).value
                if isinstance(f, str) and f.startswith("="):
                    print("F\t%d\t%d\t%d\t%s" % (si, r, c, esc(f[1:])))
        for m in ws.merged_cells.ranges:
            print("M\t%d\t%d\t%d\t%d\t%d" % (si, m.min_row - 1, m.max_row - 1, m.min_col - 1, m.max_col - 1))


if __name__ == "__main__":
    (read_xls if sys.argv[1] == "xls" else read_xlsx)(sys.argv[2])
