#!/usr/bin/env python3
"""Runs every command that README.md and docs/*.md quote in ```sh blocks, so
they cannot drift from the tree.

Each file's commands run in order in one bash (set -euo pipefail) from the
top of the tree, with HOME set to a fresh folder, so `~/ramp8` and the like
land in scratch space; every command starts again from the top of the tree,
so a `cd build/linux && ctest ...` line does not move the next one. Every
relative link must name a file of the tree. Commands
that start `make` with a target that is this test run itself, starts a build
of its own or changes the tree (below) are run as `make -n`: the target must
exist and expand, and the builds they would start are the ones make test has
just made. Usage: scripts/docs-test.py [FILE.md ...]
"""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# make targets the docs quote that are checked with make -n only.
DRY_RUN = {
    "test": "this run",
    "bench": "a release build of its own, minutes of timing",
    "view": "an interactive window",
    "trace-update": "rewrites tests/traces/demo.r8t",
    "clean": "removes the builds",
    "coverage": "a coverage build of its own",
}


def blocks(text):
    """The ```sh blocks of a Markdown text, as lists of lines."""
    found, current = [], None
    for line in text.splitlines():
        if current is None:
            if re.fullmatch(r"```sh\s*", line):
                current = []
        elif line.startswith("```"):
            found.append(current)
            current = None
        else:
            current.append(line)
    if current is not None:
        raise ValueError("a ```sh block that does not end")
    return found


def commands(lines):
    """Logical command lines: continuations joined, blank and comment lines dropped."""
    out, pending = [], ""
    for line in lines:
        pending += line
        if pending.endswith("\\"):
            pending = pending[:-1] + " "
            continue
        if pending.strip() and not pending.strip().startswith("#"):
            out.append(pending.strip())
        pending = ""
    if pending.strip():
        out.append(pending.strip())
    return out


def as_run(command):
    words = command.split()
    if words and words[0] == "make":
        targets = [w for w in words[1:] if not w.startswith("-") and "=" not in w]
        if any(t in DRY_RUN for t in targets):
            return "make -n " + " ".join(words[1:]) + " >/dev/null"
    return command


def broken_links(path, text):
    """Relative links and pictures that point at no file of the tree."""
    broken = []
    for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        if not os.path.exists(os.path.join(os.path.dirname(path), target)):
            broken.append(target)
    return broken


def run_file(path):
    with open(path) as f:
        text = f.read()
    name = os.path.relpath(path, ROOT)
    broken = broken_links(path, text)
    if broken:
        print(f"FAIL docs {name}: links to nothing: {', '.join(broken)}")
        return False, 0
    found = blocks(text)
    cmds = [c for b in found for c in commands(b)]
    if not cmds:
        return True, 0
    home = tempfile.mkdtemp(prefix="ramp8-docs-")
    script = ["set -euo pipefail", "mkdir -p out/docs"]
    for c in cmds:
        script.append("cd " + shlex.quote(ROOT))
        script.append("echo " + shlex.quote("$ " + c))
        script.append(as_run(c))
    env = dict(os.environ, HOME=home)
    result = subprocess.run(["bash", "-c", "\n".join(script)], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    subprocess.run(["rm", "-rf", home])
    if result.returncode != 0:
        print(f"FAIL docs {name}: a quoted command failed (exit {result.returncode}); its output:")
        print("\n".join(result.stdout.splitlines()[-40:]))
        return False, len(cmds)
    print(f"PASS docs {name}: {len(cmds)} command{'' if len(cmds) == 1 else 's'}")
    return True, len(cmds)


def main():
    files = sys.argv[1:] or [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
    ok = True
    total = 0
    for path in files:
        good, n = run_file(path)
        ok = ok and good
        total += n
    print(f"docs: {total} quoted commands run")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
