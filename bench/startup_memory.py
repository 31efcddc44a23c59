#!/usr/bin/env python3
"""Start-up time and resident memory of build/tessaline with the built-in
synthesizer as its device, under Xvfb + openbox with a JACK server (dummy
driver), as the end-to-end suite sets them up.

    bench/startup_memory.py BUILD_DIR [RUNS]

Start-up is from starting the process to its window being shown and active;
memory is VmRSS once started and after a few notes. It reports the SoundFont
the system's General MIDI link points to (/usr/share/sounds/sf2/default-GM.sf2).
"""

import os
import statistics
import sys
import time

import results as bench_results

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import harness  # noqa: E402


def rss_mib(pid):
    """Resident memory in all, and without the JACK server's shared segment,
    which libjack maps and touches whole in every JACK client (a bare client
    of our own shows about 110 MiB resident for it)."""
    total = jack = 0
    mapping = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if parts and "-" in parts[0] and not parts[0].endswith(":"):
                mapping = parts[5] if len(parts) > 5 else ""
            elif parts and parts[0] == "Rss:":
                kib = int(parts[1])
                total += kib
                if mapping.startswith("/dev/shm/jack"):
                    jack += kib
    return total / 1024, (total - jack) / 1024


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    soundfont = os.path.realpath("/usr/share/sounds/sf2/default-GM.sf2")
    session = harness.Session(build)
    starts, idle, played = [], [], []
    try:
        session.start()
        for _ in range(runs):
            app = harness.App(session, None)
            starts.append(app.started_in)
            time.sleep(1)
            idle.append(rss_mib(app.process.proc.pid))
            for code in ("38", "39", "40", "41", "42"):
                app.xdotool("key", code)
            time.sleep(1)
            played.append(rss_mib(app.process.proc.pid))
            app.stop()
    finally:
        session.stop()
    print(f"SoundFont {soundfont} ({os.path.getsize(soundfont) / 2**20:.0f} MiB), {runs} runs:")
    print(f"  start-up to the window shown: median {statistics.median(starts) * 1000:.0f} ms "
          f"(min {min(starts) * 1000:.0f}, max {max(starts) * 1000:.0f})")
    for label, values in (("once started", idle), ("after five notes", played)):
        print(f"  resident memory {label}: median {statistics.median(v[0] for v in values):.0f} MiB, "
              f"{statistics.median(v[1] for v in values):.0f} MiB without JACK's shared segment")
    bench_results.write("startup_memory", {
        "soundfont": soundfont, "soundfont_mib": os.path.getsize(soundfont) / 2**20,
        "runs": runs, "startup_ms": [t * 1000 for t in starts],
        "resident_started_mib": [v[0] for v in idle],
        "resident_started_without_jack_mib": [v[1] for v in idle],
        "resident_played_mib": [v[0] for v in played],
        "resident_played_without_jack_mib": [v[1] for v in played]})


if __name__ == "__main__":
    main()
