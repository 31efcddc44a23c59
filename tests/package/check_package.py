#!/usr/bin/env python3
"""The Debian package as a desktop installs it: unpacked into a temporary
root with dpkg -x, the program answers --version (also through its desktop
entry's Exec line), the desktop entry and the AppStream file validate, and
the icon, manual page and metainfo are where the desktop looks for them.

    check_package.py DIR_WITH_THE_DEB
"""

import glob
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Failure, run_cases  # noqa: E402

APP_ID = "fr.zemarro.Tessaline"


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(argv)} exited {result.returncode}: "
                      f"{result.stdout.strip()} {result.stderr.strip()}")
    return result


def checks(deb, root):
    share = os.path.join(root, "usr", "share")
    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")

    def program_answers():
        out = run([os.path.join(root, "usr", "bin", "tessaline"), "--version"],
                  env=dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY="")).stdout
        if out.strip() != "Tessaline 1.0":
            raise Failure(f"--version said {out!r}")

    def desktop_entry_starts_it():
        run(["desktop-file-validate", desktop])
        with open(desktop, encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        if fields.get("Icon") != APP_ID:
            raise Failure(f"Icon={fields.get('Icon')}")
        argv = shlex.split(fields["Exec"]) + ["--version"]
        path = os.path.join(root, "usr", "bin") + os.pathsep + os.environ["PATH"]
        run(argv, env=dict(os.environ, PATH=path, QT_QPA_PLATFORM="xcb", DISPLAY=""))

    def appstream_validates():
        run(["appstreamcli", "validate", "--no-net", metainfo])

    def icons_in_the_theme():
        theme = os.path.join(share, "icons", "hicolor")
        wanted = [os.path.join(theme, "scalable", "apps", APP_ID + ".svg")]
        wanted += [os.path.join(theme, f"{n}x{n}", "apps", APP_ID + ".png")
                   for n in (16, 32, 48, 64, 128, 256)]
        missing = [p for p in wanted if not os.path.isfile(p)]
        if missing:
            raise Failure(f"missing {missing}")

    def manual_page_renders():
        page = os.path.join(share, "man", "man1", "tessaline.1.gz")
        result = run(["man", "--warnings", "-l", page],
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if result.stderr.strip():
            raise Failure(f"man warns: {result.stderr.strip()}")
        if "--list-devices" not in result.stdout.replace("\u2010", "-"):
            raise Failure("the page does not describe --list-devices")

    def depends_on_a_soundfont():
        depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        if "sf2-soundfont-gm" not in depends or "libqt6widgets6" not in depends:
            raise Failure(f"Depends: {depends.strip()}")

    return [program_answers, desktop_entry_starts_it, appstream_validates,
            icons_in_the_theme, manual_page_renders, depends_on_a_soundfont]


def main():
    debs = [d for d in glob.glob(os.path.join(sys.argv[1], "tessaline_*.deb"))]
    if len(debs) != 1:
        print(f"FAIL: expected one tessaline_*.deb in {sys.argv[1]} (scripts/package makes it), "
              f"found {debs}")
        print("0 passed, 1 failed")
        return 1
    with tempfile.TemporaryDirectory(prefix="tessaline-deb-") as root:
        run(["dpkg", "-x", debs[0], root])
        return run_cases([(check.__name__, check) for check in checks(debs[0], root)])


if __name__ == "__main__":
    sys.exit(main())
