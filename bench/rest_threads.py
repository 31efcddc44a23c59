#!/usr/bin/env python3
"""Where the program's time at rest goes, thread by thread, beside the floor:
the program (its built-in synthesizer on JACK, sound ready and silent) and
a bare JACK client writing silence (tests/tools/jack_audio_client.cpp,
--silence) on the same server (dummy driver, 128 frames, realtime),
measured over the same 20 s,
three rounds. CPU time from each thread's schedstat (nanoseconds), wake-ups
from its voluntary context switches.

    python3 bench/rest_threads.py build
"""

import os
import sys
import time

import results as bench_results

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import harness  # noqa: E402
from key_to_sound import thread_stats  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    session = harness.Session(build, with_jack=True, realtime=True)
    session.start()
    try:
        app = harness.App(session, None)
        bare = harness.Process("silence", [os.path.join(build, "jack_audio_client"), "silence",
                                           "--silence"], session.env)
        session.processes.append(bare)
        harness.wait_for("the bare client", lambda: "ready" in bare.snapshot())
        time.sleep(4)  # the start-up's own work is over
        pids = {"tessaline": app.process.proc.pid, "bare JACK client": bare.proc.pid}
        rounds = []
        for round_ in range(1, 4):
            before = {k: thread_stats(p) for k, p in pids.items()}
            begun = time.monotonic()
            time.sleep(20)
            after = {k: thread_stats(p) for k, p in pids.items()}
            seconds = time.monotonic() - begun
            rounds.append({"seconds": seconds})
            for who in pids:
                total, busy, threads = 0.0, [], []
                for tid, (name, ns, switches, _) in sorted(after[who].items()):
                    _, ns0, switches0, _ = before[who].get(tid, (name, 0, 0, 0))
                    share = (ns - ns0) / 1e9 / seconds * 100
                    total += share
                    if ns > ns0:
                        busy.append(f"{name}[{tid}] {share:.3f} %, "
                                    f"{(switches - switches0) / seconds:.0f}/s")
                        threads.append({"name": name, "cpu_percent": share,
                                        "wakeups_per_s": (switches - switches0) / seconds})
                print(f"round {round_}  {who:17} {total:.3f} %   " + "; ".join(busy), flush=True)
                rounds[-1][who] = {"cpu_percent": total, "threads": threads}
        app.stop()
    finally:
        session.stop()
    bench_results.write("rest_threads", {
        "server": "JACK dummy 48 kHz, 128-frame periods (2.67 ms), realtime",
        "rounds": rounds})


if __name__ == "__main__":
    main()
