#!/usr/bin/env python3
"""CPU and memory of the running program while it has nothing to print.

Starts a copy of the velotyp executable (INI beside it, polling an empty
folder every second) on a desktop (Xvfb with icewm as tray host) and without a
display (Qt's offscreen platform), lets it settle, then reads from /proc over
the measuring time: CPU time used (user + system), VmRSS, VmHWM (peak RSS) and
Pss. Targets: no CPU between ticks beyond the ticks themselves, memory under
60 MB.

Usage: bench/idle_window.py build/app/velotyp [seconds]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def start_display(env):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb ended at start")
        number += chunk
    os.close(read_end)
    env["DISPLAY"] = ":" + number.decode().strip()
    tray = subprocess.Popen(["icewm"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return [tray, xvfb]


def measure(exe, seconds, desktop):
    root = tempfile.mkdtemp(prefix="vt-idle-")
    helpers = []
    program = None
    try:
        run = os.path.join(root, "run")
        os.makedirs(run, mode=0o700)
        inbox = os.path.join(root, "in")
        os.makedirs(inbox)
        copy = os.path.join(root, "velotyp")
        shutil.copy2(exe, copy)
        with open(copy + ".ini", "w") as ini:
            ini.write(f"[Path]\nPath1={inbox}/*.prn\n[System]\nPrinter=PDF\nTimer=1\n"
                      "Minimize=0\nTrayIcon=1\n")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(XDG_RUNTIME_DIR=run, HOME=root)
        if desktop:
            helpers = start_display(env)
        program = subprocess.Popen([copy], cwd=root, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(3.0)
        if program.poll() is not None:
            raise RuntimeError(f"velotyp ended with {program.returncode}")
        before = cpu_seconds(program.pid)
        time.sleep(seconds)
        used = cpu_seconds(program.pid) - before
        return {
            "cpu_ms": used * 1000,
            "cpu_percent": used / seconds * 100,
            "rss_mb": status_kb(program.pid, "VmRSS") / 1024,
            "peak_rss_mb": status_kb(program.pid, "VmHWM") / 1024,
            "pss_mb": pss_kb(program.pid) / 1024,
        }
    finally:
        for process in [program] + helpers:
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    modes = [("offscreen", False)]
    if shutil.which("Xvfb") and shutil.which("icewm"):
        modes.insert(0, ("desktop (Xvfb + icewm)", True))
    print(f"idle over {seconds:.0f} s, polling an empty folder every second")
    print(f"{'platform':<24} {'CPU ms':>8} {'CPU %':>7} {'RSS MB':>8} {'peak MB':>8} {'PSS MB':>8}")
    for name, desktop in modes:
        r = measure(exe, seconds, desktop)
        print(f"{name:<24} {r['cpu_ms']:>8.0f} {r['cpu_percent']:>7.2f} {r['rss_mb']:>8.1f} "
              f"{r['peak_rss_mb']:>8.1f} {r['pss_mb']:>8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
