#!/usr/bin/env python3
"""Latency of short print jobs, from process start to finished output.

    latency.py ROUNDS INPUT OUTDIR PROGRAM_DIR NAME...

Runs each named program (a shell script PROGRAM_DIR/NAME taking the input and
the output file, as bench/print_files.sh writes them) once per round, the
order rotated by one each round, and prints per program: the best and median
wall milliseconds to a tenth, the best and median CPU milliseconds (user +
system, from the kernel's accounting of the child) and the median minor page
faults. /usr/bin/time counts in hundredths of a second, too coarse for jobs
of a few dozen milliseconds. Every program pays the same for the shell that
starts it.

Every run is bound to one CPU (LATENCY_CPU, else the last this process may
use): on a virtual machine one virtual CPU can be much slower than another
for minutes at a time, and a program that happened to land on it more often
would look slower for nothing of its own.
"""

import os
import statistics
import subprocess
import sys
import time


def run_once(script, source, output):
    start = time.perf_counter()
    child = subprocess.Popen(["sh", script, source, output],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"latency.py: {os.path.basename(script)} failed ({child.returncode})")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_minflt


def main():
    rounds, source, outdir, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    names = sys.argv[5:]
    cpu = int(os.environ.get("LATENCY_CPU", max(os.sched_getaffinity(0))))
    # The children inherit the binding.
    os.sched_setaffinity(0, {cpu})
    samples = {name: [] for name in names}
    for r in range(rounds):
        for k in range(len(names)):
            name = names[(r + k) % len(names)]
            output = os.path.join(outdir, f"latency-{name}.out")
            samples[name].append(run_once(os.path.join(programs, name), source, output))
    for name in names:
        walls = sorted(s[0] for s in samples[name])
        cpus = sorted(s[1] for s in samples[name])
        faults = statistics.median(s[2] for s in samples[name])
        print(f"{name} {walls[0]:.1f} {statistics.median(walls):.1f} "
              f"{cpus[0]:.1f} {statistics.median(cpus):.1f} {faults:.0f}")


if __name__ == "__main__":
    main()
