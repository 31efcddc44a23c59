#!/usr/bin/env python3
"""The whole program against a USB-like MIDI device on a real ALSA
sequencer: run inside ../shared/tools/alsa-guest with snd-virmidi loaded.
Starts a session bus, Xvfb, the program with "VirMIDI 0-0" chosen, presses
a key through XTest and reads the bytes the device receives at
/dev/snd/midiC0D0.

    alsa-guest python3 alsa_e2e.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Failure, Process, RawDevice, start_session_bus, wait_for  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="tessaline-alsa-")
    processes = []
    try:
        env = dict(os.environ, XDG_RUNTIME_DIR=tmp, XDG_CONFIG_HOME=tmp,
                   QT_QPA_PLATFORM="xcb", QT_LOGGING_RULES="tessaline.window.info=true")
        start_session_bus(env, processes)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_fd],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 60
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            number += os.read(read_fd, 16)
        env["DISPLAY"] = ":" + number.decode().strip()

        # Entries: the synthesizer, Midi Through, then VirMIDI 0-0.
        os.makedirs(os.path.join(tmp, "Tessaline"))
        with open(os.path.join(tmp, "Tessaline", "Tessaline.conf"), "w") as f:
            f.write('[Options]\nSortie_Dev=" 2"\n')
        device = RawDevice("/dev/snd/midiC0D0")
        program = Process("tessaline", [os.path.join(build, "tessaline")], env)
        processes.append(program)
        wait_for("the computer keyboard to play", lambda: any(
            "les touches jouent" in l for l in program.snapshot())
            or not program.running(), timeout=60)
        if not program.running():
            raise Failure(f"the program exited: {program.snapshot()}")
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "38"], env=env, check=True, timeout=30)
        wait_for("6 bytes at the device", lambda: len(device.bytes) >= 6, timeout=20)
        time.sleep(0.3)
        device.close()
        got = " ".join(f"{b:02X}" for b in device.bytes)
        if got != "90 3C 40 80 3C 00":
            raise Failure(f"the device received {got}")
        program.proc.terminate()
        program.proc.wait(20)
        if program.proc.returncode != 0:
            raise Failure(f"exit status {program.proc.returncode}: {program.snapshot()[-10:]}")
        print("PASS a key reaches a USB-like device through the ALSA sequencer")
        print("1 passed, 0 failed")
        return 0
    except Failure as failure:
        print(f"FAIL {failure}")
        print("0 passed, 1 failed")
        return 1
    finally:
        for process in processes:
            process.stop()
        if "xvfb" in locals():
            xvfb.terminate()
            xvfb.wait(10)


if __name__ == "__main__":
    sys.exit(main())
