#!/usr/bin/env python3
"""Velotyp on a desktop, as its users run it.

Starts the real executable (a copy, with its INI beside it) under Xvfb with a
tray host (icewm), printing to the capture queue of a private cupsd, and checks
in three runs, one per code page of the print files:

  Latin 2, font mode: a second start ends at once with 0; the tray host starts
    late and the icon appears within two seconds of it; a file is printed
    (pages, text, job title) and deleted; a file held open while it is written
    slowly is printed only once it is closed, and once; pausing with a click
    holds the queue and resuming prints it; a file held open at the head of
    the queue lets the file behind it print while the status line and the
    tray's hint say why it waits; a file its route holds waits, with the
    status line, the tray's hint and its icon saying so, until "Vytlačiť" in
    the grid's menu prints it; a job the print server refuses asks again
    with the server's reason in the box; the history window (Ctrl+H) prints a
    printed file again; screenshots of the three windows are saved; Qt's Slovak
    texts are loaded under an English locale; Tab leaves the queue grid for
    the buttons; the printer setup dialog, titled in Slovak, chooses the
    built-in printer "PDF", opens on it the next time, and that printer takes
    the next job; closing the window ends the program with 0 and releases the
    lock.
  Kamenicky, font mode, Minimize on: the window hides in the notification area
    at start; a double click on the icon, the tray menu (right button), a
    single click and a second start of the program each bring it back; the
    process is then killed, leaving its lock behind.
  Windows-1250, graphic mode: the next start takes over the dead holder's lock
    and prints; closing the window during a long job abandons the job, keeps
    its file and ends the program with 0.

Usage: desktop_e2e.py --velotyp EXE --cupsd cupsd.sh --artifacts DIR
Exit status 0 on success, 1 on a failure, 77 when a tool is missing.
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

TOOLS = ["Xvfb", "icewm", "xdotool", "xwininfo", "import", "convert", "pdfinfo", "pdftotext", "cupsd", "lpstat",
         "cupsreject", "cupsaccept", "dbus-daemon", "gdbus"]
# Starts the accessibility bus through which the test reads the program's texts.
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WINDOW_TITLE = "Velotyp pre Windows"
SLOVAK = "ľščťžýáíéúäňô ĽŠČŤŽ"

# Kamenicky (895) bytes of the Slovak letters used.
KAMENICKY = {
    "ľ": 0x8C, "š": 0xA8, "č": 0x87, "ť": 0x9F, "ž": 0x91, "ý": 0x98, "á": 0xA0,
    "í": 0xA1, "é": 0x82, "ú": 0xA3, "ä": 0x84, "ň": 0xA4, "ô": 0x93, "Ľ": 0x9C,
    "Š": 0x9B, "Č": 0x80, "Ť": 0x86, "Ž": 0x92,
}

# Where the buttons lie in the window, and a harmless spot to click.
PAUSE_BUTTON = (265 + 44, 200 + 12)
SETUP_BUTTON = (168 + 44, 200 + 12)
HIDE_BUTTON = (360 + 44, 200 + 12)
PRINTER_SETUP_BUTTON = (8 + 344 + 44, 0 + 16 + 11)
ABOUT_LABEL = (40, 218)
# The first file's row in the queue grid, below the grid's header.
FIRST_ROW = (8 + 8 + 60, 48 + 16 + 28)


class Failure(Exception):
    pass


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def encode(text, codepage):
    if codepage == 895:
        return bytes(KAMENICKY[c] if c in KAMENICKY else ord(c) for c in text)
    return text.encode("cp852" if codepage == 852 else "cp1250")


def wait_until(predicate, timeout, what, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(step)


class Desktop:
    def __init__(self, args):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="vt-e2e-", dir="/tmp")
        # cupsd runs its backend as another user, who must reach the jobs folder.
        os.chmod(self.root, 0o755)
        self.cups = os.path.join(self.root, "cups")
        self.jobs = os.path.join(self.cups, "jobs")
        self.run = os.path.join(self.root, "run")
        self.home = os.path.join(self.root, "home")
        self.bin = os.path.join(self.root, "bin")
        self.inbox = os.path.join(self.root, "in")
        os.makedirs(self.run, mode=0o700)
        os.chmod(self.run, 0o700)
        for folder in (self.home, self.bin, self.inbox):
            os.makedirs(folder)
        self.exe = os.path.join(self.bin, "velotyp")
        shutil.copy2(args.velotyp, self.exe)
        self.ini = self.exe + ".ini"
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("PRINTER", "LPDEST", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.run, HOME=self.home, LC_ALL="C.UTF-8")
        self.xvfb = None
        self.tray = None
        self.session_bus = None
        self.a11y_launcher = None
        self.a11y = None
        self.programs = []
        self.cupsd_started = False

    # Services ---------------------------------------------------------------

    def start_cupsd(self):
        out = subprocess.run(["sh", self.args.cupsd, "start", self.cups], env=self.env,
                             capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise Failure(f"the private cupsd did not start: {out.stderr.strip()}")
        self.cupsd_started = True
        self.env["CUPS_SERVER"] = out.stdout.strip().splitlines()[-1]

    def start_xvfb(self):
        # A server that reported its display may still lose it to another one
        # started at the same moment (tests of other checkouts on the same
        # machine): it counts only once a client is served there.
        for attempt in range(3):
            self.xvfb = self.launch_xvfb()
            if self.display_answers():
                return
            self.xvfb.kill()
            self.xvfb.wait()
            log(f"Xvfb on {self.env['DISPLAY']} did not answer; starting another")
        raise Failure("no Xvfb display answered")

    def launch_xvfb(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if time.monotonic() > end:
                raise Failure("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended at start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        return xvfb

    def display_answers(self):
        end = time.monotonic() + 5
        while time.monotonic() < end and self.xvfb.poll() is None:
            if subprocess.run(["xwininfo", "-root"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def start_accessibility(self):
        """A session bus and the accessibility bus on it: the test reads the
        status line, the tray's hint and message boxes as a screen reader does."""
        self.session_bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus.stdout.readline().decode().strip()
        self.a11y_launcher = subprocess.Popen([AT_SPI_LAUNCHER, "--launch-immediately"], env=self.env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def address():
            out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                                  "--object-path", "/org/a11y/bus", "--method",
                                  "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True,
                                 text=True, timeout=10)
            match = re.search(r"'(.+)'", out.stdout)
            return match.group(1) if out.returncode == 0 and match else None
        self.a11y = wait_until(address, 10, "the accessibility bus", step=0.1)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def start_tray_host(self):
        self.tray = subprocess.Popen(["icewm"], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)

    def stop(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        for process in (self.tray, self.a11y_launcher, self.session_bus, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.cupsd_started:
            subprocess.run(["sh", self.args.cupsd, "stop", self.cups], env=self.env, timeout=30)

    # X windows --------------------------------------------------------------

    def x(self, *command, check=True):
        out = subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=20)
        if check and out.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {out.stderr.strip()}")
        return out.stdout

    def tree(self):
        # A window that goes away during the walk makes xwininfo fail: walk again.
        for _ in range(20):
            out = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                                 text=True, timeout=20)
            if out.returncode == 0:
                return out.stdout
            time.sleep(0.05)
        raise Failure(f"xwininfo -root -tree keeps failing: {out.stderr.strip()}")

    def main_windows(self):
        return re.findall(r"^\s*(0x[0-9a-f]+) \"" + WINDOW_TITLE + r"\"", self.tree(), re.M)

    def tray_window(self):
        return re.search(r"\"SystemTray\"", self.tree()) is not None

    def tray_icon(self):
        # The icon is the program's window embedded in the tray host's embedder.
        match = re.search(r"\"YXTrayEmbedder\".*\n(?:.*child.*\n)?\s*(0x[0-9a-f]+) \"Velotyp\"",
                          self.tree())
        return match.group(1) if match else None

    def dialogs(self):
        """Top-level windows of the program other than the main window and the icon."""
        names = re.findall(r"^\s*0x[0-9a-f]+ \"([^\"]*)\": \(\"velotyp\" \"Velotyp\"\)", self.tree(), re.M)
        return [name for name in names if name not in (WINDOW_TITLE, "Velotyp")]

    def popup_shown(self):
        """A window of the program other than the main window and the icon is
        on screen: with no dialog open, the tray menu."""
        icon = self.tray_icon()
        for window, name in re.findall(
                r"^\s*(0x[0-9a-f]+) (?:\"([^\"]*)\"|\(has no name\)): \(\"velotyp\" \"Velotyp\"\)",
                self.tree(), re.M):
            if name != WINDOW_TITLE and window != icon and self.map_state(window) == "IsViewable":
                return True
        return False

    def a11y_call(self, dest, path, method, *args, interface="org.a11y.atspi.Accessible"):
        out = subprocess.run(["gdbus", "call", "--address", self.a11y, "--dest", dest,
                              "--object-path", path, "--method", f"{interface}.{method}", *args],
                             env=self.env, capture_output=True, text=True, timeout=10)
        return out.stdout if out.returncode == 0 else ""

    def texts(self, depth=2):
        """The accessible names of the program's windows (depth 1) and of their
        controls (depth 2): titles, captions, labels, the group boxes' titles."""
        names = []
        apps = self.a11y_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                              "GetChildren")
        # gdbus writes the type "objectpath" before the first path of a list only.
        for dest, root in re.findall(r"\('(:[\d.]+)', (?:objectpath )?'([^']+)'\)", apps):
            level = [root]
            for _ in range(depth):
                level = [child for node in level for child in
                         re.findall(r"'(/org/a11y/atspi/accessible/\d+)'",
                                    self.a11y_call(dest, node, "GetChildren"))]
                for node in level:
                    # Only Get: GetAll of this interface crashes Qt 6.4's bridge.
                    name = self.a11y_call(dest, node, "Get", "org.a11y.atspi.Accessible", "Name",
                                          interface="org.freedesktop.DBus.Properties")
                    match = re.search(r"<(['\"])(.*)\1>", name, re.S)
                    if match:
                        names.append(match.group(2).replace("\\n", "\n"))
        return names

    def text_containing(self, part, timeout, what, depth=2):
        seen = []

        def found():
            seen[:] = self.texts(depth)
            return [text for text in seen if part in text]
        try:
            return wait_until(found, timeout, what, step=0.2)[0]
        except Failure as failure:
            raise Failure(f"{failure}; the program shows {seen!r}") from None

    def map_state(self, window):
        match = re.search(r"Map State: (\w+)", self.x("xwininfo", "-id", window))
        return match.group(1) if match else ""

    def click(self, window, point, repeat=1, button=1):
        self.x("xdotool", "mousemove", "--window", window, str(point[0]), str(point[1]),
               "click", "--repeat", str(repeat), "--delay", "80", str(button))

    def screenshot(self, name):
        path = os.path.join(self.args.artifacts, name)
        self.x("import", "-window", "root", path)
        log(f"screenshot saved: {path}")

    # The program ------------------------------------------------------------

    def write_ini(self, codepage, stretch, minimize):
        with open(self.ini, "w", encoding="utf-8") as ini:
            ini.write(f"[Path]\nPath1={self.inbox}/*.prn\n"
                      f"[System]\nPrinter=capture\nTimer=1\nMinimize={minimize}\nTrayIcon=1\n"
                      f"Codepage={codepage}\nStretch={stretch}\n")

    def start_program(self, name):
        output = open(os.path.join(self.root, name + ".log"), "w")
        program = subprocess.Popen([self.exe], cwd=self.root, env=self.env, stdout=output,
                                   stderr=subprocess.STDOUT)
        self.programs.append(program)
        return program

    def close_window(self, program, window):
        # Focus by a click on the window, then the window manager's close key.
        for _ in range(2):
            self.click(window, ABOUT_LABEL)
            time.sleep(0.2)
            self.x("xdotool", "key", "alt+F4")
            try:
                return program.wait(timeout=5)
            except subprocess.TimeoutExpired:
                continue
        raise Failure("the program did not end after its window was closed")

    def holds(self, program, path):
        """Whether the program has the file open (its job runs)."""
        folder = f"/proc/{program.pid}/fd"
        try:
            return any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder))
        except OSError:
            return False

    # Print files and captured jobs ------------------------------------------

    def drop(self, name, text, codepage, age=10):
        path = os.path.join(self.inbox, name)
        with open(path, "wb") as out:
            out.write(encode(text, codepage))
        # Old enough to count as finished at once.
        past = time.time() - age
        os.utime(path, (past, past))
        return path

    def captured(self):
        jobs = {}
        if not os.path.isdir(self.jobs):
            return jobs
        for entry in os.listdir(self.jobs):
            match = re.fullmatch(r"job-(\d+)\.pdf", entry)
            if match:
                with open(os.path.join(self.jobs, f"job-{match.group(1)}.title"), encoding="utf-8") as f:
                    jobs[int(match.group(1))] = f.read().rstrip("\n")
        return jobs

    def jobs_titled(self, path):
        return [job for job, title in self.captured().items() if title == path]

    def wait_for_job(self, path, timeout):
        jobs = wait_until(lambda: self.jobs_titled(path), timeout, f"a job titled {path}")
        return jobs[0]

    def pdf(self, job):
        return os.path.join(self.jobs, f"job-{job}.pdf")

    def pages(self, job):
        info = self.x("pdfinfo", self.pdf(job))
        return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))

    def page_text(self, job, page):
        return self.x("pdftotext", "-f", str(page), "-l", str(page), self.pdf(job), "-")

    def check_printed(self, path, job, pages, texts):
        """texts: page number -> lines that page shows."""
        if self.pages(job) != pages:
            raise Failure(f"{path}: {self.pages(job)} pages printed, expected {pages}")
        for page, lines in texts.items():
            shown = self.page_text(job, page)
            for line in lines:
                if line not in shown:
                    raise Failure(f"{path}: page {page} lacks {line!r}; it shows {shown!r}")
        wait_until(lambda: not os.path.exists(path), 5, f"{path} to be deleted once printed")


def two_page_file(label):
    return f"Velotyp {label}\n{SLOVAK}\n\fStrana dva {label}\n"


def run_latin2(d):
    log("run 1: Latin 2, font mode, the tray host starts late")
    d.write_ini(852, 0, 0)
    program = d.start_program("run1")
    windows = wait_until(d.main_windows, 15, "the main window")
    window = windows[0]

    started = time.monotonic()
    second = d.start_program("second")
    try:
        code = second.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("a second instance did not end at once")
    log(f"second start ended with {code} after {time.monotonic() - started:.2f} s")
    if code != 0:
        raise Failure(f"a second instance ended with {code}, expected 0")
    if len(d.main_windows()) != 1:
        raise Failure("a second instance opened a window")

    time.sleep(1.2)
    if d.tray_icon():
        raise Failure("an icon appeared without a tray host")
    d.start_tray_host()
    wait_until(d.tray_window, 15, "the tray host's notification area")
    tray_up = time.monotonic()
    wait_until(d.tray_icon, 5, "the icon in the notification area")
    delay = time.monotonic() - tray_up
    log(f"icon appeared {delay:.2f} s after the notification area")
    if delay > 2.0:
        raise Failure(f"the icon appeared {delay:.2f} s after the tray host, expected within 2 s")
    if d.map_state(window) != "IsViewable":
        raise Failure("with Minimize off the window must stay shown")

    path = d.drop("latin2.prn", two_page_file("Latin 2"), 852)
    job = d.wait_for_job(path, 10)
    d.check_printed(path, job, 2, {1: ["Velotyp Latin 2", SLOVAK], 2: ["Strana dva Latin 2"]})
    log("Latin 2 file printed and deleted")

    waiting_file_lets_the_next_print(d, window)
    # Before any notification balloon, which keeps the tray's hint away.
    held_file_waits_for_a_decision(d, window)
    refused_job_names_its_cause(d)
    history_prints_again(d, window, path)

    # Written slowly while held open: waits until closed, then prints once.
    slow = os.path.join(d.inbox, "slow.prn")
    with open(slow, "wb") as out:
        out.write(encode(f"Prvá polovica {SLOVAK}\n", 852))
        out.flush()
        time.sleep(3.5)
        if d.jobs_titled(slow):
            raise Failure("a file still open for writing was printed")
        out.write(encode("Druhá polovica\n", 852))
    job = d.wait_for_job(slow, 10)
    d.check_printed(slow, job, 1, {1: [f"Prvá polovica {SLOVAK}", "Druhá polovica"]})
    time.sleep(1.5)
    if len(d.jobs_titled(slow)) != 1:
        raise Failure("the slowly written file was printed more than once")
    log("slowly written file printed once, after it was closed")

    # Pause with a click: the file is queued but waits; a second click prints it.
    d.click(window, PAUSE_BUTTON)
    held = d.drop("paused.prn", two_page_file("pauza"), 852)
    time.sleep(3.5)
    if d.jobs_titled(held) or not os.path.exists(held):
        raise Failure("a file was printed while printing was paused")
    d.screenshot("velotyp-desktop.png")
    # The settings dialog, for a look at its captions; Esc closes it unchanged.
    d.click(window, SETUP_BUTTON)
    # Its title names the INI file after the dialog's caption.
    wait_until(lambda: any(title.startswith("Velotyp - nastavenie parametrov") for title in d.dialogs()),
               10, "the settings dialog")
    time.sleep(0.3)
    d.screenshot("velotyp-setup.png")
    d.x("xdotool", "key", "Escape")
    wait_until(lambda: not d.dialogs(), 5, "the settings dialog to close")
    d.click(window, PAUSE_BUTTON)
    job = d.wait_for_job(held, 10)
    d.check_printed(held, job, 2, {1: ["Velotyp pauza"], 2: ["Strana dva pauza"]})
    log("pause held the queue, resume printed it")

    # Qt's Slovak texts are loaded although the system speaks English.
    with open(f"/proc/{program.pid}/maps", encoding="utf-8") as maps:
        if "qtbase_sk.qm" not in maps.read():
            raise Failure("Qt's Slovak texts were not loaded under LC_ALL=C.UTF-8")

    # The keyboard: with two files queued while paused, Shift+Tab twice goes
    # from Pokračovať back into the queue grid, Tab twice out of it again to
    # Pokračovať, and the space bar presses it.
    d.click(window, PAUSE_BUTTON)  # the focus rests on the button
    held = [d.drop(f"tab{n}.prn", two_page_file(f"tab{n}"), 852) for n in (1, 2)]
    time.sleep(2.5)
    if any(d.jobs_titled(path) for path in held):
        raise Failure("a file was printed while printing was paused")
    d.x("xdotool", "key", "--delay", "100", "shift+Tab", "shift+Tab", "Tab", "Tab", "space")
    for path in held:
        try:
            job = d.wait_for_job(path, 10)
        except Failure:
            raise Failure("Shift+Tab, Tab and space did not come back to Pokračovať")
        d.check_printed(path, job, 2, {1: ["Velotyp tab"]})
    log("Tab and Shift+Tab went through the queue grid; the space bar resumed")

    # The printer setup dialog, in Slovak: choosing the built-in printer "PDF"
    # there sends the following jobs to it; the stored printer stays.
    d.click(window, PRINTER_SETUP_BUTTON)
    titles = wait_until(d.dialogs, 10, "the printer setup dialog")
    if titles != ["Tlačiť"]:
        raise Failure(f"the printer setup dialog is titled {titles}, expected Tlačiť")
    time.sleep(0.3)
    d.x("xdotool", "key", "End")  # the printer list has the focus: its last entry, PDF
    d.x("xdotool", "key", "Return")
    wait_until(lambda: not d.dialogs(), 10, "the printer setup dialog to close")
    # Opened again, the dialog stands on "PDF": confirming it at once keeps it.
    d.click(window, PRINTER_SETUP_BUTTON)
    wait_until(d.dialogs, 10, "the printer setup dialog again")
    time.sleep(0.3)
    d.x("xdotool", "key", "Return")
    wait_until(lambda: not d.dialogs(), 10, "the printer setup dialog to close again")
    jobs_before = len(d.captured())
    path = d.drop("dialog.prn", two_page_file("PDF"), 852)
    pdf = os.path.join(d.bin, "pdf", "dialog.pdf")
    wait_until(lambda: os.path.exists(pdf), 10, f"{pdf} from the printer chosen in the dialog")
    wait_until(lambda: not os.path.exists(path), 5, f"{path} to be deleted once printed")
    if len(d.captured()) != jobs_before:
        raise Failure("a job reached the old printer after another was chosen in the dialog")
    text = d.x("pdftotext", pdf, "-")
    if "Velotyp PDF" not in text or "Strana dva PDF" not in text:
        raise Failure(f"{pdf} shows {text!r}")
    with open(d.ini, encoding="utf-8") as ini:
        if "Printer=capture" not in ini.read():
            raise Failure("the printer setup dialog changed the stored printer")
    log("printer chosen in the setup dialog took the next job; the INI kept its printer")

    code = d.close_window(program, window)
    if code != 0:
        raise Failure(f"the program ended with {code} after its window closed, expected 0")
    if os.path.exists(os.path.join(d.run, "WinVelotyp")):
        raise Failure("the instance lock stayed after the program ended")
    log("closed with 0, lock released")


def waiting_file_lets_the_next_print(d, window):
    """A file held open by its writer waits at the head of the queue; the file
    behind it prints meanwhile, and the status line and the tray's hint say why
    the first one waits."""
    held = os.path.join(d.inbox, "held.prn")
    why = "Čaká: held.prn ešte zapisuje iný program"
    with open(held, "wb") as out:
        out.write(encode("Držaný súbor\n", 852))
        out.flush()
        past = time.time() - 10
        os.utime(held, (past, past))
        status = d.text_containing(why, 10, f"the status line to say {why!r}")
        log(f"status line: {status!r}")
        behind = d.drop("behind.prn", two_page_file("za ním"), 852)
        job = d.wait_for_job(behind, 10)
        d.check_printed(behind, job, 2, {1: ["Velotyp za ním"]})
        if d.jobs_titled(held):
            raise Failure("a file held open by its writer was printed")
        # The tray's hint, as a user pointing at the icon sees it.
        icon = d.tray_icon()
        d.x("xdotool", "mousemove", "--window", icon, "8", "8")
        hint = d.text_containing(why, 10, f"the tray's hint to say {why!r}", depth=1)
        log(f"tray hint: {hint!r}")
        d.x("xdotool", "mousemove", "--window", window, str(ABOUT_LABEL[0]), str(ABOUT_LABEL[1]))
    job = d.wait_for_job(held, 10)
    d.check_printed(held, job, 1, {1: ["Držaný súbor"]})
    log("a file held open waited at the head, the one behind it printed, and both said why")


def refused_job_names_its_cause(d):
    """The print server refuses the job: a box beside the window gives the
    server's reason in Slovak on a line of its own and asks last whether to try
    again; "Odložiť do histórie" (Esc) gives the file up."""
    d.x("cupsreject", "-r", "zastavená údržbou", "capture")
    try:
        path = d.drop("refused.prn", two_page_file("odmietnutý"), 852)
        wait_until(lambda: "Chyba tlače" in d.dialogs(), 10, "the print-failure box")
        # The status line names the cause too: the question is the box's alone.
        text = d.text_containing("Zopakovať tlač?", 5, "the print-failure box's text")
        lines = text.split("\n")
        log(f"print-failure box: {lines!r}")
        if len(lines) < 3 or "refused.prn" not in lines[0] or "neprijíma úlohy" not in lines[1]:
            raise Failure(f"the print-failure box gives no Slovak cause on a line of its own: {lines!r}")
        if "Zopakovať tlač?" not in lines[-1]:
            raise Failure(f"the print-failure box does not end with its question: {lines!r}")
        d.x("xdotool", "key", "Escape")
        wait_until(lambda: not d.dialogs(), 5, "the print-failure box to close")
        wait_until(lambda: not os.path.exists(path), 5, f"{path} to be put aside")
    finally:
        d.x("cupsaccept", "capture")
    if d.jobs_titled(path):
        raise Failure("a job the server refused reached it after all")
    log("the refused job's box named the cause; Odložiť do histórie gave the file up")


def icon_shows_an_eye(d):
    """Whether the tray icon shows the held files' image: the eye's blue iris,
    a colour no other image of the icon has."""
    picture = os.path.join(d.root, "icon.png")
    d.x("import", "-window", d.tray_icon(), picture)
    pixels = d.x("convert", picture, "-depth", "8", "txt:-")
    for r, g, b in re.findall(r"\((\d+),(\d+),(\d+)", pixels):
        if int(r) <= 20 and abs(int(g) - 90) <= 25 and abs(int(b) - 200) <= 25:
            return True
    return False


def held_file_waits_for_a_decision(d, window):
    """A route that holds its files (Hold=1): the file waits while the status
    line, the tray's hint and its icon say so; "Vytlačiť" in the grid's menu
    prints it."""
    with open(d.ini, encoding="utf-8") as ini:
        plain = ini.read()
    with open(d.ini, "a", encoding="utf-8") as ini:
        ini.write("[Path1]\nHold=1\n")
    try:
        path = d.drop("zadrzany.prn", two_page_file("zadržaný"), 852)
        why = "zadrzany.prn – čaká na vaše rozhodnutie"
        status = d.text_containing(why, 10, f"the status line to say {why!r}")
        log(f"status line: {status!r}")
        time.sleep(1.5)
        if d.jobs_titled(path):
            raise Failure("a file its route holds was printed")
        wait_until(lambda: icon_shows_an_eye(d), 5, "the tray icon to show that a file waits")
        icon = d.tray_icon()
        d.x("xdotool", "mousemove", "--window", icon, "8", "8")
        hint = d.text_containing("Na vaše rozhodnutie čaká 1 súbor", 10,
                                 "the tray's hint to count the held file", depth=1)
        log(f"tray hint: {hint!r}")
        d.x("xdotool", "mousemove", "--window", window, str(ABOUT_LABEL[0]), str(ABOUT_LABEL[1]))
        # The grid's menu: Náhľad…, Vytlačiť, Zmazať súbor…
        for attempt in range(3):
            d.click(window, FIRST_ROW, button=3)
            try:
                wait_until(d.popup_shown, 3, "the queue grid's menu")
                break
            except Failure:
                if attempt == 2:
                    raise
        d.x("xdotool", "key", "--delay", "100", "Down", "Down", "Return")
        job = d.wait_for_job(path, 10)
        d.check_printed(path, job, 2, {1: ["Velotyp zadržaný"], 2: ["Strana dva zadržaný"]})
        wait_until(lambda: not icon_shows_an_eye(d), 5, "the tray icon to show that nothing waits")
    finally:
        with open(d.ini, "w", encoding="utf-8") as ini:
            ini.write(plain)
    log("a held file waited, the tray and the status line said so, Vytlačiť printed it")


def history_prints_again(d, window, printed):
    """Ctrl+H opens the history; the printed file, found by typing its name and
    printed again, comes back into its folder and prints."""
    d.click(window, ABOUT_LABEL)
    d.x("xdotool", "key", "ctrl+h")
    wait_until(lambda: "História" in d.dialogs(), 10, "the history window")
    time.sleep(0.3)
    d.screenshot("velotyp-history.png")
    name = os.path.basename(printed)
    before = set(d.captured())
    d.x("xdotool", "type", "--delay", "30", name)
    d.x("xdotool", "key", "--delay", "100", "Down", "alt+v")
    # The copy takes the first free name: the file's own, as it was printed.
    copy_name = re.escape(d.inbox + "/" + os.path.splitext(name)[0]) + r"(-\d+)?\.prn"

    def copy_printed():
        return [job for job, title in d.captured().items()
                if job not in before and re.fullmatch(copy_name, title)]
    job = wait_until(copy_printed, 10, f"a copy of {name} printed again")[0]
    copy = d.captured()[job]
    d.check_printed(copy, job, 2, {1: ["Velotyp Latin 2", SLOVAK], 2: ["Strana dva Latin 2"]})
    d.x("xdotool", "key", "Escape")
    wait_until(lambda: "História" not in d.dialogs(), 5, "the history window to close")
    log(f"the history printed {name} again as {os.path.basename(copy)}")


def run_kamenicky(d):
    log("run 2: Kamenicky, font mode, Minimize on")
    d.write_ini(895, 0, 1)
    program = d.start_program("run2")
    window = wait_until(d.main_windows, 15, "the main window")[0]
    icon = wait_until(d.tray_icon, 5, "the icon in the notification area")
    wait_until(lambda: d.map_state(window) == "IsUnMapped", 5, "the window to hide in the tray")
    log("window hidden in the notification area at start")

    path = d.drop("kamen.prn", two_page_file("Kamenický"), 895)
    job = d.wait_for_job(path, 10)
    d.check_printed(path, job, 2, {1: ["Velotyp Kamenický", SLOVAK], 2: ["Strana dva Kamenický"]})
    log("Kamenicky file printed and deleted")

    d.click(icon, (8, 8), repeat=2)
    wait_until(lambda: d.map_state(window) == "IsViewable", 5, "a double click to bring the window back")
    d.click(window, HIDE_BUTTON)
    wait_until(lambda: d.map_state(window) == "IsUnMapped", 5, "Skryť to hide the window in the tray")
    # The right button opens the tray menu; its first item shows the window.
    # Under load the press can reach the tray before the icon takes it: the
    # click is given again until the menu is on screen.
    for attempt in range(3):
        d.click(icon, (8, 8), button=3)
        try:
            wait_until(d.popup_shown, 3, "the tray menu")
            break
        except Failure:
            if attempt == 2:
                raise
    d.x("xdotool", "key", "--delay", "100", "Down", "Return")
    wait_until(lambda: d.map_state(window) == "IsViewable", 5,
               "the tray menu's first item to bring the window back")
    d.click(window, HIDE_BUTTON)
    wait_until(lambda: d.map_state(window) == "IsUnMapped", 5, "Skryť to hide the window again")
    # A single click is all some trays send.
    d.click(icon, (8, 8))
    wait_until(lambda: d.map_state(window) == "IsViewable", 5, "a click to bring the window back")
    log("a double click, the tray menu and a click on the icon brought the window back")

    # A second start shows the hidden window instead of a window of its own.
    d.click(window, HIDE_BUTTON)
    wait_until(lambda: d.map_state(window) == "IsUnMapped", 5, "Skryť to hide the window again")
    second = d.start_program("run2-second")
    try:
        code = second.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("a second instance did not end at once")
    if code != 0:
        raise Failure(f"a second instance ended with {code}, expected 0")
    wait_until(lambda: d.map_state(window) == "IsViewable", 5,
               "a second start to bring the hidden window back")
    if len(d.main_windows()) != 1:
        raise Failure("a second instance opened a window")
    log("a second start brought the hidden window back")

    program.send_signal(signal.SIGKILL)
    program.wait()


def run_windows1250(d):
    log("run 3: Windows-1250, graphic mode, after a crashed instance")
    if not os.path.exists(os.path.join(d.run, "WinVelotyp")):
        raise Failure("the killed instance left no lock to take over")
    d.write_ini(0, 1, 0)
    program = d.start_program("run3")
    window = wait_until(d.main_windows, 15, "the main window after a crashed instance")[0]

    path = d.drop("ansi.prn", two_page_file("Ansi"), 0)
    job = d.wait_for_job(path, 10)
    d.check_printed(path, job, 2, {1: ["Velotyp Ansi", SLOVAK], 2: ["Strana dva Ansi"]})
    log("Windows-1250 file printed in graphic mode and deleted")

    # Closing the window while a long job prints: the job is abandoned, the
    # program ends with 0, and the file stays for the next start.
    page = "".join(f"Riadok {n:2} {SLOVAK} " + "x" * 50 + "\n" for n in range(66)) + "\f"
    big = d.drop("big.prn", page * 2000, 0)
    wait_until(lambda: d.holds(program, big), 20, "the long job to start")
    code = d.close_window(program, window)
    if code != 0:
        raise Failure(f"the program ended with {code} when closed during a job, expected 0")
    if not os.path.exists(big):
        raise Failure("a file whose job was abandoned on closing was deleted")
    time.sleep(0.5)
    if d.jobs_titled(big):
        raise Failure("a job abandoned on closing reached the printer")
    os.remove(big)
    log("closed during a long job: ended with 0, the job abandoned, its file kept")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velotyp", required=True)
    parser.add_argument("--cupsd", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if not os.access(AT_SPI_LAUNCHER, os.X_OK):
        missing.append(AT_SPI_LAUNCHER)
    if missing:
        print(f"SKIP: missing {', '.join(missing)} (scripts/setup.sh installs them)")
        return 77
    os.makedirs(args.artifacts, exist_ok=True)

    d = Desktop(args)
    started = time.monotonic()
    ok = False
    try:
        d.start_cupsd()
        d.start_xvfb()
        d.start_accessibility()
        run_latin2(d)
        run_kamenicky(d)
        run_windows1250(d)
        # Printed files are claimed into the hidden folder .velotyp beside them.
        left = [name for name in os.listdir(d.inbox) if not name.startswith(".")]
        if left:
            raise Failure(f"files left unprinted: {left}")
        ok = True
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        try:
            d.screenshot("velotyp-failure.png")
        except Exception:
            pass
    finally:
        d.stop()
        log(f"took {time.monotonic() - started:.1f} s")
        if ok:
            shutil.rmtree(d.root, ignore_errors=True)
        else:
            print(f"kept for inspection: {d.root}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
