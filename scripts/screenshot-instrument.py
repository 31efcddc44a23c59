#!/usr/bin/env python3
"""Draws docs/screenshot-instrument.png: the program under Xvfb and openbox
with a JACK receiver as its device (as the end-to-end test starts them),
"41 Violon" chosen, then Fichiers › Instrument › Cordes open with the mark
on it. Needs the build (scripts/build build -DBUILD_TESTING=ON, for the
JACK recorder) and ImageMagick's import.

    scripts/screenshot-instrument.py [BUILD_DIR] [OUTPUT]
"""

import os
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

CORDES = 5  # the sixth family


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                             os.path.join(ROOT, "docs", "screenshot-instrument.png"))
    session = harness.Session(build)
    try:
        session.start()
        app = harness.App(session, " 1")
        try:
            harness.step(app, session, f"instrument {CORDES} 0")
            harness.step(app, session, "main")
            harness.wait_for("41 Violon at the receiver", lambda: session.receiver.received())
            # Open again down to Cordes, the pointer off the menus, the
            # highlight on the entry below the mark.
            harness.step(app, session, "menu 2")
            app.xdotool("key", *(["Down"] * CORDES), "Right", "Down")
            app.xdotool("mousemove", "0", "0")
            time.sleep(0.5)
            # The program's windows on the black root, and nothing else.
            subprocess.run(["import", "-window", "root", "-trim", "+repage", output],
                           env=session.env, check=True, timeout=30)
            app.xdotool("key", "Escape", "Escape", "Escape")
        finally:
            app.stop()
    finally:
        session.stop()
    print(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
