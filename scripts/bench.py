#!/usr/bin/env python3
"""Runs the benchmark programs of a build and prints one table.

    scripts/bench.py BUILD_DIR [--filter REGEX] [--repetitions N] [--json FILE] [--compare FILE]

Each row: the figure (the median over the repetitions) in its unit, its
spread (half the range over the repetitions, as a percentage of the median),
the reference it is timed against in the same run, the ratio figure /
reference (median), the target and whether it holds. --json writes every
repetition's results to FILE; --compare FILE adds a column with the change of
each figure against such a file from an earlier run.
"""
import argparse
import glob
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs"


def run(binary, args):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    command = [binary, f"--benchmark_repetitions={args.repetitions}", "--benchmark_out_format=json",
               f"--benchmark_out={path}"]
    if args.filter:
        command.append(f"--benchmark_filter={args.filter}")
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"bench: {os.path.basename(binary)} failed:\n{result.stderr}")
    with open(path) as f:
        text = f.read()
    os.unlink(path)
    # A program none of whose benchmarks match the filter writes nothing.
    return json.loads(text) if text.strip() else {"benchmarks": []}


def rows_of(data):
    """Groups the repetitions of each benchmark: name -> list of runs."""
    rows = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or "figure" not in b:
            continue
        name = "/".join(p for p in b["run_name"].split("/") if not p.startswith(("min_time:", "manual_time")))
        rows.setdefault(name, []).append(b)
    return rows


def number(x):
    if x >= 1000:
        return f"{x:,.0f}"
    if x >= 100:
        return f"{x:.0f}"
    if x >= 10:
        return f"{x:.1f}"
    return f"{x:.2f}"


def describe(name, runs, previous):
    figures = [r["figure"] for r in runs]
    figure = statistics.median(figures)
    spread = (max(figures) - min(figures)) / 2 / figure * 100 if figure else 0
    unit, _, reference_name = runs[0].get("label", "|").partition("|")
    cells = [name, f"{number(figure)} {unit}", f"±{spread:.1f} %"]
    holds = []
    if "reference" in runs[0]:
        reference = statistics.median(r["reference"] for r in runs)
        ratio = statistics.median(r["ratio"] for r in runs)
        cells += [f"{reference_name} {number(reference)}", f"{ratio:.2f}"]
    else:
        ratio = None
        cells += ["-", "-"]
    targets = []
    if "ratio_target" in runs[0]:
        t = runs[0]["ratio_target"]
        targets.append(f"ratio ≥ {t:g}")
        holds.append(ratio is not None and ratio >= t)
    if "figure_target" in runs[0]:
        t = runs[0]["figure_target"]
        targets.append(f"≥ {t:g} {unit}")
        holds.append(figure >= t)
    cells += [", ".join(targets) or "-", ("yes" if all(holds) else "NO") if holds else "-"]
    if previous is not None:
        old = previous.get(name)
        cells.append(f"{(figure / old - 1) * 100:+.1f} %" if old else "-")
    return cells, holds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build folder holding ramp8_bench_* programs")
    parser.add_argument("--filter", help="only benchmarks whose name matches this regular expression")
    parser.add_argument("--repetitions", type=int, default=5, help="repetitions of each benchmark (default 5)")
    parser.add_argument("--json", help="write every repetition's results to this file")
    parser.add_argument("--compare", help="a --json file of an earlier run to compare the figures with")
    args = parser.parse_args()
    if args.repetitions < 1:
        parser.error(f"--repetitions {args.repetitions}: must be 1 or more")

    binaries = sorted(glob.glob(os.path.join(args.build, "ramp8_bench_*")))
    if not binaries:
        sys.exit(f"bench: no ramp8_bench_* programs in {args.build}")
    previous = None
    if args.compare:
        with open(args.compare) as f:
            previous = {name: statistics.median(r["figure"] for r in runs)
                        for name, runs in rows_of(json.load(f)).items()}

    print(f"ramp8 benchmarks: Linux i386 release build, 640 x 480 frames, single thread, "
          f"{args.repetitions} repetitions")
    print(f"machine: {machine()}")
    header = ["benchmark", "figure (median)", "spread", "reference", "ratio", "target", "holds"]
    if previous is not None:
        header.append("change")
    everything = {"benchmarks": []}
    held = total = 0
    for binary in binaries:
        data = run(binary, args)
        everything["benchmarks"] += data["benchmarks"]
        everything.setdefault("context", data.get("context"))
        rows = rows_of(data)
        if not rows:
            continue
        print(f"\n{os.path.basename(binary)}\n")
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for name, runs in rows.items():
            cells, holds = describe(name, runs, previous)
            if holds:
                total += 1
                held += all(holds)
            print("| " + " | ".join(cells) + " |")
    print(f"\n{held} of {total} targets hold")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(everything, f, indent=1)
        print(f"wrote {args.json}")


if __name__ == "__main__":
    main()
