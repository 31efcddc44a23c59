#!/usr/bin/env python3
"""The folders of src/ include one another only downward, and only as
docs/architecture.dot draws it: every include of a header in another folder
is an arrow there, every arrow there is an include, and no arrows make a
circle (a folder that includes one above it: the synthesizer reaching into
the MIDI output, the logic into the windows).

    layers.py SOURCE_DIR
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ARROW = re.compile(r'^\s*"(src[^"]*)"\s*->\s*"(src[^"]*)"', re.M)


def folder_includes(root):
    """{(from folder, to folder)} for every include of a project header that
    crosses folders, with the files that make each."""
    src = os.path.join(root, "src")
    found = {}
    for here, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(here, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            origin = os.path.relpath(here, root)
            for header in INCLUDE.findall(text):
                if os.path.exists(os.path.join(src, header)):
                    target = os.path.normpath(os.path.join("src", os.path.dirname(header)))
                elif os.path.exists(os.path.join(here, header)):
                    target = origin
                else:
                    continue  # a generated or system header
                if target != origin:
                    found.setdefault((origin, target), set()).add(os.path.relpath(path, root))
    return found


def drawn_arrows(root):
    with open(os.path.join(root, "docs", "architecture.dot"), encoding="utf-8") as f:
        return set(ARROW.findall(f.read()))


def circle(edges):
    """Folders that include one another round a circle, or None."""
    after = {}
    for origin, target in edges:
        after.setdefault(origin, []).append(target)
    state = {}

    def visit(node, path):
        state[node] = "open"
        for target in sorted(after.get(node, [])):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(after):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    includes = folder_includes(root)
    arrows = drawn_arrows(root)
    faults = []
    for edge in sorted(set(includes) - arrows):
        faults.append(f"{edge[0]} includes {edge[1]} ({', '.join(sorted(includes[edge]))}), "
                      "which docs/architecture.dot does not draw")
    for edge in sorted(arrows - set(includes)):
        faults.append(f"docs/architecture.dot draws {edge[0]} -> {edge[1]}, "
                      "but no file there includes it")
    round_ = circle(includes)
    if round_:
        faults.append("these folders include one another in a circle: " + " -> ".join(round_))
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(arrows)} arrows between folders, each an include, every include drawn")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
