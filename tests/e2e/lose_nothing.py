#!/usr/bin/env python3
"""Does Velotyp lose or repeat what producers write? A measurement, not a test.

Runs the real program without a display, printing to the capture queue of a
private cupsd, against real producer processes, and reports:

  * for a producer that re-opens LPT1.PRN and appends a few numbered lines to
    it, again and again, in three timing profiles: the bytes written, the
    bytes printed, the lines never printed and the lines printed twice;
      gap      sleeps 1.5-2.6 s between appends, up to 0.3 s between open and write
      nogap    the same without the gap
      burst    sleeps 0.2-0.8 s between appends, up to 0.1 s between open and write
    With --other-user the producer runs as the user nobody (via setpriv), so
    the program can take no read lease on its file.
  * the time from close() of a 1-page file to its job arriving in the
    capture queue, for each poll interval given with --timers.

Usage: lose_nothing.py --velotyp build/app/velotyp [--rounds N] [--other-user]
                       [--profiles gap,nogap,burst] [--timers 1,5,30]
Exit status 0 when nothing was lost or printed twice, 1 otherwise, 77 when a
tool is missing.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROFILES = {
    "gap": ((1.5, 2.6), (0.0, 0.3)),
    "nogap": ((1.5, 2.6), (0.0, 0.0)),
    "burst": ((0.2, 0.8), (0.0, 0.1)),
}

PRODUCER = r"""
import os, random, sys, time
path, rounds, tag, p0, p1, g0, g1, seed = sys.argv[1:]
random.seed(int(seed))
n = 0
for r in range(int(rounds)):
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
    time.sleep(random.uniform(float(g0), float(g1)))
    lines = "".join(f"{tag} line {n + i:05d} of the producer\n" for i in range(random.randint(1, 3)))
    n += lines.count("\n")
    os.write(fd, lines.encode())
    os.close(fd)
    time.sleep(random.uniform(float(p0), float(p1)))
print(n)
"""


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


class Rig:
    def __init__(self, args):
        self.args = args
        # The backend runs as lp under a root cupsd: every folder above the
        # jobs must be searchable, which a private TMPDIR often is not.
        self.root = tempfile.mkdtemp(prefix="vt-lose-", dir="/tmp")
        os.chmod(self.root, 0o755)
        self.cups = os.path.join(self.root, "cups")
        self.jobs = os.path.join(self.cups, "jobs")
        self.inbox = os.path.join(self.root, "in")
        self.run = os.path.join(self.root, "run")
        os.makedirs(self.inbox)
        os.chmod(self.inbox, 0o1777)
        os.makedirs(self.run, mode=0o700)
        self.exe = os.path.join(self.root, "velotyp")
        shutil.copy2(args.velotyp, self.exe)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("PRINTER", "LPDEST", "DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.run, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
        out = subprocess.run(["sh", os.path.join(HERE, "cupsd.sh"), "start", self.cups],
                             env=self.env, capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise SystemExit(f"the private cupsd did not start: {out.stderr}")
        self.env["CUPS_SERVER"] = out.stdout.strip().splitlines()[-1]
        self.program = None

    def start(self, timer):
        with open(self.exe + ".ini", "w") as ini:
            ini.write(f"[Path]\nPath1={self.inbox}/*.prn\n[System]\nPrinter=capture\n"
                      f"Timer={timer}\nMinimize=1\nTrayIcon=0\n")
        self.program = subprocess.Popen([self.exe], env=self.env, cwd=self.root,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def stop(self):
        if self.program:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
            self.program = None

    def close(self):
        self.stop()
        subprocess.run(["sh", os.path.join(HERE, "cupsd.sh"), "stop", self.cups], env=self.env,
                       timeout=60)
        shutil.rmtree(self.root, ignore_errors=True)

    def job_files(self):
        return sorted(f for f in os.listdir(self.jobs) if f.endswith(".pdf"))

    def printed_text(self, jobs):
        text = []
        for job in jobs:
            out = subprocess.run(["pdftotext", "-layout", os.path.join(self.jobs, job), "-"],
                                 capture_output=True, text=True)
            text.append(out.stdout)
        return "".join(text)

    def queue_empty(self):
        return not [f for f in os.listdir(self.inbox) if f.lower().endswith(".prn")]


def producer_command(args, path, rounds, tag, profile, seed):
    (p0, p1), (g0, g1) = PROFILES[profile]
    command = [sys.executable, "-c", PRODUCER, path, str(rounds), tag,
               str(p0), str(p1), str(g0), str(g1), str(seed)]
    if args.other_user:
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
    return command


def measure_profile(rig, args, profile):
    tag = f"P{profile}"
    path = os.path.join(rig.inbox, "LPT1.PRN")
    before = set(rig.job_files())
    out = subprocess.run(producer_command(args, path, args.rounds, tag, profile, 12),
                         capture_output=True, text=True, env=rig.env)
    if out.returncode != 0:
        raise SystemExit(f"the producer failed: {out.stderr}")
    written = int(out.stdout.strip())
    # Settling, the watch on claimed files and the poll interval: wait until
    # the queue has been empty and no job has come for a while.
    quiet_since = time.monotonic()
    seen = len(rig.job_files())
    while time.monotonic() - quiet_since < 8 + args.quiet:
        time.sleep(0.5)
        now = len(rig.job_files())
        if now != seen or not rig.queue_empty():
            seen = now
            quiet_since = time.monotonic()
    jobs = [j for j in rig.job_files() if j not in before]
    text = rig.printed_text(jobs)
    counts = {}
    for number in re.findall(rf"{tag} line (\d+) of the producer", text):
        counts[number] = counts.get(number, 0) + 1
    line_bytes = len(f"{tag} line 00000 of the producer\n")
    lost = sum(1 for n in range(written) if f"{n:05d}" not in counts)
    twice = sum(c - 1 for c in counts.values() if c > 1)
    printed = sum(1 for n in range(written) if f"{n:05d}" in counts)
    return {"profile": profile, "jobs": len(jobs), "lines": written,
            "bytes_written": written * line_bytes, "bytes_printed": printed * line_bytes,
            "lost_lines": lost, "printed_twice": twice}


def measure_latency(rig, timer, runs):
    times = []
    for i in range(runs):
        before = set(rig.job_files())
        path = os.path.join(rig.inbox, f"page{timer}-{i}.prn")
        with open(path, "w") as f:
            f.write("".join(f"latency line {n}\n" for n in range(60)))
        closed = time.monotonic()
        while not set(rig.job_files()) - before:
            if time.monotonic() - closed > timer + 30:
                break
            time.sleep(0.02)
        times.append(time.monotonic() - closed)
        time.sleep(random.uniform(0.2, 1.2))
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velotyp", required=True)
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--profiles", default="gap,nogap,burst")
    parser.add_argument("--timers", default="1,5,30")
    parser.add_argument("--latency-runs", type=int, default=5)
    parser.add_argument("--timer", type=int, default=5, help="poll interval for the producers")
    parser.add_argument("--quiet", type=float, default=6, help="extra seconds of quiet at the end")
    parser.add_argument("--other-user", action="store_true")
    args = parser.parse_args()
    for tool in ["cupsd", "lpstat", "pdftotext"] + (["setpriv"] if args.other_user else []):
        if not shutil.which(tool):
            print(f"missing tool: {tool}")
            return 77
    if args.other_user and os.geteuid() != 0:
        print("--other-user needs root")
        return 77

    rig = Rig(args)
    failed = False
    try:
        if args.profiles:
            rig.start(args.timer)
            for profile in args.profiles.split(","):
                log(f"producer profile {profile}, {args.rounds} rounds"
                    + (" as nobody" if args.other_user else ""))
                result = measure_profile(rig, args, profile)
                print(" ".join(f"{k}={v}" for k, v in result.items()), flush=True)
                failed |= result["lost_lines"] != 0 or result["printed_twice"] != 0
            rig.stop()
        for timer in [int(t) for t in args.timers.split(",") if t]:
            rig.start(timer)
            times = measure_latency(rig, timer, args.latency_runs)
            rig.stop()
            print(f"latency Timer={timer}: close to job "
                  + " ".join(f"{t:.2f}" for t in times)
                  + f" s (max {max(times):.2f} s)", flush=True)
    finally:
        rig.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
