#!/usr/bin/env python3
"""Two users, one shared folder: each file prints once.

Root and the user nobody each run the real program without a display on one
sticky, world-writable (1777) folder, printing to the capture queue of a
private cupsd; both users write files into it. Only the instance that serves
the folder prints: every file's job arrives once, and the other instance
says which process serves the folder instead of failing to delete files.
(In a sticky folder the serving user cannot move another user's files: those
print once and are reported as not deletable, naming the missing permission.)

Usage: two_users.py --velotyp build/app/velotyp [--files N] [--nobody-first]
Exit status 0 when every file printed once, 1 otherwise, 77 when not root or
a tool is missing.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534


def as_nobody(command):
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + command


class Instance:
    """A copy of the program in a folder of its own user, its INI beside it."""

    def __init__(self, root, name, uid, env, inbox):
        self.folder = os.path.join(root, name)
        os.makedirs(self.folder)
        self.exe = os.path.join(self.folder, "velotyp")
        self.run = os.path.join(self.folder, "run")
        os.makedirs(self.run, mode=0o700)
        # A temporary folder of its own: the caller's may be closed to the user.
        self.tmp = os.path.join(self.folder, "tmp")
        os.makedirs(self.tmp, mode=0o700)
        shutil.copy2(env["VELOTYP_EXE"], self.exe)
        with open(self.exe + ".ini", "w") as ini:
            ini.write(f"[Path]\nPath1={inbox}/*.prn\n[System]\nPrinter=capture\n"
                      "Timer=1\nMinimize=1\nTrayIcon=0\n")
        for path in (self.folder, self.run, self.tmp, self.exe, self.exe + ".ini"):
            os.chown(path, uid, uid)
        self.env = dict(env, XDG_RUNTIME_DIR=self.run, HOME=self.folder, TMPDIR=self.tmp)
        self.uid = uid
        self.stderr = os.path.join(root, name + ".err")
        self.process = None

    def start(self):
        command = [self.exe] if self.uid == 0 else as_nobody([self.exe])
        with open(self.stderr, "w") as err:
            self.process = subprocess.Popen(command, env=self.env, cwd=self.folder,
                                            stdout=subprocess.DEVNULL, stderr=err)

    def stop(self):
        if self.process:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None

    def errors(self):
        with open(self.stderr, errors="replace") as err:
            return err.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velotyp", required=True)
    parser.add_argument("--files", type=int, default=20)
    parser.add_argument("--nobody-first", action="store_true",
                        help="the user nobody's instance starts first and serves the folder")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("two_users.py needs root to run a second user")
        return 77
    for tool in ["cupsd", "pdftotext", "setpriv"]:
        if not shutil.which(tool):
            print(f"{tool} is missing")
            return 77

    root = tempfile.mkdtemp(prefix="vt-two-", dir="/tmp")
    os.chmod(root, 0o755)
    cups = os.path.join(root, "cups")
    jobs = os.path.join(cups, "jobs")
    inbox = os.path.join(root, "in")
    os.makedirs(inbox)
    os.chmod(inbox, 0o1777)
    env = {k: v for k, v in os.environ.items()
           if k not in ("PRINTER", "LPDEST", "DISPLAY", "WAYLAND_DISPLAY")}
    env.update(QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", VELOTYP_EXE=args.velotyp)
    out = subprocess.run(["sh", os.path.join(HERE, "cupsd.sh"), "start", cups], env=env,
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        print(f"the private cupsd did not start: {out.stderr}")
        shutil.rmtree(root, ignore_errors=True)
        return 1
    env["CUPS_SERVER"] = out.stdout.strip().splitlines()[-1]
    instances = [Instance(root, "root", 0, env, inbox), Instance(root, "nobody", NOBODY, env, inbox)]
    if args.nobody_first:
        instances.reverse()
    try:
        for instance in instances:
            instance.start()
            time.sleep(1.0)
        # Half the files from each user, each written whole under a dot name
        # first.
        writer = ("import os, sys; tmp = os.path.join(os.path.dirname(sys.argv[1]), "
                  "'.' + os.path.basename(sys.argv[1])); open(tmp, 'w').write(sys.argv[2]); "
                  "os.rename(tmp, sys.argv[1])")
        for n in range(args.files):
            command = [sys.executable, "-c", writer, os.path.join(inbox, f"file{n:03d}.prn"),
                       f"two users file {n:03d}\n"]
            subprocess.run(as_nobody(command) if n % 2 else command, check=True)
        # Done once the folder is empty and no job came for a while.
        deadline = time.monotonic() + 120
        quiet_since, seen = time.monotonic(), -1
        while time.monotonic() < deadline and time.monotonic() - quiet_since < 8:
            time.sleep(0.5)
            count = len([f for f in os.listdir(jobs) if f.endswith(".pdf")])
            waiting = [f for f in os.listdir(inbox) if f.endswith(".prn")]
            if count != seen or waiting:
                seen, quiet_since = count, time.monotonic()
        pdfs = sorted(f for f in os.listdir(jobs) if f.endswith(".pdf"))
        text = "".join(subprocess.run(["pdftotext", os.path.join(jobs, p), "-"],
                                      capture_output=True, text=True).stdout for p in pdfs)
        counts = {}
        for n in re.findall(r"two users file (\d+)", text):
            counts[n] = counts.get(n, 0) + 1
        lost = sum(1 for n in range(args.files) if f"{n:03d}" not in counts)
        twice = sum(c - 1 for c in counts.values() if c > 1)
        # The instance started second serves nothing: it prints nothing and
        # so can fail to delete nothing.
        other = instances[1].errors()
        delete_errors = other.count("vymaza")
        print(f"files={args.files} jobs={len(pdfs)} lost={lost} twice={twice} "
              f"delete_errors_of_the_other_user={delete_errors}")
        said = "obsluhuje" in other or "obsluhuje" in instances[0].errors()
        ok = lost == 0 and twice == 0 and delete_errors == 0 and said
        if not said:
            print("neither instance said which process serves the folder")
        if not ok:
            print("first:", instances[0].errors())
            print("second:", other)
        return 0 if ok else 1
    finally:
        for instance in instances:
            instance.stop()
        subprocess.run(["sh", os.path.join(HERE, "cupsd.sh"), "stop", cups], env=env, timeout=60)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
