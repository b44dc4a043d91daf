// The inspector's data as ramp8-replay --html packs it (the format is
// described in trace/inspector/inspector.h): the chunk stream, a frame's
// pixel runs, a pixel's history. Pure functions of their arguments; the
// page itself is inspector.js.
"use strict";

// A stream of chunks packed as a trace's events are: literals and copies
// from earlier bytes, which may lie in earlier chunks.
class Stream {
  constructor() {
    this.bytes = new Uint8Array(1 << 20);
    this.length = 0;
  }
  reserve(more) {
    if (this.length + more <= this.bytes.length) return;
    let size = this.bytes.length * 2;
    while (size < this.length + more) size *= 2;
    const bytes = new Uint8Array(size);
    bytes.set(this.bytes.subarray(0, this.length));
    this.bytes = bytes;
  }
  // Unpacks one chunk onto the stream and answers its bytes.
  unpack(packed) {
    const start = this.length;
    const input = new Reader(packed);
    while (input.at < packed.length) {
      const literals = input.varint();
      this.reserve(literals);
      this.bytes.set(input.bytes(literals), this.length);
      this.length += literals;
      const length = input.varint();
      if (length === 0) continue;
      const distance = input.varint();
      if (distance === 0 || distance > this.length) throw new Error("a damaged chunk");
      this.reserve(length);
      const b = this.bytes;
      // Byte by byte: a copy may overlap the bytes it makes.
      for (let from = this.length - distance, to = this.length, end = to + length; to < end; ) b[to++] = b[from++];
      this.length += length;
    }
    return this.bytes.slice(start, this.length);
  }
}

class Reader {
  constructor(bytes) {
    this.b = bytes;
    this.at = 0;
  }
  varint() {
    let value = 0, scale = 1, byte;
    do {
      if (this.at >= this.b.length) throw new Error("a damaged chunk");
      byte = this.b[this.at++];
      value += (byte & 0x7f) * scale;
      scale *= 128;
    } while (byte & 0x80);
    return value;
  }
  bytes(n) {
    if (this.at + n > this.b.length) throw new Error("a damaged chunk");
    this.at += n;
    return this.b.subarray(this.at - n, this.at);
  }
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function parsePixels(r) {
  const width = r.varint(), height = r.varint(), count = r.varint();
  const startPalette = r.bytes(768);
  const key = r.bytes(1)[0] ? r.bytes(width * height) : null;
  const shown = r.bytes(width * height);
  const calls = new Array(count);
  const runs = [];
  for (let c = 0; c < count; ++c) {
    const flags = r.bytes(1)[0];
    const palette = flags & 1 ? r.bytes(768) : null;
    const runStart = runs.length;
    let end = 0, changed = 0;
    for (let n = r.varint(); n > 0; --n) {
      const at = end + r.varint(), length = r.varint();
      runs.push(at, length);
      end = at + length;
      changed += length;
    }
    const over = r.bytes(r.varint());
    calls[c] = {palette, elsewhere: (flags & 2) !== 0, runStart, runEnd: runs.length, changed, over};
  }
  // The last writer of each pixel, as the replay found it.
  const last = new Int32Array(width * height).fill(-1);
  calls.forEach((call, c) => {
    for (let k = call.runStart; k < call.runEnd; k += 2) last.fill(c, runs[k], runs[k] + runs[k + 1]);
  });
  return {width, height, count, startPalette, key, shown, calls, runs: Int32Array.from(runs), last};
}

// Every call of the frame that changed pixel q, with the entry before and after.
function historyOf(data, q) {
  const px = data.pixels, out = [];
  let value = data.key[q];
  px.calls.forEach((call, c) => {
    let o = 0;
    for (let k = call.runStart; k < call.runEnd; k += 2) {
      const at = px.runs[k], end = at + px.runs[k + 1];
      if (q >= at && q < end) {
        for (let p = at; p < q; ++p) if (px.last[p] !== c) ++o;
        const after = px.last[q] === c ? px.shown[q] : call.over[o];
        out.push({call: c, before: value, after});
        value = after;
        return;
      }
      for (let p = at; p < end; ++p) if (px.last[p] !== c) ++o;
    }
  });
  return out;
}
