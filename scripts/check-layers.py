#!/usr/bin/env python3
"""Checks the driver's include lines against its layers.

    scripts/check-layers.py [SRC_DIR]

Every file under SRC_DIR (default: src next to this script) belongs to the
subsystem of its top folder. It may include any header of its own
subsystem, and of a subsystem in a lower layer only the public headers
named below. An include upwards, sideways (within one layer) or into
another subsystem's private headers is reported, and so is a public header
that includes a private one (it would hand the private one to every
includer). Any report makes the exit status 1.
"""
import os
import re
import sys

# Bottom layer first. Each subsystem with its public headers; every other
# header of its folder is private to it.
LAYERS = [
    {"entry": ["records.h", "slot.h", "alloc.h", "entry.h"]},
    {"colour": ["colour.h"], "raster": ["raster.h", "checked.h"]},
    {"device": ["device.h"]},
    {"output": ["output.h"]},
    {"windows": ["front.h"]},
]

LAYER_OF = {name: depth for depth, layer in enumerate(LAYERS) for name in layer}
PUBLIC = {f"{name}/{header}" for layer in LAYERS for name, headers in layer.items() for header in headers}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def subsystem(relative):
    return relative.split("/", 1)[0]


def check_file(src, relative):
    problems = []
    owner = subsystem(relative)
    is_public = relative in PUBLIC
    with open(os.path.join(src, relative), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(relative), match.group(1))).replace(os.sep, "/")
            where = f"{relative}:{number}: includes {match.group(1)}"
            if target.startswith("../") or not os.path.isfile(os.path.join(src, target)):
                problems.append(f"{where}, which is not a header of the driver")
                continue
            other = subsystem(target)
            if other not in LAYER_OF:
                problems.append(f"{where}, which belongs to no subsystem")
                continue
            if is_public and target not in PUBLIC:
                problems.append(f"{where}: a public header may include only public headers")
            if other == owner:
                continue
            if LAYER_OF[other] > LAYER_OF[owner]:
                problems.append(f"{where}: {other} is above {owner}")
            elif LAYER_OF[other] == LAYER_OF[owner]:
                problems.append(f"{where}: {other} and {owner} share a layer and may not include each other")
            elif target not in PUBLIC:
                problems.append(f"{where}: a private header of {other}")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src"))
    problems = []
    for root, folders, files in os.walk(src):
        folders.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            relative = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            if "/" not in relative or subsystem(relative) not in LAYER_OF:
                problems.append(f"{relative}: outside every subsystem's folder")
                continue
            problems.extend(check_file(src, relative))
    for problem in problems:
        print(f"layers: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
