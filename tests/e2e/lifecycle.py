#!/usr/bin/env python3
"""Sound servers going away under the running program and coming back, as
players meet it (an upgrade, a restart from a patchbay, a crash), under
Xvfb and openbox, each server started here with a private XDG_RUNTIME_DIR.

    case               what goes and comes back, under the running program
    jack-synthesizer   the JACK server, stopped (SIGTERM) and killed
                       (SIGKILL) in turn, four times, the built-in
                       synthesizer playing through it
    jack-midi          the same, the JACK receiver chosen as the device
    pulseaudio         PulseAudio, stopped, then killed
    pipewire           PipeWire, WirePlumber and pipewire-pulse, as
                       systemd's restart of pipewire stops them, then killed
    pipewire-alone     PipeWire alone: WirePlumber leaves with it and is
                       started again, pipewire-pulse stays

Every round does what a player does meanwhile: a key is held as the
server goes and released while it is gone; keys are struck while it is
gone, which brings the one failure box ("Le message MIDI n'a pas pu être
envoyé."), dismissed, and no other; keys are struck as the server comes
back, with no box. Once it is back: a held C3 at its pitch, with no
dropout where the sink's clock allows telling (the synthesizer), or
90 3C 40 / 80 3C 00 at the receiver and nothing else (JACK MIDI). At the
end the program quits on SIGTERM with status 0; whatever it printed
(a sanitizer's report, "pure virtual method called") is in the failure.

    lifecycle.py BUILD_DIR [CASE ...]
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Failure, sound, wait_for  # noqa: E402

C3 = "38"  # the key of C3, by its X keycode
JACK_ROUNDS = (signal.SIGTERM, signal.SIGKILL) * 2
ROUNDS = (signal.SIGTERM, signal.SIGKILL)


def strike(app):
    app.xdotool("key", C3)


def strike_until(app, what, done, timeout=15.0):
    """Strikes C3 every 0.4 s until `done()` holds; no box may come
    meanwhile. The synthesizer tries its outputs again at most every 5 s
    after a failure, so this takes up to that long."""
    deadline = time.monotonic() + timeout
    strikes = 0
    while not done():
        if app.active_box(200):
            raise Failure(f"a message box came while striking keys until {what}")
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s striking keys until {what}")
        strike(app)
        strikes += 1
        time.sleep(0.4)
    return strikes


def while_gone(app):
    """Keys struck while the server is gone: the one failure box (the key
    released as it went may have brought it already), dismissed; then more
    keys, and no other box."""
    mark = app.keys_play_count()
    deadline = time.monotonic() + 10
    while not app.active_box(200):
        if time.monotonic() > deadline:
            raise Failure("no failure box for keys struck while the server was gone")
        strike(app)
        time.sleep(0.3)
    app.xdotool("key", "Return")
    wait_for("the failure box to close", lambda: app.active_box(200) is None)
    app.wait_keys_play(mark)
    for _ in range(3):
        strike(app)
        time.sleep(0.3)
        if app.active_box(200):
            raise Failure("a second box for keys struck while the server was still gone")


def hold_as_it_goes(app, stop):
    """A key held as the server goes, released once it is gone."""
    app.xdotool("keydown", C3)
    time.sleep(0.3)
    stop()
    app.xdotool("keyup", C3)


def signal_name(number):
    return "stopped" if number == signal.SIGTERM else "killed"


def run_jack(build, device):
    session = harness.Session(build)
    try:
        session.start()
        # The receiver chosen as a player's Options store it: its number and
        # its name.
        app = (harness.App(session, " 1", name="JACK : receiver:in") if device == "midi"
               else harness.App(session, None))
        try:
            rounds = []
            if device == "midi":
                expect_pair(session, app, "before the first round")
            else:
                harness.audio.synth_ports(session)
            for number, first in enumerate(JACK_ROUNDS, 1):
                begun = time.monotonic()
                hold_as_it_goes(app, lambda: session.stop_process("jackd", first))
                end_recorders(session)
                while_gone(app)
                session.start_jack(meanwhile=lambda: strike(app))
                strike(app)
                if device == "midi":
                    session.receiver = harness.Recorder(build, "receiver", session.env)
                    session.other = harness.Recorder(build, "other", session.env)
                    session.processes += [session.receiver, session.other]
                    expect_pair(session, app, f"round {number}, {signal_name(first)}")
                    heard = "90 3C 40 / 80 3C 00 at the receiver"
                else:
                    strike_until(app, "the synthesizer is back on JACK", lambda: [
                        p for p in session.jack_ports() if p.startswith("Tessaline-synth:")])
                    time.sleep(2)  # the keys struck meanwhile have died away
                    heard = harness.audio.hold_until_clean(session, app, "jack")
                rounds.append(f"{signal_name(first)}: {heard} "
                              f"({time.monotonic() - begun:.1f} s)")
        finally:
            app.stop()
        return f"{len(rounds)} rounds; " + "; ".join(rounds) + "; quit with status 0"
    finally:
        session.stop()


def end_recorders(session):
    """The recorders of a server that went, gone before the next server
    starts. A killed jackd leaves its clients' wake-up words behind
    (/dev/shm/jack_sem.UID_SERVER_CLIENT); the next one maps the same files
    again by name, and a recorder of the old one still waiting on its word
    (hung in libjack once its server went) takes the wake-ups meant for the
    new "receiver", which never runs ("receiver was not finished, state =
    Triggered"). Killed outright: one hung in libjack ignores SIGTERM."""
    for recorder in [p for p in session.processes if p.name in ("receiver", "other")]:
        session.processes.remove(recorder)
        recorder.stop(first=signal.SIGKILL)


def expect_pair(session, app, when):
    """Keys until the receiver has a Note On and a Note Off of C3; all it
    gets are such pairs, none cut."""
    session.receiver.mark()
    try:
        strike_until(app, "the receiver gets the note",
                     lambda: "80 3C 00" in session.receiver.received()[1:])
    except Failure as failure:
        # Which of the program, its port's connection or the server it was.
        jackd = [p for p in session.processes if p.name == "jackd"]
        ports = session.jack_ports()
        raise Failure(f"{failure} ({when})\n  the program said {app.process.snapshot()[-12:]}"
                      f"\n  ports {ports}\n  the program's connected to "
                      f"{[session.connected_to(p) for p in ports if p.startswith('Tessaline:')]}"
                      f"\n  the receiver got {session.receiver.received()}, "
                      f"the other {session.other.received()}"
                      f"\n  jackd said {jackd[0].snapshot()[-6:] if jackd else None}"
                      f"\n  the program's JACK wake-up files {wake_ups(app.process.proc.pid)}")
    time.sleep(0.5)  # anything else arrives now
    got = session.receiver.received()
    # The release of a key pressed before the program found the receiver
    # again, late under load, goes to the receiver without its press.
    if got[:1] == ["80 3C 00"]:
        got = got[1:]
    if len(got) % 2 or got != ["90 3C 40", "80 3C 00"] * (len(got) // 2):
        raise Failure(f"the receiver got {got}")


def wake_ups(pid):
    """The JACK wake-up files a process has mapped, one per client it may
    wake; a deleted one is a client gone whose word the process kept."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return sorted({line.split(None, 5)[5].strip().rsplit("/", 1)[-1]
                           for line in maps if "jack_sem." in line})
    except OSError:
        return []


def run_pulseaudio(build):
    session = harness.Session(build, with_jack=False)
    try:
        session.start()
        session.env.pop("TESSALINE_AUDIO", None)
        harness.audio.start_pulseaudio(session)
        app = harness.App(session, None)
        try:
            strike_until(app, "the program's stream", lambda: has_pulse_stream(session))
            rounds = []
            for first in ROUNDS:
                hold_as_it_goes(app, lambda: session.stop_process("pulseaudio", first))
                while_gone(app)
                harness.audio.start_pulseaudio(session, meanwhile=lambda: strike(app))
                strike_until(app, "a stream on the new server", lambda: has_pulse_stream(session))
                time.sleep(2)
                # A restarted null sink's monitor runs ahead of the clock:
                # it tells the pitch, not the gaps.
                left, _ = harness.audio.record_held_key(session, app, "pulseaudio")
                start = sound.onset(left)
                if start is None:
                    raise Failure("nothing was heard on the restarted server")
                pitch = sound.strongest(left, start + sound.RATE // 10)
                if not 258 <= pitch <= 265:
                    raise Failure(f"the strongest frequency near C3 is {pitch} Hz after the "
                                  "restart, not 261.6 Hz")
                rounds.append(f"{signal_name(first)}: {pitch} Hz")
        finally:
            app.stop()
        return "; ".join(rounds) + "; quit with status 0"
    finally:
        session.stop()


def has_pulse_stream(session):
    return "Tessaline (synthétiseur intégré)" in session.run(["pactl", "list", "sink-inputs"])


def run_pipewire(build, names, rounds):
    """The servers of `names` stopped (then killed) and started again under
    the running program, the others left running."""
    session = harness.Session(build, with_jack=False)
    try:
        session.start()
        session.env.pop("TESSALINE_AUDIO", None)
        harness.audio.start_pipewire(session)
        app = harness.App(session, None)
        try:
            strike_until(app, "the program's stream",
                         lambda: harness.audio.tessaline_streams(session))
            done = []
            for first in rounds:
                def stop():
                    for name in reversed(harness.audio.PIPEWIRE):
                        if name in names:
                            session.stop_process(name, first)
                hold_as_it_goes(app, stop)
                while_gone(app)
                left = [p.name for p in session.processes
                        if p.name in harness.audio.PIPEWIRE and p.running()]
                harness.audio.start_pipewire_servers(
                    session, [n for n in harness.audio.PIPEWIRE if n not in left],
                    meanwhile=lambda: strike(app))
                strike_until(app, "a native stream on the new server",
                             lambda: harness.audio.tessaline_streams(session))
                streams = harness.audio.tessaline_streams(session)
                if streams != [("tessaline-synth", None)]:
                    raise Failure(f"after the restart not one native PipeWire stream, but "
                                  f"{streams}")
                time.sleep(2)
                heard = harness.audio.hold_until_clean(session, app, "pipewire")
                done.append(f"{', '.join(names)} {signal_name(first)} "
                            f"({', '.join(left) or 'nothing'} left running): {heard}")
        finally:
            app.stop()
        return "; ".join(done) + "; quit with status 0"
    finally:
        session.stop()


CASES = {
    "jack-synthesizer": lambda build: run_jack(build, "synthesizer"),
    "jack-midi": lambda build: run_jack(build, "midi"),
    "pulseaudio": run_pulseaudio,
    "pipewire": lambda build: run_pipewire(build, harness.audio.PIPEWIRE, ROUNDS),
    "pipewire-alone": lambda build: run_pipewire(build, ("pipewire",), (signal.SIGTERM,)),
}


def main():
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:] or list(CASES)
    return harness.run_cases([(name, lambda name=name: CASES[name](build)) for name in wanted])


if __name__ == "__main__":
    sys.exit(main())
