#!/usr/bin/env python3
"""The program and the machine's own devices, in the ALSA guest: a real
kernel sound card (snd-aloop, card 0: what is played to hw:Loopback,0 is
captured from hw:Loopback,1) with no sound server at all, and USB-like MIDI
ports (snd-virmidi, card 1) on a real sequencer.

    case               what is checked
    plays              the built-in synthesizer opens the card through ALSA's
                       default device; a held C3 is captured at the pitch of
                       a 261.63 Hz reference captured the same way (the
                       guest's clock runs at its own pace), with no gap
    removed, back      the card removed under a sounding note: removing it
                       completes (the program let go of the card), the
                       program runs on, the next key gives the one failure
                       box; the card back, a key sounds again
    busy               every subdevice held by another program: the one
                       start-up message, not a hang
    moved              "VirMIDI 1-1" chosen in the dialog, the program quit,
                       "Midi Through" removed ahead of it: at the next start
                       the notes still reach VirMIDI 1-1, byte for byte

    alsa-guest devices.py BUILD_DIR    (ALSA_GUEST_MODULES="snd-pcm snd-aloop snd-virmidi")

Every wait is bounded; times are generous, the guest is emulated.
"""

import array
import math
import os
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Failure, RawDevice, wait_for  # noqa: E402
from harness.sound import RATE, onset, silent_stretches, strongest  # noqa: E402
CAPTURE = "plughw:Loopback,1,0"   # what the default device (dmix on card 0) plays
REFERENCE_HZ = 261.63
C3_KEY = "38"


class Capture:
    """Records the card's capture side to a file until stopped."""

    def __init__(self, session, name):
        self.path = os.path.join(session.tmp, name + ".wav")
        self.proc = subprocess.Popen(
            ["arecord", "-q", "-D", CAPTURE, "-f", "S16_LE", "-r", str(RATE), "-c", "2",
             self.path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(1.0)
        if self.proc.poll() is not None:
            raise Failure(f"arecord did not start: {self.proc.stderr.read().decode()}")

    def stop(self):
        """The left and right channels."""
        self.proc.terminate()
        self.proc.wait(20)
        samples = array.array("h")
        with wave.open(self.path) as recording:
            samples.frombytes(recording.readframes(recording.getnframes()))
        return samples[0::2], samples[1::2]


def reference_pitch(session):
    """A 261.63 Hz tone played through the default device and captured: how
    this guest's clock measures that pitch."""
    path = os.path.join(session.tmp, "reference.wav")
    with wave.open(path, "wb") as tone:
        tone.setnchannels(2)
        tone.setsampwidth(2)
        tone.setframerate(RATE)
        frames = array.array("h")
        for i in range(RATE):
            v = int(8000 * math.sin(2 * math.pi * REFERENCE_HZ * i / RATE))
            frames.extend((v, v))
        tone.writeframes(frames.tobytes())
    capture = Capture(session, "reference-capture")
    subprocess.run(["aplay", "-q", "-D", "default", path], check=True, timeout=60)
    left, _ = capture.stop()
    start = onset(left)
    if start is None:
        raise Failure("the reference tone was not captured")
    return strongest(left, start + RATE // 10, step=0.25)


def plays(session):
    reference = reference_pitch(session)
    app = harness.App(session, None)
    try:
        capture = Capture(session, "held")
        app.xdotool("keydown", C3_KEY)
        time.sleep(1.5)
        app.xdotool("keyup", C3_KEY)
        time.sleep(0.5)
        left, right = capture.stop()
    finally:
        app.stop()
    start = onset(left)
    if start is None:
        raise Failure("nothing was captured from the card")
    held = silent_stretches(left, right, start + RATE // 50,
                            min(len(left), start + int(1.2 * RATE)))
    if held:
        raise Failure(f"{len(held)} stretches of silence while the key was held: {held[:6]}")
    heard = strongest(left, start + RATE // 10, step=0.25)
    if abs(heard / reference - 1) > 0.015:
        raise Failure(f"C3 captured at {heard} Hz, the 261.63 Hz reference at {reference} Hz")
    return f"C3 at {heard / reference * REFERENCE_HZ:.1f} Hz against the reference, no gap"


def removed_and_back(session):
    app = harness.App(session, None)
    try:
        app.xdotool("keydown", C3_KEY)
        time.sleep(1.0)
        removal = subprocess.Popen(["rmmod", "-f", "snd_aloop"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            removal.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("removing the card still waits after 20 s: the program holds it")
        if removal.returncode != 0:
            raise Failure(f"rmmod failed: {removal.stdout.read().decode()}")
        marks = app.keys_play_count()
        app.xdotool("keyup", C3_KEY)
        wait_for("the failure box", lambda: app.active_box(200), timeout=30)
        app.xdotool("key", "Return")
        app.wait_keys_play(marks)

        subprocess.run(["insmod", "/run/modules/snd-aloop.ko"], check=True, timeout=30)
        wait_for("the card back", lambda: os.path.exists("/proc/asound/Loopback"), timeout=20)
        capture = Capture(session, "back")

        def strike():
            app.xdotool("key", C3_KEY)
            time.sleep(1.0)
            if app.active_box(200):
                raise Failure("a second failure box")
            return True
        # The outputs are tried again a few seconds after a failure.
        deadline = time.monotonic() + 30
        while True:
            strike()
            left, _ = capture.stop()
            if onset(left) is not None:
                break
            if time.monotonic() > deadline:
                raise Failure("nothing was captured after the card came back")
            capture = Capture(session, "back")
        return "let go at once, one box, plays again once back"
    finally:
        app.stop()


def busy(session):
    holders = [subprocess.Popen(["aplay", "-q", "-D", f"hw:Loopback,0,{sub}", "-f", "S16_LE",
                                 "-r", str(RATE), "-c", "2", "-t", "raw", "/dev/zero"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
               for sub in range(8)]
    try:
        time.sleep(1.0)
        if any(h.poll() is not None for h in holders):
            raise Failure("could not hold every subdevice of the card")
        begun = time.monotonic()
        app = harness.App(session, None, first="box")
        try:
            return f"the start-up message after {time.monotonic() - begun:.1f} s"
        finally:
            app.xdotool("key", "Return")
            app.stop()
    finally:
        for holder in holders:
            holder.terminate()
            holder.wait(10)


def moved(session):
    # Entries: the synthesizer, Midi Through, then VirMIDI 1-0 ... 1-3.
    app = harness.App(session, " 2")
    try:
        for action in ["menu 1", "dialog", "keys Tab Tab Down shift+Tab shift+Tab space",
                       "main"]:
            harness.step(app, session, action)
    finally:
        app.stop()
    stored = app.stored()
    # Its family said though JACK lists nothing here: the name stays the
    # same whatever the other family lists.
    if ('Sortie_Dev=" 3"' not in stored
            or "ALSA : Virtual Raw MIDI 1-1:VirMIDI 1-1" not in stored):
        raise Failure(f"the choice was stored as {stored!r}")

    subprocess.run(["rmmod", "snd_seq_dummy"], check=True, timeout=30)
    device = RawDevice("/dev/snd/midiC1D1")
    again = harness.App(session, None, config=app.config)
    try:
        again.xdotool("key", C3_KEY)
        wait_for("6 bytes at VirMIDI 1-1", lambda: len(device.bytes) >= 6, timeout=30)
        time.sleep(0.5)
    finally:
        device.close()
        again.stop()
    got = " ".join(f"{b:02X}" for b in device.bytes)
    if got != "90 3C 40 80 3C 00":
        raise Failure(f"VirMIDI 1-1 received {got}")
    if 'Sortie_Dev=" 2"' not in again.stored():
        raise Failure(f"the index was not written back: {again.stored()!r}")
    return "the notes followed VirMIDI 1-1 from entry 3 to entry 2"


def main():
    build = os.path.abspath(sys.argv[1])
    session = harness.Session(build, with_jack=False)
    # Measured in the emulated guest: the program ends 0.2-0.5 s after
    # SIGTERM, the sanitizer build 1.5-2.6 s, its leak scan at exit the
    # difference. A hang still shows, later.
    session.exit_bound = 15.0
    # The sanitizer build's start-up box with every subdevice of the card
    # held: 8.8-12.0 s alone in the emulated guest, past 20 s beside the host's
    # suites and a build (the guest's one core is the host's to share).
    session.start_bound = 60.0
    try:
        session.start()
        session.env.pop("TESSALINE_AUDIO", None)
        return harness.run_cases([
            ("plays", lambda: plays(session)),
            ("removed, back", lambda: removed_and_back(session)),
            ("busy", lambda: busy(session)),
            ("moved", lambda: moved(session)),
        ])
    except Failure as failure:
        print(f"FAIL setting up: {failure}")
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
