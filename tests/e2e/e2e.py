#!/usr/bin/env python3
"""Tessaline end to end, as a player meets it.

Starts its own X server (Xvfb) with a window manager (openbox), a French
keyboard layout, a JACK server (dummy driver) and the project's JACK MIDI
recorders, then runs build/tessaline once per scenario and drives it with
xdotool: numeric X keycodes for the keys, real clicks at the widgets'
places. What the recorders received is compared byte for byte.

    e2e.py BUILD_DIR [SCENARIO ...]

Every wait is bounded; a wait that runs out fails with what it waited for.
Every process started here is stopped by its PID at the end, also on failure.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

JACK_SERVER = "tessaline-e2e"
CONTENT_HEIGHT = 171  # the window's inner area below the menu bar, in pixels


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def settle():
    # The window manager has given the window the focus; Qt learns it from
    # the next events it reads. A key sent before then would be lost, as it
    # would for a player who typed before the window came up.
    time.sleep(0.5)


_libc = ctypes.CDLL("libc.so.6", use_errno=True)
# What the children start and leave behind comes back to this driver, which
# reaps it, instead of lingering as zombies under an init that may not reap.
_libc.prctl(36, 1)  # PR_SET_CHILD_SUBREAPER


def _child_setup():
    # The child gets SIGTERM if this driver dies, whatever the reason, and
    # leads a process group of its own: stopping it stops whatever it
    # started too (a compositor's X server, a launcher's bus).
    _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    os.setpgid(0, 0)


def _group_members(pgid):
    """The live processes of a process group, and its zombies."""
    live, zombies = [], []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid:
            (zombies if fields[0] == "Z" else live).append((int(entry), int(fields[1])))
    return live, zombies


def _signal_group(pgid, number):
    try:
        os.killpg(pgid, number)
    except ProcessLookupError:
        pass


def stop_process(proc, bound=3.0, first=signal.SIGTERM):
    """`first` (SIGTERM unless told) to its process group, SIGKILL after
    `bound` seconds; waits, bounded, until the process and everything it
    started are gone."""
    pgid = proc.pid
    _signal_group(pgid, first)
    try:
        proc.wait(bound)
    except subprocess.TimeoutExpired:
        _signal_group(pgid, signal.SIGKILL)
        proc.wait(bound)
    deadline = time.monotonic() + 2 * bound
    killed = False
    while True:
        live, zombies = _group_members(pgid)
        for pid, parent in zombies:
            if parent == os.getpid() and pid != proc.pid:
                os.waitpid(pid, os.WNOHANG)
        if not live:
            return
        if time.monotonic() > deadline - bound and not killed:
            _signal_group(pgid, signal.SIGKILL)
            killed = True
        if time.monotonic() > deadline:
            raise Failure(f"still running after {2 * bound:g} s: {[pid for pid, _ in live]}")
        time.sleep(0.02)


class Process:
    """A child process whose output lines are collected as they come."""

    def __init__(self, name, argv, env):
        self.name = name
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     text=True, preexec_fn=_child_setup)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def running(self):
        return self.proc.poll() is None

    def stop(self, first=signal.SIGTERM, bound=3.0):
        stop_process(self.proc, bound=bound, first=first)


class Recorder(Process):
    """A MIDI recorder, or with `sources` an audio one listening to those
    JACK ports (with `raw` a file, it also writes what it hears there)."""

    def __init__(self, build, client, env, sources=(), raw=None):
        tool = "jack_audio_recorder" if sources else "jack_midi_recorder"
        options = ["--raw", raw] if raw else []
        super().__init__(client, [os.path.join(build, tool), client, *options, *sources], env)
        wait_for(f"the {client} recorder to be ready", lambda: "ready" in self.snapshot()
                 or (not self.running() and self._gone()))
        self.mark()

    def _gone(self):
        raise Failure(f"the {self.name} recorder exited: {self.snapshot()}")

    def mark(self):
        self._start = len(self.snapshot())

    def received(self):
        return self.snapshot()[self._start:]


class Session:
    """The X server, window manager, layout, JACK server and recorders."""

    # The JACK server runs real-time: a period its threads wait for the CPU
    # behind a parallel build is an xrun, and a message written in that cycle
    # never reaches its reader (JACK's own rule, whatever the writer does).
    def __init__(self, build, with_jack=True, realtime=True):
        self.build = build
        self.with_jack = with_jack
        self.realtime = realtime
        # Seconds the program has to end on SIGTERM before it counts as hung.
        self.exit_bound = 3.0
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix="tessaline-e2e-")
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update({"JACK_DEFAULT_SERVER": JACK_SERVER, "JACK_NO_START_SERVER": "1",
                         # What the program opened, and each key it took
                         # with the messages it sent: a message that never
                         # comes is then told apart from a key that never
                         # reached the program.
                         "QT_LOGGING_RULES": "tessaline.window.info=true;"
                                             "tessaline.keys.info=true",
                         "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.tmp,
                         "XDG_CONFIG_HOME": os.path.join(self.tmp, "none")})

    def start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp"], pass_fds=[write_fd],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=_child_setup)
        self.processes.append(_Wrapped("Xvfb", xvfb))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Failure("timed out after 10 s waiting for Xvfb to give its display")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb exited before giving its display")
            number += chunk
        os.close(read_fd)
        self.env["DISPLAY"] = ":" + number.decode().strip()

        self.processes.append(Process("openbox", ["openbox"], self.env))
        # A machine's first X session, cold from disk, once took more than 20 s here.
        wait_for("openbox to manage the screen",
                 lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]),
                 timeout=60)
        self.layout("fr")
        if not self.with_jack:
            return

        self.start_jack()
        self.receiver = Recorder(self.build, "receiver", self.env)
        self.other = Recorder(self.build, "other", self.env)
        self.processes += [self.receiver, self.other]
        # One start and stop before the scenarios: the first window of a new
        # X session meets the window manager's own settling in.
        App(self, None).stop()

    def start_jack(self, meanwhile=None):
        """The JACK server (dummy driver, 48 kHz, 128-frame periods), once it
        accepts clients; `meanwhile` runs as soon as it is launched."""
        self.processes.append(Process("jackd", ["jackd", "--realtime" if self.realtime else
                                                "--no-realtime", "-n", JACK_SERVER,
                                                "-d", "dummy", "-r", "48000", "-p", "128"],
                                      self.env))
        if meanwhile:
            meanwhile()
        wait_for("jackd to accept clients",
                 lambda: subprocess.run(["jack_lsp"], env=self.env, capture_output=True)
                 .returncode == 0, timeout=10, interval=0.05)

    def stop_process(self, name, first=signal.SIGTERM):
        """Stops the started process called `name` by its PID, with the
        signal `first` (SIGKILL: gone without a word to its clients)."""
        process = next(p for p in self.processes if p.name == name)
        process.stop(first)
        self.processes.remove(process)

    def stop(self):
        for process in reversed(self.processes):
            process.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run(self, argv):
        try:
            result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                    timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure(f"timed out after 10 s waiting for {' '.join(argv)}")
        return result.stdout

    def layout(self, name):
        subprocess.run(["setxkbmap", name], env=self.env, check=True, timeout=10)

    def jack_ports(self):
        return self.run(["jack_lsp"]).split("\n")

    def connected_to(self, port):
        """The ports connected to `port`, "client:port" each."""
        lines = self.run(["jack_lsp", "-c", port]).split("\n")
        return [l.strip() for l in lines[1:] if l.startswith((" ", "\t")) and l.strip()]


def geometry(run, window):
    """x, y, width, height of an X window's inner area; zeros when it is
    gone. `run` runs a command and returns its output."""
    # xwininfo, not xdotool: under a reparenting window manager xdotool
    # counts the frame's offset twice.
    info = {}
    for line in run(["xwininfo", "-id", window]).split("\n"):
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    try:
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))
    except (KeyError, ValueError):
        return 0, 0, 0, 0


class _Wrapped:
    def __init__(self, name, proc):
        self.name, self.proc = name, proc

    def stop(self, first=signal.SIGTERM, bound=3.0):
        stop_process(self.proc, bound=bound, first=first)


class App:
    """build/tessaline with its own settings folder."""

    # Places of the widgets, in pixels from the inner area's top-left corner.
    PLACES = {
        "VScroll1.up": (8, 5), "VScroll2.up": (41, 5), "VScroll4.up": (77, 5),
        "Label1": (25, 14), "DevantX": (114, 14), "Command2": (184, 14),
        "key1": (16, 76), "key0.low": (10, 136), "key2.low": (26, 136),
        "Combo1": (40, 155), "Slider1": (103, 158),
    }

    def __init__(self, session, stored, config=None, first="main", name=None):
        """Starts the program with the stored setting `stored` (None: no
        settings file; a text: the device, Sortie_Dev; a dict: those keys of
        section Options) and the chosen device's name `name` beside it, or
        with the settings folder `config` of an earlier run. `started_in` is
        the time to its window shown and active; with first="box", to its
        start-up error box shown and active instead."""
        self.session = session
        if config is None:
            config = os.path.join(session.tmp, f"config-{time.monotonic_ns()}")
            if stored is not None:
                values = stored if isinstance(stored, dict) else {"Sortie_Dev": stored}
                os.makedirs(os.path.join(config, "Tessaline"))
                with open(os.path.join(config, "Tessaline", "Tessaline.conf"), "w") as f:
                    f.write("[Options]\n" + "".join(f'{key}="{value}"\n'
                                                   for key, value in values.items()))
                    if name is not None:
                        f.write(f'Sortie_Nom={name}\n')
        self.config = config
        env = dict(session.env, XDG_CONFIG_HOME=config)
        begun = time.monotonic()
        self.process = Process("tessaline", [os.path.join(session.build, "tessaline")], env)
        if first == "box":
            self.box = wait_for("the start-up error box", lambda: self.active_box(200),
                                timeout=20, interval=0.01)
            self.window = wait_for("the main window on screen", lambda: [
                w for w in self.xdotool("search", "--onlyvisible", "--name", "^Tessaline$").split()
                if self.geometry(w)[2] == 198][0:1], timeout=5)[0]
        else:
            self.window = wait_for("the main window to be shown and active", self._active_main,
                                   timeout=20, interval=0.01)
            self.wait_keys_play(0)
        self.started_in = time.monotonic() - begun
        settle()
        self.refresh()

    def keys_play_count(self):
        return sum("les touches jouent" in line for line in self.process.snapshot())

    def letters_count(self):
        return sum("lettres des touches" in line for line in self.process.snapshot())

    def wait_keys_play(self, before):
        """Waits until the key strip has taken the keyboard more often than
        `before` times: the program says so once Qt has the focus there."""
        wait_for("the computer keyboard to play",
                 lambda: self.keys_play_count() > before, timeout=10, interval=0.01)

    def active_box(self, width):
        """The active window, when it is a window of the program's other than
        the main one: a message box (`width` its least width) or a dialog."""
        if not self.process.running():
            raise Failure(f"tessaline exited: {self.process.snapshot()}")
        active = self.xdotool("getactivewindow").strip()
        if active and self.geometry(active)[2] not in (0, 198) \
                and self.geometry(active)[2] >= width:
            return active
        return None

    def _active_main(self):
        if not self.process.running():
            raise Failure(f"tessaline exited at start-up: {self.process.snapshot()}")
        active = self.xdotool("getactivewindow").strip()
        # The window manager says it is active, and the X server sends it the
        # keyboard: a key typed before then would go elsewhere.
        if active and self.xdotool("getwindowname", active).strip() == "Tessaline" \
                and self.geometry(active)[2] == 198 \
                and self.xdotool("getwindowfocus").strip() == active:
            return active
        return None

    def xdotool(self, *args):
        return self.session.run(["xdotool", *args])

    def geometry(self, window):
        return geometry(self.session.run, window)

    def refresh(self):
        x, y, width, height = self.geometry(self.window)
        self.origin = (x, y + height - CONTENT_HEIGHT)
        self.top = (x, y)

    def at(self, place):
        dx, dy = self.PLACES[place]
        return self.origin[0] + dx, self.origin[1] + dy

    def click(self, place, button=1):
        x, y = self.at(place)
        self.xdotool("mousemove", str(x), str(y), "sleep", "0.05", "click", str(button))

    def above(self):
        return "_NET_WM_STATE_ABOVE" in self.session.run(
            ["xprop", "-id", self.window, "_NET_WM_STATE"])

    def stored(self):
        path = os.path.join(self.config, "Tessaline", "Tessaline.conf")
        with open(path) as f:
            return f.read()

    def stop(self):
        """Ends the program as the session would (SIGTERM: it closes its
        window) and fails if it did not end cleanly, sanitizer reports
        included."""
        begun = time.monotonic()
        self.process.stop(bound=self.session.exit_bound)
        code = self.process.proc.returncode
        if code != 0:
            raise Failure(f"tessaline exited with code {code}, "
                          f"{time.monotonic() - begun:.1f} s after SIGTERM: "
                          + "\n".join(self.process.snapshot()[-30:]))


def step(app, session, action):
    """Carries out one step of a scenario; returns nothing or raises Failure."""
    verb, _, arg = action.partition(" ")
    if verb == "key":
        app.xdotool("key", arg)
    elif verb == "down":
        app.xdotool("keydown", arg)
    elif verb == "up":
        app.xdotool("keyup", arg)
    elif verb == "keys":   # keysym names, for the menus and dialogs
        app.xdotool("key", *arg.split())
    elif verb == "strokes":  # keycode, count: presses and releases back to back
        code, count = arg.split()
        app.xdotool(*(["keydown", code, "keyup", code] * int(count)))
    elif verb == "sleep":
        time.sleep(float(arg))
    elif verb == "click":
        app.click(arg)
    elif verb == "drag":   # from a place to dx pixels right
        place, dx = arg.split()
        x, y = app.at(place)
        app.xdotool("mousemove", str(x), str(y), "sleep", "0.05", "mousedown", "1",
                    "mousemove", str(x + int(dx) // 2), str(y), "sleep", "0.05",
                    "mousemove", str(x + int(dx)), str(y), "sleep", "0.05", "mouseup", "1")
    elif verb == "layout":
        # A key struck while the program still takes in the new keymap can
        # be lost on the way: go on once it shows the new letters.
        before = app.letters_count()
        session.layout(arg)
        wait_for("the letters of the new layout", lambda: app.letters_count() > before)
    elif verb == "menu":   # open a menu entry of "Fichiers" by its rank
        app.focus_mark = app.keys_play_count()
        app.xdotool("mousemove", str(app.top[0] + 25), str(app.top[1] + 10), "sleep", "0.05",
                    "click", "1")
        time.sleep(0.3)
        app.xdotool("key", *(["Down"] * int(arg)), "Return")
    elif verb == "instrument":  # Fichiers › Instrument › a family's entry, ranks from 0
        family, entry = (int(n) for n in arg.split())
        step(app, session, "menu 2")
        app.xdotool("key", *(["Down"] * family), "Right", *(["Down"] * entry), "Return")
    elif verb == "kit":  # Fichiers › Instrument › a kit, on channel 10, rank from 0
        step(app, session, "menu 2")
        app.xdotool("key", *(["Down"] * int(arg)), "Return")
    elif verb == "about":  # open the About box from the "?" menu
        app.xdotool("mousemove", str(app.top[0] + 73), str(app.top[1] + 10), "sleep", "0.05",
                    "click", "1")
        time.sleep(0.3)
        app.xdotool("key", "Down", "Down", "Return")
        wait_for("the About box", lambda: app.geometry(app.xdotool("getactivewindow").strip()
                                                       or "0")[2:] == (255, 95))
    elif verb == "box":  # wait for a message box to be active
        wait_for("a message box", lambda: app.active_box(200))
        app.focus_mark = app.keys_play_count()  # as for the dialog
    elif verb == "dialog":  # wait for the Options dialog to be active
        wait_for("the Options dialog", lambda: app.xdotool(
            "getwindowname", app.xdotool("getactivewindow").strip() or "0").strip() == "Options")
        # The menu closing gave the strip the focus back before the dialog
        # came: only a focus after the dialog tells that the keys play again.
        app.focus_mark = app.keys_play_count()
    elif verb == "main":   # wait for the main window to be active again
        wait_for("the main window to be active again",
                 lambda: app.xdotool("getactivewindow").strip() == app.window)
        app.wait_keys_play(app.focus_mark)
        settle()
    elif verb == "above":
        wait_for(f"the window to be {'' if arg == 'yes' else 'not '}on top",
                 lambda: app.above() == (arg == "yes"), timeout=5)
    else:
        raise Failure(f"unknown step {action!r}")


def notes_off():
    return [f"{0x80 + i // 128:02X} {i % 128:02X} 00" for i in range(2048)]


# name, stored setting (None: no settings file), steps, recorder, expected lines
SCENARIOS = [
    ("right after start", " 1", ["key 38"], "receiver", ["90 3C 40", "80 3C 00"]),
    ("a key held a second", " 1", ["down 39", "sleep 1", "up 39"], "receiver",
     ["90 3E 40", "80 3E 00"]),
    # Back to back in one XTest burst: releases and presses that may share a
    # time stamp are real strokes, each with its Note Off.
    ("quick re-strikes of one key", " 1", ["strokes 38 4"], "receiver",
     ["90 3C 40", "80 3C 00"] * 4),
    ("unmapped keys", " 1", ["key 24", "key 27", "key 65", "key 38"], "receiver",
     ["90 3C 40", "80 3C 00"]),
    ("octave raised while held: the Note Off is the Note On's", " 1",
     ["down 38", "click VScroll4.up", "up 38"], "receiver", ["90 3C 40", "80 3C 00"]),
    ("velocity up, then a key", " 1", ["click VScroll2.up", "key 38"], "receiver",
     ["90 3C 41", "80 3C 00"]),
    ("channel up: keys silent until a label is clicked", " 1",
     ["click VScroll1.up", "key 38", "click Label1", "key 38"], "receiver",
     ["91 3C 40", "81 3C 00"]),
    ("controller chosen, slider moved and released", " 1",
     ["click Combo1", "keys Down Down Down Down Down Down", "drag Slider1 200"], "receiver",
     ["B0 07 7F"]),
    ("all notes off", " 1", ["click Command2"], "receiver", notes_off()),
    ("black key and the white key below it", " 1",
     ["click key1", "click key0.low", "click key2.low"], "receiver",
     ["90 3D 40", "80 3D 00", "90 3C 40", "80 3C 00", "90 3E 40", "80 3E 00"]),
    ("same places on a US layout", " 1",
     ["layout us", "key 38", "key 51", "key 35", "layout fr"], "receiver",
     ["90 3C 40", "80 3C 00", "90 4F 40", "80 4F 00", "90 4E 40", "80 4E 00"]),
    ("on top, Devant, and the Options dialog", " 1",
     ["above yes", "click DevantX", "above no", "menu 1", "dialog", "keys Escape", "main",
      "above yes", "key 38"], "receiver", ["90 3C 40", "80 3C 00"]),
    ("the Options dialog chooses another device, kept after a restart", " 1",
     ["menu 1", "dialog", "keys Tab Tab Down shift+Tab shift+Tab space", "main", "key 38"],
     "other", ["90 3C 40", "80 3C 00"]),
    # Fichiers › Instrument › Cordes › 41 Violon: family 5, its first entry.
    ("an instrument chosen, then a key; heard once before the first note after a restart",
     " 1", ["instrument 5 0", "main", "key 38"], "receiver", ["C0 28", "90 3C 40", "80 3C 00"]),
    ("an instrument on channel 3, after the channel selector", " 1",
     ["click VScroll1.up", "click VScroll1.up", "instrument 5 0", "click Label1", "main",
      "key 38"], "receiver", ["C2 28", "92 3C 40", "82 3C 00"]),
    ("a drum kit on channel 10", " 1",
     ["click VScroll1.up"] * 9 + ["kit 4", "click Label1", "main", "key 38"], "receiver",
     ["C9 19", "99 3C 40", "89 3C 00"]),
    ("an instrument reaches another device chosen in Options before its first note",
     " 1", ["instrument 5 0", "main", "menu 1", "dialog",
            "keys Tab Tab Down shift+Tab shift+Tab space", "main", "key 38"],
     None, {"receiver": ["C0 28"], "other": ["C0 28", "90 3C 40", "80 3C 00"]}),
]


def run_scenario(session, name, stored, steps, recorder_name, expected):
    """`recorder_name` and `expected`: the one recorder that hears the
    scenario and what it hears, the other hearing nothing; or None and what
    each recorder hears, by name."""
    heard = expected if recorder_name is None else {recorder_name: expected}
    recorders = {"receiver": session.receiver, "other": session.other}
    for recorder in recorders.values():
        recorder.mark()
    app = App(session, stored)
    try:
        if stored == " 1":
            # Start-up opened the first JACK port, the receiver: a key struck
            # before then would go elsewhere, whatever the test is about.
            try:
                wait_for("the program's port connected to the receiver at start-up",
                         lambda: [p for p in session.jack_ports()
                                  if p.startswith("Tessaline") and p.endswith(":out")
                                  and "receiver:in" in session.connected_to(p)])
            except Failure as failure:
                raise Failure(f"{failure}\n  the program said {app.process.snapshot()[-8:]}")
        for action in steps:
            step(app, session, action)
        for recorder_name, expected in heard.items():
            recorder = recorders[recorder_name]
            try:
                wait_for(f"{len(expected)} messages at {recorder_name}",
                         lambda: len(recorder.received()) >= len(expected), timeout=10)
            except Failure as failure:
                # What a lost message leaves to go on: the program's own
                # words, a box of its open or not, the server's last words.
                jackd = [p for p in session.processes if p.name == "jackd"]
                got = {name: recorder.received() for name, recorder in recorders.items()}
                raise Failure(f"{failure}\n  sent {steps}\n  received {_heard(got)}"
                              f"\n  the program said {app.process.snapshot()[-8:]}"
                              f"\n  a box of the program open: {app.active_box(0) is not None}"
                              f"\n  jackd said {jackd[0].snapshot()[-6:] if jackd else None}")
        time.sleep(0.3)  # anything extra arrives now
        got = {name: recorder.received() for name, recorder in recorders.items()}
        if got != {name: heard.get(name, []) for name in recorders}:
            raise Failure(f"sent {steps}\n  expected {_heard(heard)}\n  received {_heard(got)}")
        if name.startswith("the Options dialog"):
            check_restart(session, app)
        elif name.startswith("an instrument chosen"):
            check_instrument_restart(session, app)
    finally:
        app.stop()


def check_restart(session, app):
    stored = app.stored()
    if 'Sortie_Dev=" 2"' not in stored or "JACK : other:in" not in stored:
        raise Failure(f"the choice was not stored: {stored!r}")
    if "Instruments" in stored:
        raise Failure(f"an instrument stored though none was chosen: {stored!r}")
    app.stop()
    session.other.mark()
    again = App(session, None, config=app.config)
    try:
        again.xdotool("key", "38")
        try:
            wait_for("the note after a restart at the other recorder",
                     lambda: len(session.other.received()) >= 2, timeout=5)
        except Failure as failure:
            raise Failure(f"{failure}; the receiver got {session.receiver.received()}, "
                          f"the program said {again.process.snapshot()}")
        if session.other.received() != ["90 3C 40", "80 3C 00"]:
            raise Failure(f"after a restart received {session.other.received()}")
    finally:
        again.stop()


def check_instrument_restart(session, app):
    """The chosen instrument is stored, and after a restart the device hears
    it once, before the first note."""
    stored = app.stored()
    if "Instruments=1:41" not in stored:
        raise Failure(f"the instrument was not stored: {stored!r}")
    app.stop()
    session.receiver.mark()
    again = App(session, None, config=app.config)
    try:
        again.xdotool("key", "38", "key", "39")
        expected = ["C0 28", "90 3C 40", "80 3C 00", "90 3E 40", "80 3E 00"]
        wait_for("the notes after a restart", lambda: len(session.receiver.received())
                 >= len(expected), timeout=5)
        time.sleep(0.3)
        if session.receiver.received() != expected:
            raise Failure(f"after a restart received {session.receiver.received()}")
    finally:
        again.stop()


def run_quit(session):
    app = App(session, " 1")
    try:
        wait_for("the program's JACK port", lambda: any(
            p.startswith("Tessaline") and p.endswith(":out") for p in session.jack_ports()))
        step(app, session, "menu 3")
        wait_for("the program to end after Quitter", lambda: not app.process.running(),
                 timeout=10)
        wait_for("the program's JACK port to disappear", lambda: not any(
            p.startswith("Tessaline") and p.endswith(":out") for p in session.jack_ports()))
    finally:
        app.stop()


# What is open when the signal comes: stored setting, how the program is
# first seen, steps that open it.
SIGNAL_STATES = [
    ("the start-up error box", " -1", "box", []),
    # Text typed into the dialog's list chooses no device: sends then fail.
    ("the failure box", " 1", "main",
     ["menu 1", "dialog", "keys Tab Tab x shift+Tab shift+Tab space", "main", "click key1",
      "box"]),
    ("the Options dialog", " 1", "main", ["menu 1", "dialog"]),
    ("the About box", " 1", "main", ["about"]),
]


def run_signal(session, signal_name, state):
    """The signal ends the program within a bound, with status 0 and its
    output released, whatever window is open."""
    _, stored, first, steps = state
    app = App(session, stored, first=first)
    try:
        if stored == " 1":
            wait_for("the program's JACK port", lambda: any(
                p.startswith("Tessaline") and p.endswith(":out") for p in session.jack_ports()))
        for action in steps:
            step(app, session, action)
        begun = time.monotonic()
        app.process.proc.send_signal(getattr(signal, signal_name))
        wait_for(f"the program to end on {signal_name}", lambda: not app.process.running(),
                 timeout=3)
        took = time.monotonic() - begun
        code = app.process.proc.returncode
        if code != 0:
            raise Failure(f"exit status {code} after {signal_name}: {app.process.snapshot()[-10:]}")
        if any(p.startswith("Tessaline") and p.endswith(":out") for p in session.jack_ports()):
            raise Failure("the program's JACK port is still there")
        return took
    finally:
        app.stop()


def run_synth(session):
    app = App(session, None)
    listener = None
    try:
        ports = wait_for("the synthesizer's audio ports", lambda: [
            p for p in session.jack_ports() if p.startswith("Tessaline-synth:")], timeout=10)
        listener = Recorder(session.build, "listener", session.env, ports)
        time.sleep(0.3)
        if listener.received():
            raise Failure(f"sound before any key: {listener.received()[:3]}")
        app.xdotool("key", "38")
        wait_for("sound at the audio recorder after a key", listener.received, timeout=10)
    finally:
        if listener:
            listener.stop()
        app.stop()


def main():
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    session = Session(build)
    started = time.monotonic()
    failures = 0
    passed = 0
    try:
        session.start()
        runs = [(s[0], (lambda s=s: run_scenario(session, *s))) for s in SCENARIOS]
        runs += [("Quitter ends the program and its JACK port goes", lambda: run_quit(session)),
                 ("the built-in synthesizer is heard", lambda: run_synth(session))]
        runs += [(f"{name} with {state[0]} open",
                  lambda name=name, state=state: run_signal(session, name, state))
                 for state in SIGNAL_STATES for name in ("SIGTERM", "SIGINT", "SIGHUP")]
        for name, run in runs:
            if wanted and not any(w in name for w in wanted):
                continue
            begun = time.monotonic()
            try:
                run()
                passed += 1
                print(f"PASS {name} ({time.monotonic() - begun:.1f} s)", flush=True)
            except Failure as failure:
                failures += 1
                print(f"FAIL {name}: {failure}", flush=True)
    except Failure as failure:
        failures += 1
        print(f"FAIL setting up: {failure}", flush=True)
    finally:
        session.stop()
    print(f"{passed} passed, {failures} failed ({time.monotonic() - started:.0f} s)")
    return 1 if failures or not passed else 0


def run_cases(cases):
    """Runs (name, callable) pairs, each to its end; prints PASS (with what
    the case returned, if anything) or FAIL per case, then the closing
    count. Returns the exit status."""
    passed = failed = 0
    for name, case in cases:
        begun = time.monotonic()
        try:
            what = case()
            passed += 1
            detail = f": {what}" if isinstance(what, str) else ""
            print(f"PASS {name}{detail} ({time.monotonic() - begun:.1f} s)", flush=True)
        except Failure as failure:
            failed += 1
            print(f"FAIL {name}: {failure}", flush=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def _heard(by_recorder):
    return {name: _short(lines) for name, lines in by_recorder.items()}


def _short(lines):
    return lines if len(lines) <= 8 else lines[:4] + [f"... {len(lines) - 8} more ..."] + lines[-4:]


if __name__ == "__main__":
    sys.exit(main())
