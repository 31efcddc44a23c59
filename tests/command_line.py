#!/usr/bin/env python3
"""The program's command line: each option's exit status and output, and
that none of them opens a window. There is no display here and Qt is told
to use X11, so any attempt to open a window would end the program with Qt's
own error instead of the expected answer.

    command_line.py PROGRAM
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Failure, run_cases  # noqa: E402

# options, exit status, stream, texts it must contain
CASES = [
    (["--help"], 0, "stdout", ["Utilisation :", "--version", "--list-devices"]),
    (["-h"], 0, "stdout", ["Utilisation :"]),
    (["--version"], 0, "stdout", ["Tessaline 1.0"]),
    (["-v"], 0, "stdout", ["Tessaline 1.0"]),
    (["--list-devices"], 0, "stdout", ["0  Synthétiseur intégré (General MIDI)\n"]),
    (["-platform", "xcb", "--version"], 0, "stdout", ["Tessaline 1.0"]),
    (["--bogus"], 2, "stderr", ["option inconnue : bogus", "--help"]),
    (["-x"], 2, "stderr", ["option inconnue : x"]),
    (["extra"], 2, "stderr", ["argument inattendu : extra"]),
]


def main():
    program = sys.argv[1]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update({"QT_QPA_PLATFORM": "xcb", "JACK_NO_START_SERVER": "1",
                "XDG_CONFIG_HOME": "/nonexistent"})

    def answers(args, status, stream, texts):
        result = subprocess.run([program, *args], env=env, capture_output=True, text=True,
                                timeout=20, stdin=subprocess.DEVNULL)
        out = getattr(result, stream)
        problems = []
        if result.returncode != status:
            problems.append(f"exit status {result.returncode}, expected {status}")
        problems += [f"no {t!r} on {stream}" for t in texts if t not in out]
        if stream == "stdout" and result.stderr:
            problems.append(f"unexpected stderr {result.stderr!r}")
        if problems:
            raise Failure(f"{'; '.join(problems)}\n  stdout {result.stdout!r}"
                          f"\n  stderr {result.stderr!r}")

    return run_cases([(" ".join(case[0]), lambda case=case: answers(*case)) for case in CASES])


if __name__ == "__main__":
    sys.exit(main())
