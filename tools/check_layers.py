#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first: base, resources, assets, context, bridge, shell, src. A file of one
layer may include headers of its own layer and of the layers below it, never of one above.

Usage: check_layers.py SOURCE_ROOT
"""
import os
import re
import sys

LAYERS = ["base", "resources", "assets", "context", "bridge", "shell", "src"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.MULTILINE)
SOURCES = (".h", ".cpp", ".c", ".h.in", ".cpp.in")


def violations(root):
    for rank, layer in enumerate(LAYERS):
        scanned = 0
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith(SOURCES):
                    continue
                scanned += 1
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    if included in LAYERS and LAYERS.index(included) > rank:
                        yield f"{os.path.relpath(path, root)} ({layer}) includes a header of {included}"
        # A wrong root, or a layer moved away, would otherwise pass unchecked.
        if scanned == 0:
            yield f"{layer}/ holds no source file below {root}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = list(violations(sys.argv[1]))
    for line in found:
        print(line)
    print(f"{len(found)} problems with the layer order {' < '.join(LAYERS)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
