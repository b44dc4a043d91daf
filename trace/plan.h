// The plan of a replay: what the whole trace needs, found before any call is
// made. The host memory it describes as regions (records close together are
// one region), the blocks its fills name, the frames it shows, and how far
// the stream can be replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader.h"

struct Region {
  uint32_t start;
  uint64_t size;  // including the pad
};

struct Plan {
  std::vector<Region> regions;  // sorted by start
  std::vector<std::vector<uint8_t>> blocks;
  std::string info;
  bool complete = false;
  int frames = 0;          // shown frames of the whole calls
  std::string fault;       // why the stream stops early, or empty
  size_t usableEnd = 0;    // events before this offset are whole
};

Plan MakePlan(const TraceStream& stream);

// The bytes of the rows of a recorded bitmap event.
size_t BitmapBytes(const Event& e);
