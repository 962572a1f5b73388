#!/usr/bin/env python3
"""The first poll tick over a folder of many print files, from outside.

Starts a copy of the velotyp executable without a display (Qt's offscreen
platform, INI beside it, printer "PDF") over a folder of FILES small print
files (default 100,000), and measures the first tick: from the program's start
to the first file's PDF appearing (the tick queues every file before it prints
the head), the resident size before the tick (0.8 s after the start; the first tick
comes after 1 s)
and the peak over the tick. The in-process measure of the window's answer
time is bench_window's BM_FirstTickHundredThousandFiles.

Usage: bench/first_tick.py build/app/velotyp [FILES]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    root = tempfile.mkdtemp(prefix="vt-tick-")
    program = None
    try:
        run = os.path.join(root, "run")
        os.makedirs(run, mode=0o700)
        inbox = os.path.join(root, "in")
        pdf = os.path.join(root, "pdf")
        os.makedirs(inbox)
        os.makedirs(pdf)
        past = time.time() - 60
        for i in range(files):
            name = os.path.join(inbox, f"LIST{100000 + i}.PRN")
            with open(name, "w") as f:
                f.write("riadok\n")
            os.utime(name, (past, past))
        copy = os.path.join(root, "velotyp")
        shutil.copy2(exe, copy)
        with open(copy + ".ini", "w") as ini:
            ini.write(f"[Path]\nPath1={inbox}/*.prn\n[System]\nPrinter=PDF\nPdfFolder={pdf}\n"
                      "Timer=1\nMinimize=0\n")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "CUPS_SERVER", "PRINTER", "LPDEST")}
        env.update(XDG_RUNTIME_DIR=run, HOME=root, QT_QPA_PLATFORM="offscreen")
        start = time.monotonic()
        program = subprocess.Popen([copy], cwd=root, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        rss_before = 0
        peak = 0
        while time.monotonic() - start < 600:
            if program.poll() is not None:
                raise RuntimeError(f"velotyp ended with {program.returncode}")
            rss = status_kb(program.pid, "VmRSS")
            if not rss_before and time.monotonic() - start >= 0.8:
                rss_before = rss
            peak = max(peak, rss)
            if os.listdir(pdf):
                break
            time.sleep(0.02)
        tick = time.monotonic() - start
        peak = max(peak, status_kb(program.pid, "VmHWM"))
        print(f"{files} files: first PDF after {tick:.2f} s, RSS before the tick {rss_before / 1024:.1f} MB, "
              f"peak {peak / 1024:.1f} MB, now {status_kb(program.pid, 'VmRSS') / 1024:.1f} MB")
        return 0
    finally:
        if program and program.poll() is None:
            program.terminate()
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
