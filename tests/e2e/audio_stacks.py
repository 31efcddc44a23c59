#!/usr/bin/env python3
"""The built-in synthesizer on each desktop audio stack, as a new player
meets it: the program under Xvfb and openbox, one audio stack at a time,
each started here with a private XDG_RUNTIME_DIR (and its own session
D-Bus where it needs one) and stopped by its PID.

    stack          what is checked
    jack           JACK (dummy driver): the synthesizer's own JACK client
                   "Tessaline-synth"; a held C3 recorded at a JACK client,
                   its fundamental at 261.6 Hz with no stretch of 16 or more
                   zero samples; then "41 Violon" chosen in the menu: the
                   next held C3 keeps its level for 1.8 s, at the same pitch
    pulseaudio     PulseAudio with a null sink: the output opens; a held C3
                   records at the sink's monitor with the same checks, the
                   violin's too
    pipewire       PipeWire + WirePlumber + pipewire-pulse, a null sink: the
                   native PipeWire stream is the one taken (not the
                   PulseAudio emulation), and the same recording checks,
                   the violin's too
    none           no audio output (PulseAudio asked for, its socket
                   hanging up on every attempt): one start-up message, then
                   12 s of keys with no box and nothing printed, the output
                   tried again at most every 5 s and at least that often;
                   the JACK receiver chosen meanwhile plays

The servers going away and coming back under the program are
lifecycle.py's. A gap in a held note while the machine itself stalled is
held again (tests/harness/audio.py).

    audio_stacks.py BUILD_DIR [STACK ...]
"""

import math
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Failure, audio, sound, wait_for  # noqa: E402
from harness.sound import RATE  # noqa: E402


def run_stack(build, stack):
    session = harness.Session(build, with_jack=stack in ("jack", "none"))
    try:
        session.start()
        session.env.pop("TESSALINE_AUDIO", None)
        if stack == "pulseaudio":
            audio.start_pulseaudio(session)
        elif stack.startswith("pipewire"):
            audio.start_pipewire(session)

        if stack == "none":
            return run_without_audio(session)
        app = harness.App(session, None)
        try:
            if stack == "jack":
                return run_jack(session, app)
            heard = audio.hold_until_clean(session, app, stack)
            if stack in ("pulseaudio", "pipewire"):
                heard += "; " + check_violin(session, app, stack)
            if stack == "pipewire":
                streams = audio.tessaline_streams(session)
                if streams != [("tessaline-synth", None)]:
                    raise Failure(f"not one native PipeWire stream, but {streams}")
            elif "Tessaline (synthétiseur intégré)" not in session.run(
                    ["pactl", "list", "sink-inputs"]):
                raise Failure("no PulseAudio stream of the synthesizer")
            return heard
        finally:
            app.stop()
    finally:
        session.stop()


def run_jack(session, app):
    ports = audio.synth_ports(session)
    if ports != ["Tessaline-synth:left", "Tessaline-synth:right"]:
        raise Failure(f"the synthesizer's JACK ports are {ports}")
    playback = [l.strip() for l in session.run(["jack_lsp", "-c", "Tessaline-synth:left"])
                .split("\n")[1:] if l.strip()]
    if playback != ["system:playback_1"]:
        raise Failure(f"Tessaline-synth:left is connected to {playback}")
    heard = audio.hold_until_clean(session, app, "jack")
    return f"{heard}; {check_violin(session, app, 'jack')}"


def check_violin(session, app, stack):
    """A bowed string sustains: the first C3 after "41 Violon" is chosen
    keeps its level while held, where the piano's falls by tens of dB."""
    time.sleep(2)
    harness.step(app, session, "instrument 5 0")
    harness.step(app, session, "main")
    left, _ = audio.record_held_key(session, app, stack, hold=1.8)
    start = sound.onset(left)
    if start is None:
        raise Failure("nothing was heard after choosing 41 Violon")

    def level(begin, end):
        part = left[start + int(begin * RATE):start + int(end * RATE)]
        return 10 * math.log10(sum(v * v for v in part) / len(part) + 1e-9)
    change = level(1.4, 1.7) - level(0.2, 0.5)
    if change < -3:
        raise Failure(f"41 Violon fell {-change:.1f} dB while held: not a bowed string")
    strongest = sound.strongest(left, start + RATE // 10)
    if not 258 <= strongest <= 265:
        raise Failure(f"41 Violon's strongest frequency near C3 is {strongest} Hz")
    return f"41 Violon held 1.7 s: {change:+.1f} dB, {strongest} Hz"


class HangingUp:
    """A listener on PulseAudio's socket that hangs up on every client: the
    output never opens, and each attempt to open it is seen, with its time."""

    def __init__(self, runtime_dir):
        os.makedirs(os.path.join(runtime_dir, "pulse"), exist_ok=True)
        self.path = os.path.join(runtime_dir, "pulse", "native")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(8)
        self.times = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            client.close()

    def attempts(self):
        """The times of the attempts: one attempt's connections come within
        a quarter second."""
        found = []
        for t in list(self.times):
            if not found or t - found[-1][-1] > 0.25:
                found.append([t])
            else:
                found[-1].append(t)
        return [group[0] for group in found]

    def close(self):
        self.server.shutdown(socket.SHUT_RDWR)
        self.server.close()
        self.thread.join(5)
        os.unlink(self.path)


def run_without_audio(session):
    # Only PulseAudio asked for, with JACK running for the other devices.
    session.env["TESSALINE_AUDIO"] = "pulseaudio"
    listener = HangingUp(session.env["XDG_RUNTIME_DIR"])
    app = harness.App(session, None, first="box")
    try:
        app.xdotool("key", "Return")
        wait_for("the start-up box to close", lambda: app.active_box(200) is None)
        if len(listener.attempts()) != 1:
            raise Failure(f"{len(listener.attempts())} attempts to open the output at start-up")

        def printed():
            # What the test asked the program to tell aside.
            return [l for l in app.process.snapshot()
                    if not l.startswith(("tessaline.window:", "tessaline.keys:"))]
        before = len(printed())
        app.refresh()
        # Keys for 12 s: past the back-off twice.
        deadline = time.monotonic() + 12
        while time.monotonic() < deadline:
            app.click("key1")
            time.sleep(0.4)
            if app.active_box(200):
                raise Failure("a key press brought a message box")
        if len(printed()) != before:
            raise Failure(f"printed per key press: {printed()[before:]}")
        attempts = listener.attempts()
        spacing = [round(b - a, 2) for a, b in zip(attempts, attempts[1:])]
        if len(attempts) < 3 or min(spacing) < 4.9:
            raise Failure(f"the output tried at intervals of {spacing} s over 12 s of keys, "
                          "not again every 5 s")

        # Another device meanwhile: the JACK receiver, chosen in Options.
        session.receiver.mark()
        for action in ("menu 1", "dialog", "keys Tab Tab Down shift+Tab shift+Tab space",
                       "main", "key 38"):
            harness.step(app, session, action)
        wait_for("the note at the receiver", lambda: len(session.receiver.received()) >= 2)
        if session.receiver.received()[:2] != ["90 3C 40", "80 3C 00"]:
            raise Failure(f"the receiver got {session.receiver.received()}")
        if app.active_box(200) or len(printed()) != before:
            raise Failure(f"the other device brought a box or printed {printed()[before:]}")
        return (f"one message at start-up; quiet keys, the output tried again after {spacing} s;"
                " the JACK receiver plays meanwhile")
    finally:
        app.stop()
        listener.close()


def main():
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:] or ["jack", "pulseaudio", "pipewire", "none"]
    return harness.run_cases([(stack, lambda stack=stack: run_stack(build, stack))
                              for stack in wanted])


if __name__ == "__main__":
    sys.exit(main())
