#!/usr/bin/env python3
# Writes the 100,000 x 10 workbook of the file figures as tab-separated text
# (even columns numbers, odd columns short Cyrillic texts), the same content
# as bench_io builds in memory:
#   python3 bench/io/make_big_workbook.py big.txt
#   velmora-batch convert big.txt big.ss7
#   /usr/bin/time -v velmora-batch convert big.ss7 copy.ss7
import sys

WORDS = ["Текст", "Итого", "Сумма", "Остаток", "Приход"]

with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    for r in range(100000):
        cells = []
        for c in range(10):
            if c % 2 == 0:
                v = r * 1.5 + c
                cells.append((str(int(v)) if v == int(v) else repr(v)).replace(".", ","))
            else:
                cells.append("%s %d" % (WORDS[(r + c) % 5], (r * 7 + c) % 10000))
        f.write("\t".join(cells) + "\r\n")
