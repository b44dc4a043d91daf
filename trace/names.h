// Calls as text without the recording host's addresses, so that two
// recordings of one session read the same: host memory is named h0, h1, ...
// in the order the trace first reserved it, the driver's pixel blocks d0,
// d1, ... in the order they were made, a pointer into either as the name
// plus an offset (h3+0x1c), other pointers p0, p1, ... and window handles
// w0, w1, ... in the order they first appear.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reader.h"

class TraceNames {
 public:
  // Takes the memory an event announces (Reserve, DriverBlock, Free); events
  // must come in stream order.
  void See(const Event& e);
  std::string Pointer(uint32_t value);
  // The h or d name of a pointer into memory the trace named, else empty
  // (and no p name is given out).
  std::string Known(uint32_t value) const;
  std::string Window(uint32_t handle);

 private:
  struct Piece {
    uint64_t end;
    uint32_t name;
  };
  static std::string Named(char kind, uint32_t name, uint32_t offset);
  void AddHost(uint32_t start, uint64_t end);

  // Host memory as pieces that do not overlap, each of a named stretch
  // starting at base[name]; the driver's blocks while they live.
  std::map<uint32_t, Piece> host_;
  std::vector<uint32_t> hostBase_;
  std::map<uint32_t, Piece> driver_;
  uint32_t driverCount_ = 0;
  std::map<uint32_t, uint32_t> others_, windows_;
};

// "slot(argument value, ...)"; entryName is the name the entry call gave.
std::string DescribeCall(const Event& call, const std::string& entryName, TraceNames* names);
// " = answer" as the replay compares it, or empty for a slot without one.
std::string DescribeAnswer(const Event& call, int32_t answer, TraceNames* names);
