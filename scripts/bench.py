#!/usr/bin/env python3
"""Runs the benchmark programs of a build and prints one table.

    scripts/bench.py BUILD_DIR [--filter REGEX] [--repetitions N] [--json FILE] [--compare FILE]

Each program gets two tables: the benchmarks with targets, then the
informational ones. A row: the figure (the median over the repetitions) in
its unit, its spread (half the range over the repetitions, as a percentage of
the median), the reference it is timed against in the same run, the ratio
figure / reference (median); a target row adds its targets, whether they
hold, by how much one misses, and, for a miss the benchmark expects, why.
--json writes every repetition's results to FILE; --compare FILE adds the
change of each figure against such a file from an earlier run, and checks
the targets set on that change.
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
    """The table cells of one benchmark, the shortfall of its worst missed
    target (0 when all hold, None when it has none), and why a miss is
    expected."""
    figures = [r["figure"] for r in runs]
    figure = statistics.median(figures)
    spread = (max(figures) - min(figures)) / 2 / figure * 100 if figure else 0
    unit, reference_name, expected = (runs[0].get("label", "") + "||").split("|")[:3]
    cells = [name, f"{number(figure)} {unit}", f"±{spread:.1f} %"]
    if "reference" in runs[0]:
        reference = statistics.median(r["reference"] for r in runs)
        ratio = statistics.median(r["ratio"] for r in runs)
        cells += [f"{reference_name} {number(reference)}", f"{ratio:.2f}"]
    else:
        ratio = None
        cells += ["-", "-"]
    old = previous.get(name) if previous is not None else None
    change = figure / old if old else None
    targets, shortfalls = [], []
    def check(text, value, target):
        targets.append(text)
        shortfalls.append(0 if value is not None and value >= target else
                          (1 - (value or 0) / target) * 100)
    if "ratio_target" in runs[0]:
        t = runs[0]["ratio_target"]
        check(f"ratio ≥ {t:g}", ratio, t)
    if "figure_target" in runs[0]:
        t = runs[0]["figure_target"]
        check(f"≥ {t:g} {unit}", figure, t)
    if "change_target" in runs[0] and change is not None:
        t = runs[0]["change_target"]
        check(f"× {t:g} the compared run", change, t)
    worst = max(shortfalls) if shortfalls else 0
    if targets:
        cells += [", ".join(targets), "yes" if worst == 0 else f"NO, by {worst:.1f} %"]
    if previous is not None:
        cells.append(f"{(change - 1) * 100:+.1f} %" if change else "-")
    return cells, (worst if targets else None), expected


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for cells in rows:
        print("| " + " | ".join(cells) + " |")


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
    header = ["benchmark", "figure (median)", "spread", "reference", "ratio"]
    change = ["change"] if previous is not None else []
    everything = {"benchmarks": []}
    held = total = 0
    expected_misses, unexpected_misses = [], []
    for binary in binaries:
        data = run(binary, args)
        everything["benchmarks"] += data["benchmarks"]
        everything.setdefault("context", data.get("context"))
        rows = rows_of(data)
        if not rows:
            continue
        with_targets, informational, reasons = [], [], []
        for name, runs in rows.items():
            cells, shortfall, expected = describe(name, runs, previous)
            if shortfall is None:
                informational.append(cells)
                continue
            total += 1
            if shortfall == 0:
                held += 1
            elif expected:
                expected_misses.append((name, shortfall, expected))
            else:
                unexpected_misses.append((name, shortfall))
            why = "-"
            if shortfall and expected:
                if expected not in reasons:
                    reasons.append(expected)
                why = f"note {reasons.index(expected) + 1}"
            with_targets.append(cells + [why])
        print(f"\n{os.path.basename(binary)}")
        if with_targets:
            print("\nTargets\n")
            table(header + ["target", "holds"] + change + ["expected miss"], with_targets)
            for i, reason in enumerate(reasons, 1):
                print(f"\nnote {i}: {reason}.")
        if informational:
            print("\nInformational\n")
            table(header + change, informational)
    missed = len(expected_misses) + len(unexpected_misses)
    print(f"\n{held} of {total} targets hold" +
          (f"; of the {missed} that miss, {len(expected_misses)} were expected to" if missed else ""))
    for name, shortfall in unexpected_misses:
        print(f"unexpected miss: {name}, by {shortfall:.1f} %")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(everything, f, indent=1)
        print(f"wrote {args.json}")


if __name__ == "__main__":
    main()
