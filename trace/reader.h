// Reading a trace: the file's chunks unpacked into the event stream, and the
// events one by one. Both treat the file as untrusted: every length, count,
// offset and block reference is checked, and the first fault is reported
// with its place in the file or the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "format.h"

struct TraceStream {
  std::vector<uint8_t> events;
  int chunks = 0;
  uint64_t fileBytes = 0;
  // Empty when every chunk was whole; otherwise why the stream stops early
  // (the events before that point are whole and usable).
  std::string fault;
};

// False (with the reason in error) when the file cannot be read or is not a
// trace of this version; a damaged or truncated chunk only ends the stream.
bool LoadTrace(const std::string& path, TraceStream* stream, std::string* error);
bool UnpackTrace(const uint8_t* file, size_t size, TraceStream* stream, std::string* error);

struct Event {
  EventTag tag;
  size_t offset;  // in the event stream
  uint32_t address;
  uint32_t size;
  uint32_t value;  // a pointer value
  const uint32_t* values;  // Pointers: size of them, valid until the next event is read
  const uint8_t* bytes;
  uint32_t block;
  // Block
  uint64_t hash;
  uint8_t form;
  uint32_t base;
  uint32_t runsBytes;  // form 1: the runs start at bytes
  // Call and Nested
  int slot;
  uint32_t args[5];
  bool hasName;  // the entry
  // Result and Nested
  int32_t answer;
  bool hasDigest;
  uint32_t digest;
  // DriverBlock
  uint32_t low, extent;
  // HostSlot
  int offsetInDevice;
  bool installed;
  // Bitmap
  uint32_t width, height, depth, colours;
};

class EventReader {
 public:
  explicit EventReader(const std::vector<uint8_t>& events) : in_(events.data(), events.size()) {}
  // False at the end of the stream or at a malformed event (then error() says why).
  bool Next(Event* e);
  bool AtEnd() const { return in_.Left() == 0 && !failed_; }
  size_t Position() const { return in_.at; }
  uint32_t LastAddress() const { return lastAddress_; }  // the next address delta's base
  const std::string& error() const { return error_; }

 private:
  bool Fail(const Event& e, const char* what);
  bool Address(uint32_t* a);
  bool PointerValue(uint32_t* v);
  bool Runs(Event* e);

  ByteReader in_;
  uint32_t lastAddress_ = 0, lastPointer_ = 0;
  uint32_t pointers_[256];
  int lastCall_ = -1;  // the slot whose result comes next
  bool failed_ = false;
  std::string error_;
};

// The bytes of a block event: its own (form 0) or its base's with the runs
// applied (form 1). False when the base is unknown or of another size.
bool DecodeBlock(const Event& e, const std::vector<std::vector<uint8_t>>& blocks, std::vector<uint8_t>* out);

// Whether a Result of this slot carries a digest.
bool ResultHasDigest(int slot);
