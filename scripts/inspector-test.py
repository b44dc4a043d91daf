#!/usr/bin/env python3
"""The trace inspector's page in a real headless Chromium, on pages that a
build's ramp8-replay --html writes (the Windows build's under Wine): the
demo's recorded trace, the demo against the altered driver (one pixel of
frame 2 flipped), and a session of examples/minimal-host recorded through
that build's tracing shim. On each page: the call list is the trace's calls
as --dump names them; the shown frame is the replay's PNG, to the byte; a
click on a call steps to it and the arrow keys step from there; hovering a
known pixel reports the call that --pixel names as its last writer; the
differences view finds the flipped pixel. Saves a screenshot of the demo's
page beside the build (docs/inspector.png is a copy).

Usage: scripts/inspector-test.py [build folder: build/linux (default) or build/win32]
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError, find_chromium  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
failures = []


def check(condition, what, detail=""):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)
        if detail:
            print(detail)
    return condition


class Build:
    def __init__(self, folder):
        self.folder = os.path.join(ROOT, folder)
        self.wine = folder.rstrip("/").endswith("win32")
        self.exe = ".exe" if self.wine else ""

    def run(self, program, *args, env=None):
        command = (["wine", "./" + program + self.exe] if self.wine else ["./" + program]) + list(args)
        # Into a file, not a pipe: Wine's server, started by the first program, would hold a pipe open
        # for the seconds it outlives it.
        with tempfile.TemporaryFile() as output:
            status = subprocess.run(command, cwd=self.folder, env=dict(os.environ, **(env or {})),
                                    stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT).returncode
            output.seek(0)
            return status, output.read().decode(errors="replace")

    def library(self, stem):
        return stem + ".dll" if self.wine else os.path.join(self.folder, "lib" + stem + ".so")


def png_rgb(path):
    """The RGB bytes of an 8-bit RGB PNG, rows top to bottom."""
    data = open(path, "rb").read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "an 8-bit RGB PNG"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), 3 * width, bytearray(), bytearray(3 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = previous[i], previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows += line
        previous = line
    return width, height, bytes(rows)


# The page's canvas as RGB, the same digest in the page and here (FNV-1a).
CANVAS_DIGEST = """(() => {
  const c = document.getElementById('frame');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < d.length; ++i) if ((i & 3) !== 3) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return [c.width, c.height, h];
})()"""


def digest(data):
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


def last_change(output, frame):
    """The trace call, frame call, text and entry of the last call that --pixel says changed the pixel."""
    found = None
    for line in output.splitlines():
        m = re.match(r"call (\d+) \(frame %d, call (\d+) of the frame\) (\S+?\(.*?\)): .* -> (\d+) \(" % frame, line)
        if m:
            found = (int(m.group(1)), int(m.group(2)), m.group(3), int(m.group(4)))
    return found


def dumped_calls(output, frame):
    """The calls of a frame as --dump prints them, without number and answer."""
    calls = []
    for line in output.splitlines():
        m = re.match(r"\d+ f%d (.*)$" % frame, line)
        if m:
            calls.append(m.group(1))
    return calls


class Page:
    def __init__(self, browser, folder):
        self.b, self.url = browser, "file://" + os.path.join(folder, "index.html")

    def open(self, hash_part):
        self.b.navigate("about:blank")
        self.b.wait_for("document.readyState === 'complete' && location.href === 'about:blank'", "a blank page")
        self.b.navigate(self.url + "#" + hash_part)
        state = self.b.wait_for("document.body && document.body.dataset.state !== 'loading' && "
                                "document.readyState === 'complete' && document.body.dataset.state", "the page")
        check(state == "ready", f"{hash_part}: the page is ready (state {state}: {self.text('driver')})")

    def settle(self):
        self.b.wait_for("document.body.dataset.state === 'ready'", "the page to draw")

    def text(self, element):
        return self.b.evaluate(f"(document.getElementById('{element}') || {{}}).innerText || ''")

    def rows(self):
        return self.b.evaluate("[...document.querySelectorAll('#callList .call')]"
                               ".map(r => [Number(r.dataset.call), r.childNodes[1].textContent])")

    def at(self, x, y):
        """Window coordinates inside frame pixel (x, y): whole ones, as the page places the canvas on whole ones."""
        left, top = self.b.evaluate("(() => { const c = document.getElementById('frame'), r = c.getBoundingClientRect();"
                                    " return [r.left + c.clientLeft, r.top + c.clientTop]; })()")
        return round(left) + x, round(top) + y

    def hover(self, x, y):
        self.b.mouse("mouseMoved", *self.at(x, y))
        return self.text("hoverWriter")

    def click_pixel(self, x, y):
        self.b.mouse("click", *self.at(x, y))


def check_page(page, name, frame, calls, png, pixel, writer):
    """calls: the frame's calls as --dump has them; writer: --pixel's last change of the pixel."""
    page.open(f"frame={frame}")
    rows = page.rows()
    check(len(rows) > 5 and all(calls[c].startswith(text) and calls[c][len(text):len(text) + 1] in ("", " ")
                                for c, text in rows),
          f"{name}: the call list of frame {frame} is the trace's ({len(rows)} rows shown, {len(calls)} calls)")
    width, height, rgb = png_rgb(png)
    shown = page.b.evaluate(CANVAS_DIGEST)
    check(shown == [width, height, digest(rgb)], f"{name}: the shown frame {frame} is the replay's PNG, to the byte")

    trace_call, frame_call, text, _ = writer
    # Step to the writer through the list: scroll to it with the wheel, click it.
    left, top, height = page.b.evaluate("(() => { const r = document.getElementById('callList')"
                                        ".getBoundingClientRect(); return [r.left, r.top, r.height]; })()")
    page.b.call("Input.dispatchMouseEvent", session=True, type="mouseWheel", x=left + 50, y=top + height / 2,
                deltaX=0, deltaY=max(0, frame_call - 5) * 18 - page.b.evaluate(
                    "document.getElementById('callList').scrollTop"))
    page.b.wait_for(f"!!document.querySelector('#callList .call[data-call=\"{frame_call}\"]')", "the writer's row")
    page.b.evaluate(f"document.querySelector('#callList .call[data-call=\"{frame_call}\"]').click()")
    page.settle()
    check(page.text("position").startswith(f"frame {frame}, after call {frame_call} of {len(calls)}"),
          f"{name}: a click on call {frame_call} steps to it ({page.text('position')})")
    reported = page.hover(*pixel)
    where = page.text("hoverPixel")
    check(where.startswith("(%d, %d) " % pixel) and f"(trace call {trace_call}) {text}" in reported,
          f"{name}: hovering {pixel} names the call --pixel names, trace call {trace_call} ({where}: {reported})")
    page.b.key("ArrowLeft")
    page.settle()
    before = page.hover(*pixel)
    check(page.text("position").startswith(f"frame {frame}, after call ") and f"(trace call {trace_call})" not in before,
          f"{name}: a step back, before that call, another call is the last writer ({before})")
    page.b.key("End")
    page.settle()
    page.click_pixel(*pixel)
    history = page.text("history")
    check(f"(trace call {trace_call}) {text}" in history, f"{name}: the click's history holds that call")
    check(f"(trace call {trace_call}) {text}" in page.text("hoverWriter"), f"{name}: so does the shown frame's map")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
    build = Build(folder)
    chromium = find_chromium()
    if not chromium:
        print("inspector test: no chromium (make deps-test installs Debian's; or set RAMP8_CHROMIUM)")
        return 1
    work = tempfile.mkdtemp(prefix="inspector-test.", dir=os.path.join(ROOT, "build"))
    demo = os.path.join(ROOT, "tests", "traces", "demo.r8t")
    started = time.monotonic()
    try:
        # The pages, their frames as PNG, and the answers of --pixel and --dump.
        minimal = os.path.join(work, "minimal.r8t")
        status, out = build.run("minimal-host", os.path.join(work, "minimal.png"), build.library("ramp8_trace"),
                                env={"RAMP8_TRACE_FILE": minimal})
        check(status == 0 and os.path.exists(minimal), "minimal-host recorded through the shim", out)
        pages = {}
        for name, trace, extra in (("demo", demo, ["--frames", "0..2"]),
                                   ("compare", demo, ["--frames", "0..2", "--compare", build.library("ramp8_planted")]),
                                   ("minimal", minimal, [])):
            pages[name] = os.path.join(work, name)
            status, out = build.run("ramp8-replay", trace, "--html", pages[name], "--png", pages[name] + "-png", *extra,
                                    env={"RAMP8_PLANT": "2,123,45"})
            check(status == (1 if name == "compare" else 0) and "wrote " in out, f"{name}: the page written", out)
        _, demo_dump = build.run("ramp8-replay", "--dump", demo)
        _, minimal_dump = build.run("ramp8-replay", "--dump", minimal)
        _, terrace = build.run("ramp8-replay", demo, "--pixel", "80,320", "--frame", "1")
        _, crate = build.run("ramp8-replay", minimal, "--pixel", "320,240", "--frame", "0")
        terrace_writer, crate_writer = last_change(terrace, 1), last_change(crate, 0)
        check(terrace_writer and terrace_writer[2].startswith("setB.textured("), f"--pixel names the terrace's polygon")
        check(crate_writer and crate_writer[2].startswith("setB.textured("), f"--pixel names the crate's polygon")
        if failures:
            return 1
        prepared = time.monotonic()

        with Browser(chromium) as browser:
            page = Page(browser, pages["demo"])
            check_page(page, "demo", 1, dumped_calls(demo_dump, 1), pages["demo"] + "-png/frame0001.png", (80, 320),
                       terrace_writer)
            browser.screenshot(os.path.join(build.folder, "inspector.png"))

            page = Page(browser, pages["minimal"])
            check_page(page, "minimal-host", 0, dumped_calls(minimal_dump, 0), pages["minimal"] + "-png/frame0000.png",
                       (320, 240), crate_writer)

            # The altered driver's pixel, in the differences of frame 2's shown frame.
            page = Page(browser, pages["compare"])
            page.open("frame=2&lane=2")
            count, first = page.text("diffCount"), page.b.evaluate(
                "(document.querySelector('.difference') || {}).textContent || ''")
            check(count.startswith("1 pixel differs") and first.startswith("(123, 45): "),
                  f"compare: the differences of frame 2 are the flipped pixel ({count}; {first})")
            strip = page.b.evaluate("[...document.querySelectorAll('#strip figcaption')].map(f => f.textContent)")
            check(strip == ["frame 0", "frame 1", "frame 2: 1 differ"], f"compare: the strip marks frame 2 ({strip})")
            page.b.evaluate("document.querySelector('.difference').click()")
            history = page.text("history")
            check("second driver" in history and re.search(r"showCamera\(camera h2, .*\n\s+119 \(.*\) -> 118 \(", history),
                  "compare: its history names the second driver's showCamera that flipped it")
            page.b.key("ArrowLeft")
            page.settle()
            check(page.text("diffCount").startswith("the two drivers agree"),
                  "compare: one call earlier the drivers agree")
        done = time.monotonic()
        print(f"inspector test ({folder}): pages and answers {prepared - started:.1f} s, browser {done - prepared:.1f} s")
    except BrowserError as error:
        check(False, f"the browser: {error}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
