#!/usr/bin/env python3
"""Checks the driver's include lines against its layers, and those of the
host library and the trace tools against what the driver shares with them.

    scripts/check-layers.py [SRC_DIR [HOST_DIR [TRACE_DIR]]]

Every file under SRC_DIR (default: src next to this script) belongs to the
subsystem of its top folder. It may include any header of its own
subsystem, and of a subsystem in a lower layer only the public headers
named below. An include upwards, sideways (within one layer) or into
another subsystem's private headers is reported, and so is a public header
that includes a private one (it would hand the private one to every
includer).

The host library (HOST_DIR, default host next to SRC_DIR) is compiled into
host programs, apart from the driver it loads: of the driver it may include
only the headers named in SHARED, and a shared header may include no other
header of the driver. The trace tools (TRACE_DIR, default trace next to
SRC_DIR: the shim, the replay, the planted driver) stand where a host does,
so the same holds for them; they may include the host library too. Any
report makes the exit status 1.
"""
import os
import re
import sys

# Bottom layer first. Each subsystem with its public headers; every other
# header of its folder is private to it.
LAYERS = [
    {"entry": ["records.h", "slot.h", "alloc.h", "entry.h", "colour_model.h", "contract.h"]},
    {"colour": ["colour.h"], "raster": ["raster.h", "checked.h"]},
    {"device": ["device.h"]},
    {"output": ["output.h"]},
    {"windows": ["front.h"]},
]

# What the driver shares with the host library and the trace tools: the
# records and their slot convention, the contract the slot tables are built
# from, the entry (for a driver linked in), and the colour model both build
# the colour tables' colours from.
SHARED = {"entry/records.h", "entry/slot.h", "entry/contract.h", "entry/entry.h", "entry/colour_model.h"}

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
            if relative in SHARED and target not in SHARED:
                problems.append(f"{where}: a header shared with the host library may include only shared headers")
            if other == owner:
                continue
            if LAYER_OF[other] > LAYER_OF[owner]:
                problems.append(f"{where}: {other} is above {owner}")
            elif LAYER_OF[other] == LAYER_OF[owner]:
                problems.append(f"{where}: {other} and {owner} share a layer and may not include each other")
            elif target not in PUBLIC:
                problems.append(f"{where}: a private header of {other}")
    return problems


def check_host_file(src, folder, relative, own_libraries):
    """A host's or trace tool's includes: headers of its own folder or of the
    libraries it builds on (by their folder's name), and the shared ones of
    the driver."""
    problems = []
    root = os.path.dirname(folder)
    with open(os.path.join(folder, relative), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            # Beside the file, at the top of its own folder (an include path), or
            # named by a library's folder.
            if (
                os.path.isfile(os.path.join(folder, os.path.dirname(relative), name))
                or os.path.isfile(os.path.join(folder, name))
                or (name.split("/", 1)[0] in own_libraries and os.path.isfile(os.path.join(root, name)))
            ):
                continue
            where = f"{os.path.basename(folder)}/{relative}:{number}: includes {name}"
            if not os.path.isfile(os.path.join(src, name)):
                problems.append(f"{where}, which is a header of neither {', '.join(sorted(own_libraries))} nor the driver")
            elif os.path.normpath(name).replace(os.sep, "/") not in SHARED:
                problems.append(f"{where}: the driver shares only {', '.join(sorted(SHARED))}")
    return problems


def source_files(folder):
    for root, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src"))
    host = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(src, "..", "host"))
    trace = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else os.path.join(src, "..", "trace"))
    problems = []
    for relative in source_files(src):
        if "/" not in relative or subsystem(relative) not in LAYER_OF:
            problems.append(f"{relative}: outside every subsystem's folder")
            continue
        problems.extend(check_file(src, relative))
    for relative in source_files(host):
        problems.extend(check_host_file(src, host, relative, {os.path.basename(host)}))
    for relative in source_files(trace):
        problems.extend(check_host_file(src, trace, relative, {os.path.basename(host), os.path.basename(trace)}))
    for problem in problems:
        print(f"layers: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
