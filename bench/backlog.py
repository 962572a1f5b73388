#!/usr/bin/env python3
"""How a backlog drains, and what the program costs while idle.

Runs a copy of the velotyp executable without a display (Qt's offscreen
platform), INI beside it, printing to the built-in "PDF" printer with Timer=1
(or TIMER), and measures from /proc:

  drain N [K]   N one-page files dropped at once into the watched folder (K
                kept copies already lying in its hidden folder), once the
                program has started and settled (3 s): the time until every
                file is printed, CPU per file (user + system from the drop to
                the last PDF, / N), peak RSS (VmHWM), and the time of the
                first PDF. With WINDOW=s set, stops after s seconds of
                printing and reports the rate over that window instead (for a
                backlog too large to run to the end).
  idle K        CPU per second while idle with K kept copies in the hidden
                folder (IDLE seconds, default 20, after SETTLE seconds, default
                5; at Timer=5 the first tick, which lists the kept copies
                once, comes about 5 s after the start).
  queue N       peak RSS with N files queued while printing is held back
                (the PDF folder cannot be written, so nothing leaves the
                queue), after QUEUE_WAIT seconds (default 30).

The files are dated 10 s back so that the 2 s settling rule does not hold
them. CPU=n pins the program to CPU n (as the figures in the issue were
taken). Each run prints one line of results.

Usage: bench/backlog.py build/app/velotyp drain 1000 [0]
       bench/backlog.py build/app/velotyp idle 10000
       bench/backlog.py build/app/velotyp queue 100000
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE = "".join(f"{i:3d} riadok tlacoveho suboru, strana jedna, polozka {i}\r\n"
               for i in range(1, 41)) + "\f"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def count_entries(folder):
    with os.scandir(folder) as it:
        return sum(1 for _ in it)


def make_files(folder, n, prefix="F"):
    past = time.time() - 10
    for i in range(n):
        path = os.path.join(folder, f"{prefix}{i:06d}.prn")
        with open(path, "w") as f:
            f.write(PAGE)
        os.utime(path, (past, past))


def drop_files(staging, folder):
    """Moves every file of staging into folder: a rename keeps its date."""
    for name in os.listdir(staging):
        os.rename(os.path.join(staging, name), os.path.join(folder, name))


def make_kept(inbox, k):
    hidden = os.path.join(inbox, ".velotyp")
    os.makedirs(hidden, mode=0o700, exist_ok=True)
    stamp = time.strftime("%Y%m%d-%H%M%S")
    for i in range(k):
        with open(os.path.join(hidden, f"{stamp}-{i}-K{i:06d}.prn"), "w") as f:
            f.write(PAGE)


class Program:
    def __init__(self, executable, timer, pdf_writable=True):
        self.root = tempfile.mkdtemp(prefix="velotyp-backlog-")
        self.inbox = os.path.join(self.root, "inbox")
        self.pdf = os.path.join(self.root, "pdf")
        os.mkdir(self.inbox)
        os.mkdir(self.pdf)
        if not pdf_writable:
            os.chmod(self.pdf, 0o500)
        self.copy = os.path.join(self.root, "velotyp")
        shutil.copy(executable, self.copy)
        with open(self.copy + ".ini", "w") as ini:
            ini.write(f"[Path]\nPath1={self.inbox}/*.prn\n[System]\nPrinter=PDF\n"
                      f"PdfFolder={self.pdf}\nTimer={timer}\nMinimize=0\n")
        self.process = None

    def start(self):
        run = os.path.join(self.root, "run")
        os.mkdir(run, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PRINTER", "LPDEST")}
        env.update(XDG_RUNTIME_DIR=run, HOME=self.root, QT_QPA_PLATFORM="offscreen")
        command = [self.copy]
        if os.environ.get("CPU"):
            command = ["taskset", "-c", os.environ["CPU"]] + command
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, cwd=self.root, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # taskset execs the program: the pid stays the same.
        self.pid = self.process.pid

    def alive(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"velotyp ended with {self.process.returncode}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.chmod(self.pdf, 0o700)
        shutil.rmtree(self.root, ignore_errors=True)


def drain(executable, n, kept, timer):
    program = Program(executable, timer)
    try:
        staging = os.path.join(program.root, "staging")
        os.mkdir(staging)
        make_files(staging, n)
        make_kept(program.inbox, kept)
        window = float(os.environ.get("WINDOW", "0"))
        program.start()
        time.sleep(3)
        program.alive()
        cpu_before = cpu_seconds(program.pid)
        program.started = time.monotonic()
        drop_files(staging, program.inbox)
        first = None
        window_start = None
        while True:
            program.alive()
            printed = count_entries(program.pdf)
            now = time.monotonic()
            if printed and first is None:
                first = now - program.started
                window_start = (now, printed, cpu_seconds(program.pid))
            if printed >= n:
                break
            if window and window_start and now - window_start[0] >= window:
                done = printed - window_start[1]
                cpu = cpu_seconds(program.pid) - window_start[2]
                print(f"drain {n} kept {kept} timer {timer}: first PDF after {first:.1f} s, "
                      f"{done} files in the next {now - window_start[0]:.1f} s "
                      f"({done / (now - window_start[0]):.1f}/s, {1000 * cpu / max(done, 1):.2f} "
                      f"ms CPU per file), peak RSS {status_kb(program.pid, 'VmHWM') / 1024:.1f} MB")
                return 0
            time.sleep(0.2 if n > 100 else 0.02)
        total = time.monotonic() - program.started
        cpu = cpu_seconds(program.pid) - cpu_before
        print(f"drain {n} kept {kept} timer {timer}: all printed after {total:.1f} s "
              f"(first after {first:.1f} s), {1000 * cpu / n:.2f} ms CPU per file, "
              f"peak RSS {status_kb(program.pid, 'VmHWM') / 1024:.1f} MB")
        return 0
    finally:
        program.stop()


def idle(executable, kept, timer):
    program = Program(executable, timer)
    try:
        make_kept(program.inbox, kept)
        program.start()
        time.sleep(float(os.environ.get("SETTLE", "5")))
        program.alive()
        seconds = float(os.environ.get("IDLE", "20"))
        before = cpu_seconds(program.pid)
        time.sleep(seconds)
        program.alive()
        used = cpu_seconds(program.pid) - before
        print(f"idle kept {kept} timer {timer}: {1000 * used / seconds:.2f} ms CPU per second, "
              f"RSS {status_kb(program.pid, 'VmRSS') / 1024:.1f} MB")
        return 0
    finally:
        program.stop()


def queue(executable, n, timer):
    program = Program(executable, timer, pdf_writable=False)
    try:
        make_files(program.inbox, n)
        program.start()
        wait = float(os.environ.get("QUEUE_WAIT", "30"))
        peak = 0
        while time.monotonic() - program.started < wait:
            program.alive()
            peak = max(peak, status_kb(program.pid, "VmHWM"))
            time.sleep(0.5)
        print(f"queue {n} timer {timer}: peak RSS {peak / 1024:.1f} MB, "
              f"CPU {cpu_seconds(program.pid):.1f} s in {wait:.0f} s")
        return 0
    finally:
        program.stop()


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    executable, mode, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    timer = int(os.environ.get("TIMER", "1"))
    if mode == "drain":
        return drain(executable, count, int(sys.argv[4]) if len(sys.argv) > 4 else 0, timer)
    if mode == "idle":
        return idle(executable, count, timer)
    if mode == "queue":
        return queue(executable, count, timer)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
