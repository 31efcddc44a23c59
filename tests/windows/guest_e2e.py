#!/usr/bin/env python3
"""tessaline.exe under Wine against USB-like MIDI devices on a real ALSA
sequencer: run inside ../shared/tools/alsa-guest with snd-virmidi loaded,
through tests/windows/run_in_guest.sh, which makes the Wine prefix on this
machine first (a new one takes minutes in the emulated guest).

    guest_e2e.py EXE PREFIX

Wine's own MIDI driver lists the sequencer's ports as Windows devices; a key
pressed in the program's window must reach "VirMIDI 0-0", read as the raw
bytes the device receives at /dev/snd/midiC0D0, the stored choice must
follow that device by its name when a device ahead of it goes, and a stored
instrument must reach it as its Program Change when the program opens it,
before the first note.
"""

import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..")]
import wine_session  # noqa: E402
from harness import Failure, RawDevice, run_cases, wait_for  # noqa: E402
from wine_desktop import SETTINGS_KEY, WineApp, activate, described, run, x  # noqa: E402

# Everything Wine does here is some ten times slower than on the host.
SLOW = 10
# Wine 8 itself, not the program: once its ALSA MIDI driver has been loaded,
# every Windows program ends with a segmentation fault of one of Wine's own
# threads as the process goes (a five-line program that only counts the
# devices does the same). The program's own work is done by then.
WINE_EXIT = (0, -11)
DEVICES = ["Wine midi mapper", "Midi Through Port-0",
           "VirMIDI 0-0", "VirMIDI 0-1", "VirMIDI 0-2", "VirMIDI 0-3"]


def device_list(exe):
    result = run(["wine", exe, "--list-devices"], timeout=60 * SLOW)
    text = result.stdout.decode("utf-8", errors="replace")
    if result.returncode not in WINE_EXIT:
        raise Failure(f"--list-devices: status {result.returncode}, {text!r}")
    return [line.split("  ", 1)[1] for line in text.splitlines() if "  " in line]


def store(values):
    """Stores settings as the program does: text values of section Options."""
    for value, data in values:
        result = run(["wine", "reg", "add", SETTINGS_KEY, "/v", value, "/t", "REG_SZ",
                      "/d", data, "/f"], timeout=60 * SLOW)
        if result.returncode != 0:
            raise Failure(f"reg add {value}: status {result.returncode}")


def choose(index, name):
    """Stores a choice as the Options dialog does."""
    store((("Sortie_Dev", f"{index:2d}"), ("Sortie_Nom", name)))


KEY = "90 3C 40 80 3C 00"  # the key of C pressed and released


def key_reaches_virmidi(exe, session, opening=""):
    """Starts the program, presses the key of C (scan code 0x1E) in its
    window, and returns what /dev/snd/midiC0D0 received: `opening` (what the
    device hears as the program opens it, before any key), then the key."""
    restarted = wine_session.keep_desktop(session, timeout=30 * SLOW)
    if restarted:
        print(f"note: {restarted}", flush=True)
    device = RawDevice("/dev/snd/midiC0D0")
    # Wine's trace of the program's MIDI calls: what it asked of the device,
    # when a byte does not come.
    app = WineApp(exe, WINEDEBUG="-all,trace+winmm")
    try:
        try:
            return played(app, device, opening)
        except Failure as failure:
            calls = [line for line in app.process.snapshot() if "midiOut" in line]
            raise Failure(f"{failure}; its MIDI calls {calls[-8:]}; {described()}")
    finally:
        app.stop()
        device.close()


def played(app, device, opening):
    """The key of C struck in the program's window until the device hears
    it, then the window closed with Alt+F4."""
    first = len(opening.split())
    main = wait_for("the main window", app.main_window, timeout=30 * SLOW, interval=0.5)
    if app.box():
        raise Failure("a message box at start-up")
    if first:
        wait_for(f"{opening} at VirMIDI 0-0 as it opens", lambda: len(device.bytes) >= first,
                 timeout=30 * SLOW, interval=0.1)
    # A Windows program's own output is lost under Wine, so nothing
    # tells when the keys play: the key is struck until the device hears
    # it, each time given long enough that it never arrives twice.
    for _ in range(6):
        activate(main, timeout=10 * SLOW)
        x("xdotool", "key", "38", timeout=10 * SLOW)
        try:
            wait_for("the key's 6 bytes at VirMIDI 0-0", lambda: len(device.bytes) >= first + 6,
                     timeout=2 * SLOW, interval=0.1)
            break
        except Failure:
            if len(device.bytes) > first:
                raise
    else:
        raise Failure("six keys struck, nothing reached VirMIDI 0-0")
    time.sleep(0.5)  # anything more arrives now
    got = " ".join(f"{b:02X}" for b in device.bytes)
    if got != " ".join(filter(None, (opening, KEY))):
        raise Failure(f"VirMIDI 0-0 received {got}")
    activate(main, timeout=10 * SLOW)
    x("xdotool", "key", "alt+F4", timeout=10 * SLOW)
    try:
        app.process.proc.wait(30 * SLOW)
    except subprocess.TimeoutExpired:
        raise Failure("tessaline.exe did not end after Alt+F4")
    if app.process.proc.returncode not in WINE_EXIT:
        raise Failure(f"tessaline.exe exited with {app.process.proc.returncode}")
    return got


def listed(exe):
    devices = device_list(exe)
    if devices != DEVICES:
        raise Failure(f"listed {devices}, expected {DEVICES}")
    return ", ".join(devices)


def chosen(exe, session):
    choose(DEVICES.index("VirMIDI 0-0"), "VirMIDI 0-0")
    return key_reaches_virmidi(exe, session)


def removed_ahead(exe, session):
    # Midi Through, ahead of the chosen device, goes: the stored index now
    # names VirMIDI 0-1, the stored name still VirMIDI 0-0.
    subprocess.run(["rmmod", "snd_seq_dummy"], check=True, timeout=30)
    devices = device_list(exe)
    if devices[1:3] != ["VirMIDI 0-0", "VirMIDI 0-1"]:
        raise Failure(f"after Midi Through went, listed {devices}")
    return key_reaches_virmidi(exe, session)


def instrument_first(exe, session):
    # "41 Violon" stored for channel 1, as the instrument menu stores it.
    store((("Instruments", "1:41"),))
    return key_reaches_virmidi(exe, session, opening="C0 28")


def main():
    source, prefix = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    # A large program run straight from the shared folder reads back empty
    # pages in the guest; from the guest's own /tmp it runs.
    exe = os.path.join("/tmp", os.path.basename(source))
    shutil.copy(source, exe)
    try:
        session = wine_session.start(os.path.dirname(prefix), prefix=prefix,
                                     boot_timeout=180 * SLOW)
    except Failure as failure:
        print(f"FAIL setting up Wine in the guest: {failure}", flush=True)
        return 1
    os.environ.update(session.env)
    try:
        try:
            wine_session.start_desktop(session, timeout=30 * SLOW)
        except Failure as failure:
            print(f"FAIL starting Wine's desktop in the guest: {failure}", flush=True)
            return 1
        return run_cases([
            ("the devices as Wine lists them", lambda: listed(exe)),
            ("a key reaches VirMIDI 0-0, the chosen device", lambda: chosen(exe, session)),
            ("the choice follows VirMIDI 0-0 when a device ahead of it goes",
             lambda: removed_ahead(exe, session)),
            ("a stored instrument reaches VirMIDI 0-0 as it opens, before the first note",
             lambda: instrument_first(exe, session)),
        ])
    finally:
        wine_session.stop(session)


if __name__ == "__main__":
    sys.exit(main())
