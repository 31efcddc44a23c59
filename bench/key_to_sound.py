#!/usr/bin/env python3
"""A key press to its sound, and what the program costs at rest: Tessaline's
built-in synthesizer against VMPK playing its own FluidSynth, on one JACK
server (dummy driver, 48 kHz, 128-frame periods, realtime), same SoundFont,
both at velocity 64; start-up against a bare reference window.

Real key presses go through XTest to Xvfb (openbox managing the windows), on
a US layout; a JACK client listening to the player's audio ports stamps the
first sample above -60 dBFS on JACK's own clock, which is checked against
the clock the key presses are stamped with. The players take turns, a few
rounds each, and the figures are pooled.

Per round and player:
- key press -> first sound, a number of presses, each struck into silence at
  a random point of JACK's cycle;
- idle: CPU time of all the player's threads, and their wake-ups, over 20 s
  once the last note's tail has died away (sound ready, nothing playing);
- the first note after 30 s of silence;
- start-up: from starting the process to its window active with the
  keyboard, the bare reference window (bench/key_reference.cpp) measured the
  same way.

    key_to_sound.py BUILD_DIR [--rounds N] [--presses N] [--idle S]

VMPK (Debian package vmpk) is a peer to measure against: scripts/install-deps
--bench installs it.
"""

import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import e2e  # noqa: E402
from key_latency import XTest, jack_clock, percentile  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
C3_PLACE = 38   # Tessaline's C3 (MIDI 60), the "A" place
VMPK_KEY = 52   # VMPK's first key on a US layout ("Z"), C3 (MIDI 60) at base octave 4


class Player:
    def __init__(self, session, name):
        self.session, self.name = session, name
        self.proc = None

    def start(self):
        raise NotImplementedError

    def stop(self):
        if self.proc:
            self.proc.stop()


class Tessaline(Player):
    title, ports_prefix, key = "Tessaline", "Tessaline-synth:", C3_PLACE

    def start(self):
        config = os.path.join(self.session.tmp, f"tessaline-{time.monotonic_ns()}")
        env = dict(self.session.env, XDG_CONFIG_HOME=config)
        env.pop("TESSALINE_AUDIO", None)
        self.proc = e2e.Process("tessaline", [os.path.join(self.session.build, "tessaline")],
                                env)


class Vmpk(Player):
    title, ports_prefix, key = "Virtual MIDI Piano Keyboard", "fluidsynth:", VMPK_KEY

    def start(self):
        config = os.path.join(self.session.tmp, f"vmpk-{time.monotonic_ns()}")
        os.makedirs(os.path.join(config, "vmpk.sourceforge.net"))
        with open(os.path.join(config, "vmpk.sourceforge.net", "VMPK.conf"), "w") as f:
            # The same note, velocity and gain as Tessaline's: how soon a
            # note passes -60 dBFS depends on its sample's attack and level.
            f.write("[Preferences]\nVelocity=64\nBaseOctave=4\n"
                    "[Connections]\nOutputDriver=FluidSynth\nOutPort=FluidSynth\n"
                    f"[FluidSynth]\nAudioDriver=jack\nGain=0.9\n"
                    f"InstrumentsDefinition={SOUNDFONT}\n")
        self.proc = e2e.Process("vmpk", ["vmpk"], dict(self.session.env, XDG_CONFIG_HOME=config))


class Reference(Player):
    title = "Reference"

    def start(self):
        self.proc = e2e.Process("reference", [os.path.join(self.session.build, "key_reference"),
                                              "receiver:in"], self.session.env)


def focused_window(session, player):
    """The player's window, once it is active and has the keyboard."""
    if not player.proc.running():
        raise e2e.Failure(f"{player.name} exited: {player.proc.snapshot()[-10:]}")
    active = session.run(["xdotool", "getactivewindow"]).strip()
    if not active or player.title not in session.run(["xdotool", "getwindowname", active]):
        return None
    return active if session.run(["xdotool", "getwindowfocus"]).strip() == active else None


def on_screen(session, player):
    if not player.proc.running():
        raise e2e.Failure(f"{player.name} exited: {player.proc.snapshot()[-10:]}")
    return session.run(["xdotool", "search", "--onlyvisible", "--name",
                        f"^{player.title}$"]).strip()


def start_up(session, player):
    """Milliseconds from starting the player to its window on screen, and
    to the window active with the keyboard (ready to play)."""
    begun = time.monotonic()
    player.start()
    e2e.wait_for(f"{player.name}'s window on screen", lambda: on_screen(session, player),
                 timeout=30, interval=0.002)
    shown = time.monotonic()
    e2e.wait_for(f"{player.name}'s window with the keyboard",
                 lambda: focused_window(session, player), timeout=30, interval=0.002)
    return (shown - begun) * 1000, (time.monotonic() - begun) * 1000


class Listener(e2e.Process):
    def __init__(self, session, ports):
        super().__init__("onset", [os.path.join(session.build, "jack_onset_listener"),
                                   f"onset-{time.monotonic_ns() % 100000}", *ports], session.env)
        e2e.wait_for("the onset listener", lambda: "ready" in self.snapshot()
                     or (not self.running() and _raise(f"listener: {self.snapshot()}")))
        self.mark = len(self.snapshot())

    def onsets_since(self, mark):
        """(start, heard) on JACK's clock in microseconds, for each sound."""
        return [(int(f[1]), int(f[2])) for f in (line.split() for line in self.snapshot()[mark:])
                if f[0] == "onset"]

    def wait_quiet(self, timeout=10.0):
        """Until the last sound has died away below -60 dBFS."""
        def quiet():
            lines = [line for line in self.snapshot() if line.split()[0] in ("onset", "quiet")]
            return not lines or lines[-1].startswith("quiet")
        e2e.wait_for("silence at the listener", quiet, timeout=timeout, interval=0.005)


def _raise(text):
    raise e2e.Failure(text)


def strike(xtest, listener, key, clock, hold=0.08):
    """One key press into silence; its latencies in ms to the note's start
    and to its first sample above -60 dBFS, or None when nothing was heard
    within half a second."""
    listener.wait_quiet()
    time.sleep(random.uniform(0.05, 0.0527))  # any point of JACK's 2.67 ms cycle
    mark = len(listener.snapshot())
    sent = xtest.key(key, True, clock)
    try:
        onset = e2e.wait_for("the sound", lambda: listener.onsets_since(mark),
                             timeout=0.5, interval=0.002)[0]
    except e2e.Failure:
        onset = None
    time.sleep(hold)
    xtest.key(key, False, clock)
    return None if onset is None else tuple((t * 1000 - sent) / 1e6 for t in onset)


def threads_cpu(pid):
    """CPU nanoseconds of all the process's threads, and their context switches."""
    cpu = switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except FileNotFoundError:
            pass
    return cpu, switches


def idle_cost(pid, seconds):
    cpu0, sw0 = threads_cpu(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    cpu1, sw1 = threads_cpu(pid)
    elapsed = time.monotonic() - t0
    return 100 * (cpu1 - cpu0) / 1e9 / elapsed, (sw1 - sw0) / elapsed


def round_of(session, xtest, clock, player, presses, idle_s, results):
    startup = start_up(session, player)
    try:
        ports = e2e.wait_for(f"{player.name}'s audio ports", lambda: [
            p for p in session.jack_ports() if p.startswith(player.ports_prefix)], timeout=10)
        listener = Listener(session, ports[:2])
        session.processes.append(listener)
        try:
            time.sleep(0.3)
            # Strike until heard: from then on the window has the keyboard.
            e2e.wait_for(f"{player.name}'s first note",
                         lambda: strike(xtest, listener, player.key, clock) is not None,
                         timeout=15, interval=0.1)
            started, heard, missed = [], [], 0
            for _ in range(presses):
                latency = strike(xtest, listener, player.key, clock)
                if latency is None:
                    missed += 1
                else:
                    started.append(latency[0])
                    heard.append(latency[1])
            listener.wait_quiet()
            time.sleep(2)  # the effects' tails, below the listener's threshold
            cpu, wakeups = idle_cost(player.proc.proc.pid, idle_s)
            time.sleep(max(0.0, 30 - idle_s - 2))
            after_silence = strike(xtest, listener, player.key, clock)
        finally:
            listener.stop()
            session.processes.remove(listener)
    finally:
        player.stop()
    r = results.setdefault(player.name, {"start": [], "press": [], "missed": 0, "cpu": [],
                                         "wakeups": [], "after": [], "startup": []})
    r["start"] += started
    r["press"] += heard
    r["missed"] += missed
    r["cpu"].append(cpu)
    r["wakeups"].append(wakeups)
    r["after"].append(after_silence)
    r["startup"].append(startup)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--idle", type=float, default=20)
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    session = e2e.Session(build, realtime=True)
    results = {}
    startups = {"Tessaline": [], "reference": []}
    try:
        session.start()
        session.layout("us")
        probe = Listener(session, [])
        clock, clock_name = jack_clock(probe)
        probe.stop()
        xtest = XTest(session.env["DISPLAY"])
        players = [Tessaline(session, "Tessaline"), Vmpk(session, "VMPK + FluidSynth")]
        for _ in range(args.rounds):
            for player in players:
                round_of(session, xtest, clock, player, args.presses, args.idle, results)
        # Start-up against the bare window, taking turns.
        for _ in range(args.starts):
            for player in (Tessaline(session, "Tessaline"), Reference(session, "reference")):
                startups[player.name].append(start_up(session, player))
                player.stop()
    finally:
        session.stop()

    print(f"JACK dummy 48 kHz, 128-frame periods (2.67 ms), realtime; JACK's clock is "
          f"{clock_name}; {args.rounds} rounds of {args.presses} presses each\n")
    print("| | key → first sound (-60 dBFS), median | 95th pct. | max "
          "| key → note's start (-100 dBFS), median | 95th pct. | missed "
          "| idle CPU, % of one core | wake-ups/s | first note after 30 s silence (-60 dBFS) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, r in results.items():
        press, start = r["press"], r["start"]
        after = ", ".join("—" if a is None else f"{a[1]:.2f}" for a in r["after"])
        print(f"| {name} | {statistics.median(press):.2f} ms | {percentile(press, 95):.2f} ms | "
              f"{max(press):.2f} ms | {statistics.median(start):.2f} ms | "
              f"{percentile(start, 95):.2f} ms | {r['missed']} | "
              f"{' / '.join(f'{c:.2f}' for c in r['cpu'])} | "
              f"{' / '.join(f'{w:.0f}' for w in r['wakeups'])} | {after} ms |")
    print("\n| start-up to the window with the keyboard | median | min | max |")
    print("|---|---|---|---|")
    for name, times in startups.items():
        print(f"| {name} | {statistics.median(times):.0f} ms | {min(times):.0f} ms | "
              f"{max(times):.0f} ms |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
