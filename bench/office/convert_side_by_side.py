#!/usr/bin/env python3
# Fresh-process conversions of velmora-batch side by side with Gnumeric's
# ssconvert, taking turns in one run: .xlsx -> .xls and .xls -> .xlsx of a
# large workbook, and a one-cell .xlsx for the baseline of the peak memory.
# Wall time by the clock, processor time (user + system) and peak resident
# memory by the kernel's accounting of each child (the peak through
# /usr/bin/time, so that no memory of this script counts). Medians.
#
#   python3 bench/io/make_big_workbook.py big100.txt && head -n 60000 big100.txt > big.txt
#   printf '1\r\n' > one.txt
#   for f in big.xlsx big.xls one.xlsx; do velmora-batch convert ${f%.*}.txt $f; done
#   python3 bench/office/convert_side_by_side.py DIR RUNS velmora-batch [another velmora-batch ...]
import os
import statistics
import subprocess
import sys
import time

folder, runs, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
cells = 600000   # 60,000 rows x 10 columns


def run(cmd):
    rss = os.path.join(folder, 'rss.out')
    start = time.perf_counter()
    child = subprocess.Popen(['/usr/bin/time', '-f', '%M', '-o', rss] + cmd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit('failed: ' + ' '.join(cmd))
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, int(open(rss).read().split()[-1])


def path(name):
    return os.path.join(folder, name)


results = {}
print('load average before:', ' '.join(open('/proc/loadavg').read().split()[:3]))
for _ in range(runs):
    for k, program in enumerate(programs):
        results.setdefault(('xlsx->xls', k), []).append(run([program, 'convert', path('big.xlsx'), path('out1.xls')]))
        results.setdefault(('xls->xlsx', k), []).append(run([program, 'convert', path('big.xls'), path('out2.xlsx')]))
        results.setdefault(('one cell', k), []).append(run([program, 'convert', path('one.xlsx'), path('out3.xls')]))
    results.setdefault(('xlsx->xls', 'ssconvert'), []).append(run(['ssconvert', path('big.xlsx'), path('ss1.xls')]))
    results.setdefault(('xls->xlsx', 'ssconvert'), []).append(run(['ssconvert', path('big.xls'), path('ss2.xlsx')]))
print('load average after:', ' '.join(open('/proc/loadavg').read().split()[:3]))


def median(key, i):
    return statistics.median(r[i] for r in results[key])


for key in results:
    print('%-28s wall %8.1f ms  processor %8.1f ms  peak %7d KB' % (key, median(key, 0), median(key, 1), median(key, 2)))
for conversion in ('xlsx->xls', 'xls->xlsx'):
    theirs = (conversion, 'ssconvert')
    for k, program in enumerate(programs):
        ours = (conversion, k)
        print('%s %s: %.2fx wall, %.2fx processor time, peak above one cell %.1f bytes per cell' %
              (conversion, program, median(theirs, 0) / median(ours, 0), median(theirs, 1) / median(ours, 1),
               (median(ours, 2) - median(('one cell', k), 2)) * 1024 / cells))
