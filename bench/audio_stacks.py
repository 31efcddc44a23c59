#!/usr/bin/env python3
"""The built-in synthesizer on each audio stack, side by side in one run:
which output opens, the latency its server grants, the time from a Note On
to its first non-silent samples handed to the server (timed in the output's
own callback), the program's start-up to its window shown, and what the
program costs at rest (sound ready, nothing playing) beside the floor: a
bare client of the same server playing silence (jack_audio_client --silence, pw-play,
paplay). Each stack is started with a private XDG_RUNTIME_DIR, as the
end-to-end audio test does.

    audio_stacks.py BUILD_DIR [--starts N] [--idle S]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time
import wave

import results as bench_results

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import harness  # noqa: E402
from key_to_sound import idle_cost  # noqa: E402


def start_up(session, build, runs):
    """Times in ms from starting the program to its window shown."""
    times = []
    for i in range(runs):
        config = os.path.join(session.tmp, f"startup-{i}")
        env = dict(session.env, XDG_CONFIG_HOME=config)
        begun = time.monotonic()
        process = harness.Process("tessaline", [os.path.join(build, "tessaline")], env)
        try:
            harness.wait_for("the window shown", lambda: any(
                "fenêtre affichée" in l for l in process.snapshot()), timeout=20, interval=0.002)
            times.append((time.monotonic() - begun) * 1000)
        finally:
            process.stop()
    return times


def at_rest(session, build, stack, seconds):
    """Percent of one core and wake-ups per second of the program at rest,
    and of the floor."""
    env = dict(session.env, XDG_CONFIG_HOME=os.path.join(session.tmp, "rest"))
    program = harness.Process("tessaline", [os.path.join(build, "tessaline")], env)
    try:
        harness.wait_for("the window shown", lambda: any(
            "fenêtre affichée" in l for l in program.snapshot()), timeout=20)
        time.sleep(3)
        ours = idle_cost(program.proc.pid, seconds)
    finally:
        program.stop()
    silence = os.path.join(session.tmp, "silence.wav")
    with wave.open(silence, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(48000)
        f.writeframes(bytes(4 * 48000 * int(seconds + 10)))
    argv = {"jack": [os.path.join(build, "jack_audio_client"), "floor", "--silence"],
            "pipewire": ["pw-play", "--latency=256", silence],
            "pulseaudio": ["paplay", "--latency-msec=10", silence]}[stack]
    floor = harness.Process("floor", argv, session.env)
    try:
        time.sleep(2)
        return ours, idle_cost(floor.proc.pid, seconds)
    finally:
        floor.stop()


def measure(build, stack, runs, idle):
    session = harness.Session(build, with_jack=(stack == "jack"), realtime=True)
    try:
        session.start()
        if stack == "pulseaudio":
            harness.audio.start_pulseaudio(session)
        elif stack == "pipewire":
            harness.audio.start_pipewire(session)
        bench = subprocess.Popen([os.path.join(build, "bench_audio")], env=session.env,
                                 stdout=subprocess.PIPE, text=True)
        granted = ""
        if stack == "pulseaudio":
            time.sleep(0.5)
            inputs = session.run(["pactl", "list", "sink-inputs"])
            # A null sink's own latency is its idle block, not a device's.
            buffer = re.search(r"Buffer Latency: (\d+) usec", inputs)
            if buffer:
                granted = f"buffer {int(buffer.group(1)) / 1000:.1f} ms (asked 10 ms)"
        out, _ = bench.communicate(timeout=120)
        fields = dict(re.findall(r"(\w+)=(\S+)", out))
        if stack == "jack":
            granted = "period 128 frames (2.67 ms)"
        elif stack == "pulseaudio":
            frames = int(fields.get("cycle_frames", 0))
            granted += f", written {frames} frames ({frames / 48:.2f} ms) at a time"
        elif stack == "pipewire":
            frames = int(fields.get("cycle_frames", 0))
            granted = f"quantum {frames} frames ({frames / 48:.2f} ms)"
        heard = (f"{fields['note_to_sound_median_ms']} ms (95th pct. "
                 f"{fields['note_to_sound_p95_ms']} ms)" if "note_to_sound_median_ms" in fields
                 else "not measurable in process")
        return (fields.get("output", "?"), granted, heard, start_up(session, build, runs),
                at_rest(session, build, stack, idle), fields)
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--idle", type=float, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    print("| stack | output | granted latency | Note On → first sound handed over, median "
          "| start-up to window, median | at rest: CPU, wake-ups/s | floor: CPU, wake-ups/s |")
    print("|---|---|---|---|---|---|---|")
    stacks = {}
    for stack in ("jack", "pipewire", "pulseaudio"):
        output, granted, heard, starts, (ours, floor), fields = measure(
            build, stack, args.starts, args.idle)
        print(f"| {stack} | {output} | {granted} | {heard} | {statistics.median(starts):.0f} ms "
              f"| {ours[0]:.2f} %, {ours[1]:.0f} | {floor[0]:.2f} %, {floor[1]:.0f} |",
              flush=True)
        stacks[stack] = {"output": output, "granted": granted, "bench_audio": fields,
                         "startup_ms": starts, "rest_cpu_percent": ours[0],
                         "rest_wakeups_per_s": ours[1], "floor_cpu_percent": floor[0],
                         "floor_wakeups_per_s": floor[1]}
    bench_results.write("audio_stacks", {"idle_seconds": args.idle, "stacks": stacks})
    return 0


if __name__ == "__main__":
    sys.exit(main())
