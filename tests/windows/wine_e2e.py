#!/usr/bin/env python3
"""Tessaline for Windows under Wine, as a Windows player meets it: the
command line in a shell, the window on an X server with a window manager,
with no MIDI device (Wine here reaches none), the menus and dialogs, the
setting in the registry, the installer installed and removed silently.

    wine_e2e.py BUILD_WINDOWS [CASE ...]

Runs inside tests/windows/wine_session.py, whose X server, Wine prefix and
Wine server it uses. Every wait is bounded.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import e2e  # noqa: E402
from e2e import Failure, Process, run_cases, wait_for  # noqa: E402

START_BOX = "Erreur sur sortie MIDI. Veuillez relancer l'application."
MAPPER = "Sortie MIDI par défaut de Windows"
MAIN_WIDTH = 198      # the main window's inner width, as on Linux
CONTENT_HEIGHT = 171  # its inner area below the menu bar, as on Linux
ABOUT_SIZE = (255, 95)
PROGRAM_FILES = os.path.join("drive_c", "Program Files", "Tessaline")
START_MENU = os.path.join("drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "Tessaline.lnk")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaline"
SETTINGS_KEY = r"HKCU\Software\Tessaline\Options"


def run(argv, timeout=60, stdout=subprocess.PIPE):
    try:
        return subprocess.run(argv, stdout=stdout, stderr=subprocess.PIPE, timeout=timeout,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise Failure(f"timed out after {timeout} s: {' '.join(argv)}")


def x(*argv, timeout=10):
    return run(list(argv), timeout=timeout).stdout.decode()


def geometry(window):
    return e2e.geometry(lambda argv: x(*argv), window)


def visible():
    return x("xdotool", "search", "--onlyvisible", "--name", "").split()


def registry(key):
    """reg query's lines for `key`; None when the key does not exist."""
    result = run(["wine", "reg", "query", key])
    if result.returncode != 0:
        return None
    # reg writes into a pipe in the console's code page, the OEM one.
    return [line.strip() for line in result.stdout.decode("cp437").splitlines() if line.strip()]


class WineApp:
    """tessaline.exe started under Wine, its windows found on the X server."""

    def __init__(self, exe):
        self.process = Process("tessaline.exe", ["wine", exe], dict(os.environ))

    def windows(self):
        if not self.process.running():
            raise Failure(f"tessaline.exe exited: {self.process.snapshot()[-20:]}")
        found = x("xdotool", "search", "--onlyvisible", "--name", "^(Tessaline|Options)$")
        return [(w, geometry(w)) for w in found.split()]

    def main_window(self):
        return next((w for w, g in self.windows() if g[2] == MAIN_WIDTH), None)

    def box(self):
        """A message box of the program's (narrower windows are the main
        one; the About box has its own size)."""
        return next((w for w, g in self.windows()
                     if g[2] not in (0, MAIN_WIDTH) and g[2:] != ABOUT_SIZE
                     and x("xdotool", "getwindowname", w).strip() == "Tessaline"), None)

    def active_named(self, name):
        active = x("xdotool", "getactivewindow").strip()
        return active if active and x("xdotool", "getwindowname", active).strip() == name \
            else None

    def key(self, window, *keys):
        x("xdotool", "windowactivate", "--sync", window)
        x("xdotool", "key", "--delay", "50", *keys)

    def menu(self, window, place, downs):
        """Opens the menu at `place` pixels from the window's top-left and
        picks the entry `downs` rows down."""
        left, top, _, height = geometry(window)
        top += height - CONTENT_HEIGHT - 20
        shown = set(visible())
        x("xdotool", "mousemove", str(left + place), str(top + 10), "sleep", "0.1", "click", "1")
        wait_for("the menu to open", lambda: set(visible()) - shown, timeout=10)
        time.sleep(0.3)  # the popup draws its entries before it reads keys
        x("xdotool", "key", "--delay", "50", *(["Down"] * downs), "Return")

    def close(self):
        """Closes the main window as a Windows player would (Alt+F4); the
        program must end by itself, cleanly."""
        window = self.main_window()
        if window:
            self.key(window, "alt+F4")
        try:
            self.process.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.process.stop()
            raise Failure("tessaline.exe did not end within 20 s of its window closing")
        if self.process.proc.returncode != 0:
            raise Failure(f"tessaline.exe exited with {self.process.proc.returncode}")

    def stop(self):
        if self.process.running():
            self.process.stop()


def command_line(exe, build):
    """Each answer on standard output or error, in UTF-8 with its accents,
    into a pipe and into a file."""
    cases = [(["--version"], 0, "stdout", "Tessaline 1.0\n"),
             (["--help"], 0, "stdout", "Sans option, la fenêtre du clavier s'ouvre."),
             (["--list-devices"], 0, "stdout", f"0  {MAPPER}\n"),
             (["--bogus"], 2, "stderr", "option inconnue : bogus")]
    for args, status, stream, text in cases:
        result = run(["wine", exe, *args])
        out = getattr(result, stream).decode("utf-8", errors="replace")
        if result.returncode != status or text not in out:
            raise Failure(f"{' '.join(args)}: status {result.returncode}, {stream} {out!r}")
    path = os.path.join(build, "version.txt")
    with open(path, "wb") as f:
        run(["wine", exe, "--help"], stdout=f)
    with open(path, "rb") as f:
        if "Sans option, la fenêtre" not in f.read().decode("utf-8", errors="replace"):
            raise Failure("--help into a file: not the French text in UTF-8")


def no_device(exe):
    """The one start-up message, then a window that stays and plays without a
    box per key; closed, the program ends cleanly."""
    app = WineApp(exe)
    try:
        box = wait_for("the start-up message", app.box, timeout=60, interval=0.1)
        main = wait_for("the main window", app.main_window, timeout=10)
        app.key(box, "Return")
        wait_for("the message to close", lambda: app.box() is None, timeout=10)
        app.key(main, *["q", "s", "d"] * 3)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if app.box():
                raise Failure("a message box came up for a key press")
            time.sleep(0.1)
        app.close()
    finally:
        app.stop()


def window(exe, build):
    """The window: its size as on Linux, above the others; the Options
    dialog lists the mapper and OK stores the choice in the registry; the
    About box; a screenshot for the eye."""
    app = WineApp(exe)
    try:
        box = wait_for("the start-up message", app.box, timeout=60, interval=0.1)
        app.key(box, "Return")
        main = wait_for("the main window", app.main_window, timeout=10)
        _, _, width, height = geometry(main)
        if width != MAIN_WIDTH or height < CONTENT_HEIGHT + 15:
            raise Failure(f"main window {width}x{height}, expected {MAIN_WIDTH} wide")
        wait_for("the window to stay above the others", lambda: "_NET_WM_STATE_ABOVE" in
                 x("xprop", "-id", main, "_NET_WM_STATE"), timeout=10)
        left, top, width, height = geometry(main)
        run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
             os.path.join(build, "screenshot-wine.png")])

        app.menu(main, 25, 1)  # Fichiers › Sortie MIDI
        dialog = wait_for("the Options dialog", lambda: app.active_named("Options"), timeout=15)
        app.key(dialog, "space")  # OK, which has the focus: the first entry chosen
        wait_for("the dialog to close", lambda: app.active_named("Options") is None, timeout=10)
        stored = wait_for("the choice in the registry", lambda: registry(SETTINGS_KEY),
                          timeout=10)
        if not any("Sortie_Dev" in line and "REG_SZ" in line for line in stored) or \
                not any("Sortie_Nom" in line and MAPPER in line for line in stored):
            raise Failure(f"registry after OK: {stored}")

        app.menu(main, 73, 2)  # ? › A Propos de ..
        about = wait_for("the About box", lambda: next(
            (w for w, g in app.windows() if g[2:] == ABOUT_SIZE), None), timeout=15)
        app.key(about, "Escape")
        wait_for("the About box to close", lambda: not any(
            g[2:] == ABOUT_SIZE for _, g in app.windows()), timeout=10)
        app.close()
    finally:
        app.stop()


def installer(setup):
    """Installed silently, started from where it was put, removed silently:
    nothing left but the player's settings."""
    prefix = os.environ["WINEPREFIX"]
    result = run(["wine", setup, "/S"], timeout=120)
    if result.returncode != 0:
        raise Failure(f"the installer exited with {result.returncode}")
    installed = os.path.join(prefix, PROGRAM_FILES)
    for path in (os.path.join(installed, "tessaline.exe"), os.path.join(installed, "uninstall.exe"),
                 os.path.join(prefix, START_MENU)):
        if not os.path.exists(path):
            raise Failure(f"not installed: {path}")
    entry = registry(UNINSTALL_KEY) or []
    if not any("UninstallString" in line for line in entry):
        raise Failure(f"no uninstaller in Add/Remove Programs: {entry}")
    version = run(["wine", os.path.join(installed, "tessaline.exe"), "--version"])
    if b"Tessaline 1.0" not in version.stdout:
        raise Failure(f"the installed program answers {version.stdout!r}")

    run(["wine", os.path.join(installed, "uninstall.exe"), "/S"], timeout=120)
    # The uninstaller runs from a copy of itself, and ends after this returns.
    wait_for("the program's folder to go", lambda: not os.path.exists(installed), timeout=60,
             interval=0.2)
    if os.path.exists(os.path.join(prefix, START_MENU)):
        raise Failure("the Start menu entry is still there")
    if registry(UNINSTALL_KEY) is not None:
        raise Failure("the Add/Remove Programs entry is still there")
    if registry(SETTINGS_KEY) is None:
        raise Failure("the player's settings went with the program")


def main():
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    exe = os.path.join(build, "tessaline.exe")
    setup = os.path.join(build, "tessaline-1.0-setup.exe")
    cases = [("the command line answers in the shell", lambda: command_line(exe, build)),
             ("no MIDI device: one message, the window stays", lambda: no_device(exe)),
             ("the window, above, its menus and dialogs", lambda: window(exe, build)),
             ("installed and removed silently", lambda: installer(setup))]
    return run_cases([c for c in cases if not wanted or any(w in c[0] for w in wanted)])


if __name__ == "__main__":
    sys.exit(main())
