#!/usr/bin/env python3
"""Line and branch coverage per subsystem of src/, from gcovr's JSON summary.

usage: coverage.py SUMMARY.json
"""
import json
import sys

# A file belongs to the deepest subsystem folder that holds it.
SUBSYSTEMS = ["src/entry", "src/windows", "src/output", "src/device", "src/colour", "src/raster",
              "src/raster/perspective"]


def subsystem(path):
    folder = path.rsplit("/", 1)[0]
    return folder if folder in SUBSYSTEMS else "src (other)"


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}%" if total else "    -"


def main():
    files = json.load(open(sys.argv[1]))["files"]
    sums = {}
    for f in files:
        s = sums.setdefault(subsystem(f["filename"]), [0, 0, 0, 0])
        s[0] += f["line_covered"]
        s[1] += f["line_total"]
        s[2] += f["branch_covered"]
        s[3] += f["branch_total"]
    print(f"{'subsystem':<24}{'lines':>18}{'':>8}{'branches':>18}")
    whole = [0, 0, 0, 0]
    for name in SUBSYSTEMS + ["src (other)"]:
        if name not in sums:
            continue
        s = sums[name]
        whole = [a + b for a, b in zip(whole, s)]
        print(f"{name:<24}{s[0]:>8} of {s[1]:<6}{percent(s[0], s[1]):>8}{s[2]:>8} of {s[3]:<6}{percent(s[2], s[3]):>8}")
    print(f"{'src':<24}{whole[0]:>8} of {whole[1]:<6}{percent(whole[0], whole[1]):>8}"
          f"{whole[2]:>8} of {whole[3]:<6}{percent(whole[2], whole[3]):>8}")


if __name__ == "__main__":
    main()
