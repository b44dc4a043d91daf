// Writing a trace: the event stream of one process, captured from host
// memory, packed chunk by chunk and written with one fwrite per chunk.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bytes.h"
#include "lz.h"
#include "shadow.h"
#include "slots.h"

struct Recorder {
  FILE* file = nullptr;
  std::string path;
  bool on = false;        // the file is open and every write so far succeeded
  bool flushing = false;  // inside RecorderFlush (a crash there must not flush again)
  bool checkEveryUse = false;  // re-check large blocks at every use, not once per frame

  ByteWriter events;
  ByteWriter chunk;  // the packed chunk, kept from flush to flush
  LzPacker packer;
  uint64_t streamBytes = 0;
  uint32_t lastAddress = 0, lastPointer = 0;

  Shadow shadow;
  WalkState walk;
  uint32_t epoch = 1;  // large blocks already checked this epoch are taken as unchanged

  std::unordered_map<uint64_t, uint32_t> blockIds;  // content hash -> block
  uint32_t blockCount = 0;
  struct Base {
    uint32_t id;
    std::vector<uint8_t> bytes;
  };
  std::map<std::pair<uint32_t, uint32_t>, Base> bases;  // (address, size) -> the block last filled there
  size_t baseBytes = 0;
  bool basesFull = false;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> checked;  // (address, size) -> epoch of the last check
  struct Check {
    uint32_t address, size, epoch;
  };
  Check lastChecked = {0, 0, 0};
  std::map<uint32_t, uint32_t> driverBlocks;  // start -> end of pixel memory that is the driver's

  struct Span {
    uint32_t address, size;
    const uint8_t* filled;  // the block filled there before the call, or NULL
  };
  std::vector<Span> touched;  // what the current call may change
};

// Opens the file and writes the header and the info event; false (with a
// message on stderr) when the file cannot be written.
bool RecorderStart(Recorder* r, const std::string& path, const std::string& info);
// Packs and writes the events gathered so far.
void RecorderFlush(Recorder* r);
// Writes the end event (when the recording did not stop inside a call: a
// host that exits from within one, a crash handler's exit say, leaves that
// call without its answer) and closes the file.
void RecorderFinish(Recorder* r, bool insideCall);

void EmitAddress(Recorder* r, uint32_t address);
void EmitPointerValue(Recorder* r, uint32_t value);

// Walks a call (the visitor captures into the stream); false when the walk
// stopped at memory it could not follow (the driver will meet it too).
bool CaptureCall(Recorder* r, int slot, const uint32_t* args);
// After a call: the driver's writes into what the call touched.
void TakeDriverWrites(Recorder* r);
bool InDriverBlock(const Recorder* r, uint32_t address);
