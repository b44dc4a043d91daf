// The ramp8 trace inspector: plain JavaScript over the data that
// ramp8-replay --html wrote beside it (data/index.js, data/chunkNNNN.js; the
// format is described in trace/inspector/inspector.h and decoded by
// format.js). Every text from the trace is shown as text (textContent),
// never as markup: a trace is untrusted input.
"use strict";

const kRowHeight = 18;

const $ = (id) => document.getElementById(id);

const state = {
  index: null,           // what data/index.js holds
  stream: new Stream(),  // the chunks'
  waiting: [],           // chunk number -> the resolve of its script's load
  packed: [],            // chunk number -> base64, until unpacked
  chunks: [],            // chunk number -> {texts, pixels}
  frame: 0,              // position in index.frames
  step: 0,               // calls made: 0 (before the first) .. the frame's count (the shown frame)
  lane: 0,               // 0, 1 (the second driver) or 2 (the differences)
  zoom: 1,
  listed: [],            // the calls the list shows, after the filter
  cache: [null, null],   // per driver: the last frame state made
  view: null,            // what the canvas shows: {pixels, writers, palette} per driver
  hover: null,
};

// --- data -----------------------------------------------------------------

function inspectorIndex(index) {
  state.index = index;
}

function inspectorChunk(number, base64) {
  state.packed[number] = base64;
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error("cannot load " + src));
    document.body.appendChild(script);
  });
}

// Chunks unpack in order: a copy may reach into any earlier one.
async function ensureChunk(number) {
  for (let n = state.chunks.length; n <= number; ++n) {
    await loadScript("data/chunk" + String(n).padStart(4, "0") + ".js");
    state.chunks[n] = parseChunk(state.stream.unpack(fromBase64(state.packed[n])));
    state.packed[n] = null;
  }
  return state.chunks[number];
}

function parseChunk(raw) {
  const r = new Reader(raw);
  const decoder = new TextDecoder();
  const texts = [];
  for (let n = r.varint(); n > 0; --n) texts.push(decoder.decode(r.bytes(r.varint())));
  const same = r.varint();
  return {texts, pixels: same ? state.chunks[same - 1].pixels : parsePixels(r)};
}

// The frame of one driver, its chunk unpacked: pixels, and the texts of
// the first driver's chunk.
async function frameData(position, lane) {
  const entry = state.index.frames[position];
  await ensureChunk(Math.max(entry.chunks[0], entry.chunks[1]));
  const own = state.chunks[entry.chunks[lane]];
  const key = own.pixels.key || state.chunks[entry.keys[lane]].pixels.shown;
  return {entry, lane, texts: state.chunks[entry.chunks[0]].texts, pixels: own.pixels, key};
}

// The frame after `step` calls: its entries, the call that last changed
// each pixel (-1: none yet), the palette. Steps forward from the last state
// made, or from the frame's start.
function stateAt(data, step) {
  const px = data.pixels;
  let s = state.cache[data.lane];
  if (!s || s.data.pixels !== px || s.data.key !== data.key || s.step > step) {
    s = {data, step: 0, pixels: new Uint8Array(data.key), writers: new Int32Array(px.width * px.height).fill(-1),
         palette: px.startPalette};
  }
  for (; s.step < step; ++s.step) {
    const c = s.step, call = px.calls[c];
    if (call.palette) s.palette = call.palette;
    let o = 0;
    for (let k = call.runStart; k < call.runEnd; k += 2) {
      for (let q = px.runs[k], end = q + px.runs[k + 1]; q < end; ++q) {
        s.pixels[q] = px.last[q] === c ? px.shown[q] : call.over[o++];
        s.writers[q] = c;
      }
    }
  }
  state.cache[data.lane] = s;
  return s;
}

// --- showing --------------------------------------------------------------

function rgbOf(palette, entry) {
  return [palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]];
}

function describeEntry(palette, entry) {
  const [r, g, b] = rgbOf(palette, entry);
  return entry + " (" + r + ", " + g + ", " + b + ")";
}

function swatch(palette, entry) {
  const box = document.createElement("span");
  box.className = "swatch";
  const [r, g, b] = rgbOf(palette, entry);
  box.style.background = "rgb(" + r + "," + g + "," + b + ")";
  return box;
}

function callName(data, c) {
  return "call " + c + " of the frame (trace call " + (data.entry.firstCall + c) + ") " + data.texts[c];
}

function current() {
  return state.view;
}

async function show() {
  document.body.dataset.state = "loading";
  const entry = state.index.frames[state.frame];
  const lanes = entry.chunks[1] >= 0 ? [0, 1] : [0];
  if (state.lane > 0 && lanes.length < 2) state.lane = 0;
  const data = [];
  for (const lane of lanes) data[lane] = await frameData(state.frame, lane);
  state.step = Math.max(0, Math.min(state.step, data[0].pixels.count));
  const states = data.map((d) => stateAt(d, state.step));
  state.view = {data, states};
  drawFrame();
  drawPalette();
  showPosition();
  renderList();
  showHover();
  for (const figure of $("strip").children) figure.classList.toggle("current", Number(figure.dataset.position) === state.frame);
  history.replaceState(null, "", "#frame=" + entry.frame + "&call=" + (state.step - 1) + "&lane=" + state.lane);
  document.body.dataset.state = "ready";
}

function drawFrame() {
  const {data, states} = current();
  const px = data[0].pixels;
  const canvas = $("frame");
  canvas.width = px.width;
  canvas.height = px.height;
  canvas.style.width = px.width * state.zoom + "px";
  canvas.style.height = px.height * state.zoom + "px";
  if (px.width === 0) return;
  const image = new ImageData(px.width, px.height);
  const rgba = image.data;
  const info = $("diffInfo");
  info.textContent = "";
  if (state.lane < 2) {
    const s = states[state.lane];
    for (let q = 0; q < s.pixels.length; ++q) {
      const e = 3 * s.pixels[q];
      rgba[4 * q] = s.palette[e];
      rgba[4 * q + 1] = s.palette[e + 1];
      rgba[4 * q + 2] = s.palette[e + 2];
      rgba[4 * q + 3] = 255;
    }
  } else {
    // The first driver's frame faded, and in magenta every pixel whose
    // entry or colour the second driver has otherwise.
    const [a, b] = states;
    const differing = [];
    for (let q = 0; q < a.pixels.length; ++q) {
      const ea = 3 * a.pixels[q], eb = 3 * b.pixels[q];
      const differs = a.pixels[q] !== b.pixels[q] || a.palette[ea] !== b.palette[eb] ||
                      a.palette[ea + 1] !== b.palette[eb + 1] || a.palette[ea + 2] !== b.palette[eb + 2];
      if (differs) differing.push(q);
      const grey = (a.palette[ea] + a.palette[ea + 1] + a.palette[ea + 2]) / 9 + 150;
      rgba[4 * q] = differs ? 255 : grey;
      rgba[4 * q + 1] = differs ? 0 : grey;
      rgba[4 * q + 2] = differs ? 255 : grey;
      rgba[4 * q + 3] = 255;
    }
    const heading = document.createElement("div");
    heading.id = "diffCount";
    heading.textContent = differing.length === 0 ? "the two drivers agree on every pixel here"
        : differing.length + (differing.length === 1 ? " pixel differs" : " pixels differ") + " between the drivers here";
    info.append(heading);
    for (const q of differing.slice(0, 20)) {
      const line = document.createElement("div");
      const x = q % px.width, y = Math.floor(q / px.width);
      line.className = "difference";
      line.dataset.x = x;
      line.dataset.y = y;
      line.textContent = "(" + x + ", " + y + "): " + describeEntry(a.palette, a.pixels[q]) + " and " +
                         describeEntry(b.palette, b.pixels[q]);
      line.onclick = () => pin(x, y);
      info.append(line);
    }
  }
  const context = canvas.getContext("2d");
  context.putImageData(image, 0, 0);
  if (state.pinned) {
    context.strokeStyle = "#ff00ff";
    context.strokeRect(state.pinned.x - 3.5, state.pinned.y - 3.5, 8, 8);
  }
  // A ring around each of the first differing pixels: one alone is hard to see.
  if (state.lane === 2) {
    context.strokeStyle = "#ff00ff";
    for (const el of info.querySelectorAll(".difference")) {
      context.strokeRect(Number(el.dataset.x) - 5.5, Number(el.dataset.y) - 5.5, 12, 12);
    }
  }
}

function drawPalette() {
  const {states} = current();
  const palette = states[state.lane === 1 ? 1 : 0].palette;
  const context = $("palette").getContext("2d");
  for (let entry = 0; entry < 256; ++entry) {
    const [r, g, b] = rgbOf(palette, entry);
    context.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
    context.fillRect((entry % 16) * 16, Math.floor(entry / 16) * 16, 16, 16);
  }
  if (state.hover && state.hover.entry !== undefined) {
    context.strokeStyle = "#ff00ff";
    context.lineWidth = 2;
    context.strokeRect((state.hover.entry % 16) * 16 + 1, Math.floor(state.hover.entry / 16) * 16 + 1, 14, 14);
  }
}

function showPosition() {
  const {data} = current();
  const count = data[0].pixels.count;
  const entry = data[0].entry;
  $("position").textContent = state.step === 0
      ? "frame " + entry.frame + ", before its first call"
      : "frame " + entry.frame + ", after call " + (state.step - 1) + " of " + count +
        (state.step === count ? " (the shown frame)" : "");
}

// --- the call list (only the rows in sight are made) ------------------------

function applyFilter() {
  const {data} = current();
  const text = $("filter").value.toLowerCase();
  const changedOnly = $("changedOnly").checked;
  const px = data[0].pixels;
  state.listed = [];
  for (let c = 0; c < px.count; ++c) {
    if (changedOnly && px.calls[c].changed === 0) continue;
    if (text && !data[0].texts[c].toLowerCase().includes(text)) continue;
    state.listed.push(c);
  }
  $("callSpacer").style.height = state.listed.length * kRowHeight + "px";
}

function renderList() {
  const {data} = current();
  if (state.listedFor !== data[0].entry || state.filterChanged) {
    state.listedFor = data[0].entry;
    state.filterChanged = false;
    applyFilter();
  }
  const list = $("callList");
  for (const row of [...list.querySelectorAll(".call")]) row.remove();
  const first = Math.floor(list.scrollTop / kRowHeight);
  const last = Math.min(state.listed.length, first + Math.ceil(list.clientHeight / kRowHeight) + 1);
  const px = data[0].pixels;
  const writer = state.hover ? state.hover.writer : -1;
  for (let i = first; i < last; ++i) {
    const c = state.listed[i];
    const row = document.createElement("div");
    row.className = "call";
    if (px.calls[c].changed) row.classList.add("changed");
    if (c === state.step - 1) row.classList.add("current");
    if (c === writer) row.classList.add("writer");
    row.dataset.call = c;
    row.style.top = i * kRowHeight + "px";
    const number = document.createElement("span");
    number.className = "number";
    number.textContent = c;
    row.append(number, data[0].texts[c]);
    row.title = callName(data[0], c) + (px.calls[c].changed ? "; changed " + px.calls[c].changed + " pixels" : "");
    row.onclick = () => go(c + 1);
    list.append(row);
  }
}

function scrollToCall(c) {
  const i = state.listed.indexOf(c);
  if (i < 0) return;
  const list = $("callList");
  if (i * kRowHeight < list.scrollTop || (i + 1) * kRowHeight > list.scrollTop + list.clientHeight)
    list.scrollTop = Math.max(0, i * kRowHeight - list.clientHeight / 2);
}

// --- moving -----------------------------------------------------------------

function go(step) {
  state.step = step;
  show().then(() => scrollToCall(state.step - 1));
}

// The next or previous listed call: its step is one past it.
function stepBy(direction) {
  const c = state.step - 1;
  const listed = state.listed;
  let next;
  if (direction > 0) next = listed.find((l) => l > c);
  else for (let i = listed.length - 1; i >= 0 && next === undefined; --i) if (listed[i] < c) next = listed[i];
  if (next === undefined) go(direction > 0 ? current().data[0].pixels.count : 0);
  else go(next + 1);
}

function goFrame(position, step) {
  if (position < 0 || position >= state.index.frames.length) return;
  state.frame = position;
  state.step = step === undefined ? Infinity : step;
  state.pinned = null;
  $("history").textContent = "";
  show().then(() => scrollToCall(state.step - 1));
}

// --- the pixel under the mouse, and the clicked one's history ---------------

function pixelAt(event) {
  const {data} = current();
  const x = Math.floor(event.offsetX / state.zoom), y = Math.floor(event.offsetY / state.zoom);
  const px = data[0].pixels;
  return x >= 0 && y >= 0 && x < px.width && y < px.height ? {x, y} : null;
}

function showHover() {
  const info = $("hoverInfo");
  if (!state.hover) return;
  const {data, states} = current();
  const {x, y} = state.hover;
  const q = y * data[0].pixels.width + x;
  const lane = state.lane === 1 ? 1 : 0;
  const s = states[lane];
  const entry = s.pixels[q];
  state.hover.entry = entry;
  state.hover.writer = s.writers[q];
  info.textContent = "";
  const line = document.createElement("div");
  line.id = "hoverPixel";
  line.append("(" + x + ", " + y + ") entry " + describeEntry(s.palette, entry) + " ", swatch(s.palette, entry));
  info.append(line);
  if (states.length > 1 && state.lane === 2) {
    const other = document.createElement("div");
    other.textContent = "second driver: entry " + describeEntry(states[1].palette, states[1].pixels[q]);
    info.append(other);
  }
  const writer = document.createElement("div");
  writer.id = "hoverWriter";
  writer.textContent = s.writers[q] < 0 ? "no call of this frame changed it yet"
      : "last changed by " + callName(data[lane], s.writers[q]);
  info.append(writer);
}

// The clicked pixel's history in the frame: the driver's, or in the
// differences both drivers'.
function pin(x, y) {
  const {data, states} = current();
  const list = $("history");
  list.textContent = "";
  for (const lane of state.lane === 2 ? [0, 1] : [state.lane]) {
    const q = y * data[lane].pixels.width + x;
    const entries = historyOf(data[lane], q);
    const heading = document.createElement("div");
    heading.className = "historyHeading";
    heading.textContent = "(" + x + ", " + y + ") in frame " + data[lane].entry.frame + ": " + entries.length +
        (entries.length === 1 ? " call changed it" : " calls changed it") +
        (state.lane === 2 ? (lane ? ", second driver" : ", first driver") : "");
    list.append(heading);
    const palette = states[lane].palette;
    for (const e of entries) {
      const line = document.createElement("div");
      line.className = "entry";
      line.textContent = callName(data[lane], e.call) + "\n    " + describeEntry(palette, e.before) + " -> " +
                         describeEntry(palette, e.after);
      line.onclick = () => go(e.call + 1);
      list.append(line);
    }
  }
  state.hover = {x, y};
  state.pinned = {x, y};
  showHover();
  drawFrame();
}

// --- start ------------------------------------------------------------------

function buildStrip() {
  const thumbnails = new Stream();
  state.index.frames.forEach((entry, position) => {
    const r = new Reader(thumbnails.unpack(fromBase64(entry.thumbnail)));
    const width = r.varint(), height = r.varint(), palette = r.bytes(768), pixels = r.bytes(width * height);
    const figure = document.createElement("figure");
    figure.dataset.position = position;
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(width, 1);
    canvas.height = Math.max(height, 1);
    if (width > 0) {
      const image = new ImageData(width, height);
      for (let q = 0; q < pixels.length; ++q) {
        image.data.set(rgbOf(palette, pixels[q]), 4 * q);
        image.data[4 * q + 3] = 255;
      }
      canvas.getContext("2d").putImageData(image, 0, 0);
    }
    const caption = document.createElement("figcaption");
    caption.textContent = "frame " + entry.frame + (entry.differing ? ": " + entry.differing + " differ" : "");
    if (entry.differing) figure.classList.add("differs");
    figure.title = entry.calls + " calls from trace call " + entry.firstCall;
    figure.append(canvas, caption);
    figure.onclick = () => goFrame(position);
    $("strip").append(figure);
  });
}

function start() {
  const index = state.index;
  if (!index) {
    $("driver").textContent = "no data/index.js beside this page";
    document.body.dataset.state = "failed";
    return;
  }
  $("driver").textContent = index.driver + (index.compare ? " and " + index.compare : "");
  $("reportLines").textContent = index.report.join("\n");
  const lane = $("lane");
  const names = index.compare ? ["first driver", "second driver", "differences"] : ["the driver"];
  names.forEach((name, i) => lane.append(new Option(name, i)));
  lane.disabled = !index.compare;
  buildStrip();
  if (index.frames.length === 0) {
    $("position").textContent = "the replay showed no frame";
    document.body.dataset.state = "ready";
    return;
  }
  // #frame=F&call=C&lane=L: frame F of the trace, after its call C.
  const asked = Object.fromEntries(location.hash.slice(1).split("&").map((part) => part.split("=")));
  const position = Math.max(0, index.frames.findIndex((f) => String(f.frame) === asked.frame));
  if (asked.lane && index.compare) state.lane = Math.min(2, Number(asked.lane) || 0);
  lane.value = state.lane;
  const call = Number(asked.call);

  $("previousFrame").onclick = () => goFrame(state.frame - 1);
  $("nextFrame").onclick = () => goFrame(state.frame + 1);
  $("firstCall").onclick = () => go(0);
  $("lastCall").onclick = () => go(current().data[0].pixels.count);
  $("previousCall").onclick = () => stepBy(-1);
  $("nextCall").onclick = () => stepBy(1);
  lane.onchange = () => {
    state.lane = Number(lane.value);
    show();
  };
  $("zoom").onchange = () => {
    state.zoom = Number($("zoom").value);
    drawFrame();
  };
  $("filter").oninput = $("changedOnly").onchange = () => {
    state.filterChanged = true;
    renderList();
  };
  $("callList").onscroll = renderList;
  const canvas = $("frame");
  canvas.onmousemove = (event) => {
    const p = pixelAt(event);
    if (!p) return;
    state.hover = p;
    showHover();
    drawPalette();
    renderList();
  };
  canvas.onclick = (event) => {
    const p = pixelAt(event);
    if (p) pin(p.x, p.y);
  };
  $("palette").onmousemove = (event) => {
    const entry = Math.floor(event.offsetY / 16) * 16 + Math.floor(event.offsetX / 16);
    const {states} = current();
    if (entry >= 0 && entry < 256)
      $("paletteInfo").textContent = "palette entry " + describeEntry(states[state.lane === 1 ? 1 : 0].palette, entry);
  };
  document.addEventListener("keydown", (event) => {
    if (event.target.tagName === "INPUT" || event.target.tagName === "SELECT") return;
    const keys = {
      ArrowLeft: () => stepBy(-1), ArrowUp: () => stepBy(-1), ArrowRight: () => stepBy(1), ArrowDown: () => stepBy(1),
      Home: () => go(0), End: () => go(current().data[0].pixels.count),
      PageUp: () => goFrame(state.frame - 1), PageDown: () => goFrame(state.frame + 1),
    };
    if (!keys[event.key] || !state.view) return;
    event.preventDefault();
    keys[event.key]();
  });
  goFrame(position, Number.isInteger(call) && asked.call !== undefined ? call + 1 : undefined);
}

window.addEventListener("load", () => {
  try {
    start();
  } catch (error) {
    $("driver").textContent = "the page's data cannot be read: " + error.message;
    document.body.dataset.state = "failed";
  }
});
window.addEventListener("unhandledrejection", (event) => {
  $("driver").textContent = "the page's data cannot be read: " + event.reason.message;
  document.body.dataset.state = "failed";
});
