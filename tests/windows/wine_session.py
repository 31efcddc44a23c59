#!/usr/bin/env python3
"""A Windows desktop under Wine for the Windows build's tests: an X server
(Xvfb) with a window manager (openbox) and a French keyboard layout, a Wine
prefix of the build's own, and its Wine server, kept running for the whole
command. Runs COMMAND in it and stops everything it started.

    wine_session.py BUILD_WINDOWS -- COMMAND [ARG ...]

COMMAND sees DISPLAY, WINEPREFIX and the rest in its environment; tests
started from it (CTest's, through tests/windows/wine-run) share them.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Failure, Process, wait_for  # noqa: E402


def wine_environment(base, prefix):
    env = {k: v for k, v in base.items()
           if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME")}
    env.update({
        "WINEPREFIX": prefix,
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No .NET or web engine installers: nothing here reaches the network.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        # A program of the windows subsystem logs to the debugger otherwise.
        "QT_FORCE_STDERR_LOGGING": "1",
    })
    return env


def start(build, prefix=None, boot_timeout=180):
    """The session, started; its environment is the Wine one. The prefix is
    the build's own unless another is given."""
    session = harness.Session(build, with_jack=False)
    try:
        session.start()
        prefix = prefix or os.path.join(os.path.abspath(build), "wine-prefix")
        session.env = wine_environment(session.env, prefix)
        session.wine_prefix = prefix
        _boot(session, boot_timeout)
    except BaseException:
        stop(session)
        raise
    return session


def _boot(session, boot_timeout):
    env = session.env
    prefix = env["WINEPREFIX"]
    os.makedirs(prefix, exist_ok=True)
    server = Process("wineserver", ["wineserver", "--foreground", "--persistent"], env)
    session.processes.append(server)
    # A new prefix takes some 10 s to fill; an existing one, a moment. Its
    # output goes to a file: Wine's services, which stay, inherit it.
    log = os.path.join(session.tmp, "wineboot.log")
    with open(log, "w") as out:
        try:
            code = subprocess.run(["wineboot", "--init"], env=env, stdout=out, stderr=out,
                                  timeout=boot_timeout, stdin=subprocess.DEVNULL).returncode
        except subprocess.TimeoutExpired:
            code = f"a time-out after {boot_timeout} s"
    if code != 0:
        with open(log) as f:
            raise Failure(f"wineboot failed ({code}): {f.read()[-2000:]}")
    wait_for("the Wine server", server.running, timeout=5)


def start_desktop(session, timeout):
    """Wine's desktop process (explorer.exe /desktop), started and waited
    for. The first program with a window starts it otherwise, and waits
    only 10 s for it before making the desktop window itself: in the
    emulated guest the desktop takes some 15 s, and the program's first
    window then depends on which of the two got there first: a window that
    sometimes never came at all. The starter Wine keeps beside it (start.exe)
    is a user of the desktop, so the desktop outlives the programs: Wine's
    server closes one that only its own process uses a second after the
    last other user goes."""
    desktop = Process("explorer.exe", ["wine", "explorer.exe", "/desktop"], session.env)
    session.processes.append(desktop)
    session.desktop = desktop
    wait_for("Wine's desktop", lambda: desktop_shown(session), timeout=timeout, interval=0.5)


def desktop_shown(session):
    """Wine's desktop windows on the X server (explorer.exe's)."""
    found = subprocess.run(["xdotool", "search", "--class", "^explorer\\.exe$"],
                           env=session.env, capture_output=True, timeout=30)
    return found.stdout.split()


def keep_desktop(session, timeout):
    """Wine's desktop, started again if it has ended since the last look:
    on Windows the desktop outlives every program, and a program started
    where Wine has none races Wine for it (above). Returns what was found,
    for the case to say; None when the desktop was there."""
    desktop = getattr(session, "desktop", None)
    if desktop and desktop.running() and desktop_shown(session):
        return None
    found = "its starter had ended" if desktop and not desktop.running() else "no window of it"
    if desktop:
        session.processes.remove(desktop)
        try:
            desktop.stop()
        except Failure as failure:  # what its group still held, now stopped
            found += f"; {failure}"
    start_desktop(session, timeout)
    return f"Wine's desktop had gone ({found}), started again"


def wine_processes(prefix):
    """The live processes running in `prefix`: the server and every Windows
    program, Wine's own services included."""
    marker = f"WINEPREFIX={prefix}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except (OSError, IndexError):
            continue
    return found


def stop(session):
    # Wine's own processes (its services, its desktop) leave with the server;
    # those that come back to this driver (a subreaper) are reaped here.
    env = session.env
    if not getattr(session, "wine_prefix", None):
        session.stop()
        return
    subprocess.run(["wineserver", "--kill"], env=env, capture_output=True, timeout=30)

    def gone():
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass
        return not wine_processes(env["WINEPREFIX"])
    try:
        wait_for("Wine's processes to end", gone, timeout=15, interval=0.05)
    finally:
        session.stop()


def main():
    if "--" not in sys.argv:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    build, command = sys.argv[1], sys.argv[split + 1:]
    try:
        session = start(build)
    except Failure as failure:
        print(f"FAIL setting up the Wine session: {failure}", flush=True)
        return 1
    try:
        return subprocess.run(command, env=session.env, stdin=subprocess.DEVNULL).returncode
    finally:
        stop(session)


if __name__ == "__main__":
    sys.exit(main())
