// The packing of the event stream: runs of literal bytes and copies from up to
// kLzWindow bytes back, so that a frame repeating an earlier frame's calls
// costs a few bytes per run of identical events. One packer packs the chunks
// of a trace one after another, and a copy may reach back into earlier chunks.
//
// A chunk is a list of tokens: varint literal count, the literals, varint copy
// length and, when that is not 0, varint distance back from the current end
// of the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"

constexpr uint32_t kLzWindow = 8u << 20;
constexpr uint32_t kLzMinCopy = 6;

struct LzPacker {
  std::vector<uint8_t> window;  // the stream's last bytes; window[0] is stream offset base
  uint32_t base = 0;
  std::vector<uint32_t> heads;  // hash of kLzMinCopy bytes -> stream offset + 1 (0: none)

  // Packs n more bytes of the stream into out.
  void Pack(const uint8_t* raw, size_t n, ByteWriter* out);
};

// Unpacks one chunk of rawSize bytes from in (which must hold exactly its
// tokens) onto the end of stream. False when the tokens are malformed, copy
// from before the stream's start or produce another size.
bool LzUnpack(ByteReader in, size_t rawSize, std::vector<uint8_t>* stream);
