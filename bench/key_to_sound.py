#!/usr/bin/env python3
"""A key press to its sound, and what the program costs at rest: Tessaline's
built-in synthesizer against VMPK playing its own FluidSynth on the same
server, the same SoundFont (TimGM6mb), note (C3), velocity (64) and gain
(0.9); start-up against a bare reference window.

Real key presses go through XTest to Xvfb (openbox managing the windows), on
a US layout; a JACK client listening to the player's audio ports stamps,
on JACK's own clock (checked against the clock the key presses are stamped
with), the note's start (first sample above -100 dBFS) and the first sample
above -60 dBFS. How soon a note passes -60 dBFS is its sample's own attack:
C3 in TimGM6mb at velocity 64 takes 2.25 ms, whoever plays it. The players
take turns, a few rounds each, and the figures are pooled.

Per round and player:
- key press -> sound, a number of presses, each struck into silence at a
  random point of the server's cycle;
- idle: CPU time of all the player's threads, and their wake-ups, over 20 s
  once the last note's tail has died away (sound ready, nothing playing),
  beside the floor: a bare client of the same server playing silence;
- the first note after 30 s of silence.
Then, on JACK:
- each stage of a press in the program (build/key_stages: the same window
  and synthesizer, stamping each stage), from the key sent to the sound;
  with --instruments, by turns a press right after an instrument is chosen
  for it that the synthesizer has not played yet in this run, one right
  after choosing one it has (the same instruments), and a plain press;
- start-up, from starting the process to its window on screen and to the
  window active with the keyboard, against the bare reference window
  (bench/key_reference.cpp) measured the same way.

    key_to_sound.py BUILD_DIR [--stack jack|pipewire] [--rounds N] [--presses N]
                    [--idle S] [--starts N] [--instruments]

On JACK: the dummy driver, 48 kHz, 128-frame periods, realtime. On PipeWire:
PipeWire + WirePlumber with a null sink, the program on its own PipeWire
stream, VMPK and the listener through PipeWire's JACK (pw-jack). VMPK and
pw-jack are peers to measure against: scripts/install-deps --bench.
"""

import argparse
import os
import random
import statistics
import sys
import time
import wave

import results as bench_results

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import harness  # noqa: E402
from key_latency import XTest, jack_clock, percentile  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
C3_PLACE = 38   # Tessaline's C3 (MIDI 60), the "A" place
VMPK_KEY = 52   # VMPK's first key on a US layout ("Z"), C3 (MIDI 60) at base octave 4
SILENCE = "silence.wav"


class Player:
    title, key, through_jack = "", C3_PLACE, False

    def __init__(self, session, name, stack="jack"):
        self.session, self.name, self.stack = session, name, stack
        self.proc = None

    def argv(self):
        raise NotImplementedError

    def env(self):
        return self.session.env

    def start(self):
        argv = self.argv()
        if self.stack == "pipewire" and self.through_jack:
            argv = ["pw-jack", *argv]
        self.proc = harness.Process(self.name, argv, self.env())

    def stop(self):
        if self.proc:
            self.proc.stop()

    def ports(self):
        return [p for p in self.session.jack_ports() if p.startswith(self.ports_prefix)][:2]


class Tessaline(Player):
    title, through_jack = "Tessaline", False
    binary = "tessaline"

    @property
    def ports_prefix(self):
        return "Tessaline-synth:" if self.stack == "jack" else "Tessaline/"

    def env(self):
        config = os.path.join(self.session.tmp, f"tessaline-{time.monotonic_ns()}")
        return dict(self.session.env, XDG_CONFIG_HOME=config)

    def argv(self):
        return [os.path.join(self.session.build, self.binary)]


class Stages(Tessaline):
    binary = "key_stages"

    def __init__(self, session, name, instruments=False):
        super().__init__(session, name)
        self.instruments = instruments

    def argv(self):
        return super().argv() + (["--instruments"] if self.instruments else [])


class Vmpk(Player):
    title, key, through_jack, ports_prefix = "Virtual MIDI Piano Keyboard", VMPK_KEY, True, "fluidsynth:"

    def env(self):
        config = os.path.join(self.session.tmp, f"vmpk-{time.monotonic_ns()}")
        os.makedirs(os.path.join(config, "vmpk.sourceforge.net"))
        with open(os.path.join(config, "vmpk.sourceforge.net", "VMPK.conf"), "w") as f:
            # The same note, velocity and gain as Tessaline's: how soon a
            # note passes -60 dBFS depends on its sample's attack and level.
            f.write("[Preferences]\nVelocity=64\nBaseOctave=4\n"
                    "[Connections]\nOutputDriver=FluidSynth\nOutPort=FluidSynth\n"
                    f"[FluidSynth]\nAudioDriver=jack\nGain=0.9\n"
                    f"InstrumentsDefinition={SOUNDFONT}\n")
        return dict(self.session.env, XDG_CONFIG_HOME=config)

    def argv(self):
        return ["vmpk"]


class Reference(Player):
    title = "Reference"

    def argv(self):
        return [os.path.join(self.session.build, "key_reference"), "receiver:in"]


class Floor(Player):
    """A bare client of the server playing silence: what any player costs
    at rest there."""

    def argv(self):
        if self.stack == "jack":
            return [os.path.join(self.session.build, "jack_audio_client"), "floor", "--silence"]
        return ["pw-play", "--latency=256", os.path.join(self.session.tmp, SILENCE)]


def focused_window(session, player):
    """The player's window, once it is active and has the keyboard."""
    if not player.proc.running():
        raise harness.Failure(f"{player.name} exited: {player.proc.snapshot()[-10:]}")
    active = session.run(["xdotool", "getactivewindow"]).strip()
    if not active or player.title not in session.run(["xdotool", "getwindowname", active]):
        return None
    return active if session.run(["xdotool", "getwindowfocus"]).strip() == active else None


def on_screen(session, player):
    if not player.proc.running():
        raise harness.Failure(f"{player.name} exited: {player.proc.snapshot()[-10:]}")
    return session.run(["xdotool", "search", "--onlyvisible", "--name",
                        f"^{player.title}$"]).strip()


def start_up(session, player):
    """Milliseconds from starting the player to its window on screen, and
    to the window active with the keyboard (ready to play)."""
    begun = time.monotonic()
    player.start()
    harness.wait_for(f"{player.name}'s window on screen", lambda: on_screen(session, player),
                     timeout=30, interval=0.002)
    shown = time.monotonic()
    harness.wait_for(f"{player.name}'s window with the keyboard",
                     lambda: focused_window(session, player), timeout=30, interval=0.002)
    return (shown - begun) * 1000, (time.monotonic() - begun) * 1000


class Listener(harness.Process):
    def __init__(self, session, ports, stack):
        argv = [os.path.join(session.build, "jack_audio_client"),
                f"onset-{time.monotonic_ns() % 100000}", "--onsets", *ports]
        super().__init__("onset", ["pw-jack", *argv] if stack == "pipewire" else argv,
                         session.env)
        harness.wait_for("the onset listener", lambda: "ready" in self.snapshot()
                         or (not self.running() and _raise(f"listener: {self.snapshot()}")))

    def onsets_since(self, mark):
        """(start, heard) on JACK's clock in microseconds, for each sound."""
        return [(int(f[1]), int(f[2])) for f in (line.split() for line in self.snapshot()[mark:])
                if f[0] == "onset"]

    def wait_quiet(self, timeout=10.0):
        """Until the last sound has died away below -100 dBFS."""
        def quiet():
            lines = [line for line in self.snapshot() if line.split()[0] in ("onset", "quiet")]
            return not lines or lines[-1].startswith("quiet")
        harness.wait_for("silence at the listener", quiet, timeout=timeout, interval=0.005)


def _raise(text):
    raise harness.Failure(text)


def strike(xtest, listener, key, clock, hold=0.08):
    """One key press into silence: its latencies in ms to the note's start
    and to its first sample above -60 dBFS (None when nothing was heard
    within half a second), and when it was sent (CLOCK_MONOTONIC ns)."""
    listener.wait_quiet()
    time.sleep(random.uniform(0.05, 0.0553))  # any point of a 5.3 ms cycle
    mark = len(listener.snapshot())
    monotonic = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    sent = xtest.key(key, True, clock)
    # The listener's clock, to CLOCK_MONOTONIC, near this press.
    offset = monotonic - time.clock_gettime_ns(clock) if clock != time.CLOCK_MONOTONIC else 0
    try:
        onset = harness.wait_for("the sound", lambda: listener.onsets_since(mark),
                                 timeout=0.5, interval=0.002)[0]
    except harness.Failure:
        onset = None
    time.sleep(hold)
    xtest.key(key, False, clock)
    if onset is None:
        return None, sent + offset
    return tuple((t * 1000 - sent) / 1e6 for t in onset), sent + offset, \
        tuple(t * 1000 + offset for t in onset)


def thread_stats(pid):
    """Each live thread of the process: {tid: (name, CPU nanoseconds,
    voluntary context switches, all context switches)}."""
    found = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
            voluntary = others = 0
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        others = int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[task] = (name, cpu, voluntary, voluntary + others)
    return found


def threads_cpu(pid):
    """CPU nanoseconds of all the process's threads, and their context switches."""
    stats = thread_stats(pid).values()
    return sum(s[1] for s in stats), sum(s[3] for s in stats)


def idle_cost(pid, seconds):
    """Percent of one core and wake-ups per second, over `seconds`."""
    cpu0, sw0 = threads_cpu(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    cpu1, sw1 = threads_cpu(pid)
    elapsed = time.monotonic() - t0
    return 100 * (cpu1 - cpu0) / 1e9 / elapsed, (sw1 - sw0) / elapsed


def round_of(session, xtest, clock, player, args, results):
    r = results.setdefault(player.name, {"start": [], "press": [], "missed": 0, "cpu": [],
                                         "wakeups": [], "after": []})
    start_up(session, player)
    try:
        ports = harness.wait_for(f"{player.name}'s audio ports", player.ports, timeout=10)
        listener = Listener(session, ports, player.stack)
        session.processes.append(listener)
        try:
            time.sleep(0.3)
            # Strike until heard: from then on the window has the keyboard.
            harness.wait_for(f"{player.name}'s first note",
                             lambda: strike(xtest, listener, player.key, clock)[0] is not None,
                             timeout=15, interval=0.1)
            for _ in range(args.presses):
                latency = strike(xtest, listener, player.key, clock)[0]
                if latency is None:
                    r["missed"] += 1
                else:
                    r["start"].append(latency[0])
                    r["press"].append(latency[1])
            listener.wait_quiet()
            time.sleep(2)  # the effects' tails, below the listener's threshold
            cpu, wakeups = idle_cost(player.proc.proc.pid, args.idle)
            time.sleep(max(0.0, 30 - args.idle - 2))
            after = strike(xtest, listener, player.key, clock)[0]
        finally:
            listener.stop()
            session.processes.remove(listener)
    finally:
        player.stop()
    r["cpu"].append(cpu)
    r["wakeups"].append(wakeups)
    r["after"].append(after)


def floor_of(session, stack, seconds):
    floor = Floor(session, "floor", stack)
    floor.start()
    try:
        time.sleep(2)
        return idle_cost(floor.proc.proc.pid, seconds)
    finally:
        floor.stop()


def stages(session, xtest, clock, presses, instruments=False):
    """Each stage of a press in the program, in ms from the key sent, by
    kind of press ("" or, with `instruments`, "fresh", "loaded" and
    "again")."""
    player = Stages(session, "stages", instruments)
    start_up(session, player)
    rows = {}
    try:
        listener = Listener(session, harness.wait_for("the ports", player.ports), "jack")
        session.processes.append(listener)
        try:
            harness.wait_for("a first note", lambda: strike(xtest, listener, player.key,
                                                            clock)[0] is not None, timeout=15)
            for _ in range(presses):
                time.sleep(0.3)
                mark = len(player.proc.snapshot())
                struck = strike(xtest, listener, player.key, clock)
                if struck[0] is None:
                    continue
                _, sent, (started, heard) = struck
                line = harness.wait_for("the stages", lambda: [
                    l for l in player.proc.snapshot()[mark:] if l.startswith("stages ")],
                    timeout=2)[0]
                fields = line.split()[1:]
                x_ms, qt, note_on, render, sound = (int(v) for v in fields[:5])
                kind, choice = (fields[5], int(fields[6]) / 1e6) if len(fields) > 6 else ("", 0)
                rows.setdefault(kind, []).append(
                    [(x_ms * 1e6 - sent) / 1e6] +
                    [(t - sent) / 1e6 for t in (qt, note_on, render, sound, started, heard)]
                    + [choice])
        finally:
            listener.stop()
            session.processes.remove(listener)
    finally:
        player.stop()
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--stack", choices=("jack", "pipewire"), default="jack")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--idle", type=float, default=20)
    parser.add_argument("--starts", type=int, default=10)
    parser.add_argument("--instruments", action="store_true",
                        help="only the stages on JACK, each press right after an "
                             "instrument is chosen")
    args = parser.parse_args()
    if args.instruments and args.stack != "jack":
        parser.error("--instruments times the stages, on JACK")
    build = os.path.abspath(args.build)
    jack = args.stack == "jack"
    session = harness.Session(build, with_jack=jack, realtime=True)
    results, floors, startups, stage_rows = {}, [], {"Tessaline": [], "reference": []}, {}
    try:
        session.start()
        session.env.pop("TESSALINE_AUDIO", None)
        if not jack:
            harness.audio.start_pipewire(session)
            with wave.open(os.path.join(session.tmp, SILENCE), "wb") as silence:
                silence.setnchannels(2)
                silence.setsampwidth(2)
                silence.setframerate(48000)
                silence.writeframes(bytes(4 * 48000 * 60))
            session.jack_ports = lambda: session.run(["pw-jack", "jack_lsp"]).split("\n")
        session.layout("us")
        probe = Listener(session, [], args.stack)
        clock, clock_name = jack_clock(probe)
        probe.stop()
        xtest = XTest(session.env["DISPLAY"])
        players = [Tessaline(session, "Tessaline", args.stack),
                   Vmpk(session, "VMPK + FluidSynth", args.stack)]
        if args.instruments:
            stage_rows = stages(session, xtest, clock, args.presses, instruments=True)
            args.rounds = args.starts = 0
        for _ in range(args.rounds):
            for player in players:
                round_of(session, xtest, clock, player, args, results)
            floors.append(floor_of(session, args.stack, args.idle))
        if jack and not args.instruments:
            stage_rows = stages(session, xtest, clock, args.presses)
            for _ in range(args.starts):
                for player in (Tessaline(session, "Tessaline"), Reference(session, "reference")):
                    startups[player.name].append(start_up(session, player))
                    player.stop()
    finally:
        session.stop()

    server = ("JACK dummy 48 kHz, 128-frame periods (2.67 ms), realtime" if jack else
              "PipeWire + WirePlumber, null sink, quantum 256 frames (5.33 ms)")
    print(f"{server}; the listener's clock is {clock_name}; {args.rounds} rounds of "
          f"{args.presses} presses each\n")
    if results:
        print_rounds(results, floors)
    print_stages(stage_rows)
    if args.starts:
        print_startups(startups)
    record(args, server, clock_name, results, floors, stage_rows, startups)
    return 0


STAGES = ["x_time_stamp", "qt_key_event", "note_on_handed", "render_begins",
          "samples_handed", "start_at_listener", "heard_at_listener"]


def summary(values):
    return {"median": statistics.median(values), "p95": percentile(values, 95),
            "max": max(values), "count": len(values)} if values else {}


def record(args, server, clock_name, rounds, floors, stage_rows, startups):
    """Every sample, in ms from the key sent (or % of one core), with its
    summary, into the results file."""
    figures = {"server": server, "clock": clock_name, "rounds": args.rounds,
               "presses": args.presses, "idle_seconds": args.idle, "players": {}}
    for name, r in rounds.items():
        figures["players"][name] = {
            "key_to_heard_ms": r["press"], "key_to_heard": summary(r["press"]),
            "key_to_start_ms": r["start"], "key_to_start": summary(r["start"]),
            "missed": r["missed"], "rest_cpu_percent": r["cpu"],
            "rest_wakeups_per_s": r["wakeups"],
            "first_after_silence_heard_ms": [None if a is None else a[1] for a in r["after"]]}
    if floors:
        figures["floor"] = {"rest_cpu_percent": [c for c, _ in floors],
                            "rest_wakeups_per_s": [w for _, w in floors]}
    stages = {}
    for kind, rows in stage_rows.items():
        columns = {name: [row[i] for row in rows] for i, name in enumerate(STAGES)}
        columns["synth_note_on_to_samples"] = [row[4] - row[2] for row in rows]
        if kind in ("fresh", "loaded", "again"):
            columns["choosing_the_instrument"] = [row[7] for row in rows]
        stages[kind or "plain"] = {name: {"ms": values, **summary(values)}
                                   for name, values in columns.items()}
    if stages:
        figures["stages"] = stages
    if args.starts:
        figures["startup"] = {name: {"shown_ms": [t[0] for t in times],
                                     "ready_ms": [t[1] for t in times],
                                     "shown": summary([t[0] for t in times]),
                                     "ready": summary([t[1] for t in times])}
                              for name, times in startups.items()}
    variant = "instruments" if args.instruments else args.stack
    bench_results.write("key_to_sound", figures, variant)


def print_rounds(results, floors):
    print("| | key → first sound (-60 dBFS), median | 95th pct. | key → note's start "
          "(-100 dBFS), median | 95th pct. | missed | idle CPU, % of one core | wake-ups/s "
          "| first note after 30 s silence (-60 dBFS) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, r in results.items():
        press, start = r["press"], r["start"]
        after = ", ".join("—" if a is None else f"{a[1]:.2f}" for a in r["after"])
        print(f"| {name} | {statistics.median(press):.2f} ms | {percentile(press, 95):.2f} ms | "
              f"{statistics.median(start):.2f} ms | {percentile(start, 95):.2f} ms | "
              f"{r['missed']} | {' / '.join(f'{c:.2f}' for c in r['cpu'])} | "
              f"{' / '.join(f'{w:.0f}' for w in r['wakeups'])} | {after} ms |")
    print(f"| floor: a bare client playing silence | | | | | | "
          f"{' / '.join(f'{c:.2f}' for c, _ in floors)} | "
          f"{' / '.join(f'{w:.0f}' for _, w in floors)} | |")


def print_stages(stage_rows):
    names = ["X event's time stamp (1 ms steps)", "Qt's key event to the window",
             "Note On handed to the synthesizer", "the synthesizer's next render begins",
             "first non-silent samples handed to JACK", "note's start at the listener",
             "first sample above -60 dBFS at the listener"]
    for kind, rows in sorted(stage_rows.items()):
        after = {"": "", "fresh": ", each right after choosing an instrument not played yet",
                 "loaded": ", each right after choosing an instrument played before",
                 "again": ", each right after choosing again one of the first ones",
                 "plain": ", taking turns with those after a choice"}[kind]
        print(f"\nEach stage of a press, ms from the key sent through XTest "
              f"({len(rows)} presses{after})\n")
        print("| stage | median | 95th pct. | max |")
        print("|---|---|---|---|")
        for i, name in enumerate(names):
            column = [row[i] for row in rows]
            print(f"| {name} | {statistics.median(column):.2f} | "
                  f"{percentile(column, 95):.2f} | {max(column):.2f} |")
        # The window's handling of the choice, part of the wait for the
        # Note On; the synthesizer's own part, from the Note On it was
        # handed to its first sound.
        parts = [("the synthesizer's part: Note On handed → first non-silent samples",
                  [row[4] - row[2] for row in rows])]
        if kind in ("fresh", "loaded", "again"):
            parts.insert(0, ("of the Note On's wait: the window choosing the instrument",
                             [row[7] for row in rows]))
        for name, column in parts:
            print(f"| {name} | {statistics.median(column):.2f} | "
                  f"{percentile(column, 95):.2f} | {max(column):.2f} |")


def print_startups(startups):
    print("\n| start-up | window on screen, median | ready to play, median | "
          "window on screen, min–max |")
    print("|---|---|---|---|")
    for name, times in startups.items():
        shown = [t[0] for t in times]
        print(f"| {name} | {statistics.median(shown):.0f} ms | "
              f"{statistics.median(t[1] for t in times):.0f} ms | "
              f"{min(shown):.0f}–{max(shown):.0f} ms |")


if __name__ == "__main__":
    sys.exit(main())
