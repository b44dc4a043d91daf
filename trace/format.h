// The trace file, version 1 (docs/traces.md, "The trace format", says
// the same for host writers).
//
//   header   8 bytes "R8TRACE\x1A", u32 version
//   chunks   u32 unpacked size, u32 packed size, u32 digest of the unpacked
//            bytes, then the packed bytes (lz.h); the unpacked bytes of all
//            chunks, in order, are the event stream
//
// Integers are little-endian; "var" is an unsigned LEB128 varint and "svar"
// a zigzag-coded signed one. Addresses are the host's: each address field is
// an svar difference from the previous address field of the stream, and each
// pointer value one from the previous pointer value.
//
// Events, each a tag byte and its fields:
//   Info        var length, text (who recorded the trace)
//   Reserve     address, var size: host memory the driver will use
//   Write       address, var size, bytes: host bytes the driver will read
//   Pointer     address, pointer value: a pointer field the driver will follow
//   Pointers    address, var count, count pointer values: as many pointer
//               fields 4 bytes apart (a polygon's vertex list)
//   Block       var size, u64 hash, u8 form; form 0: the bytes; form 1: var
//               base block, then runs of var skipped words, var changed
//               words, the changed words, until the size is covered (a
//               shorter last word is the block's tail bytes)
//   Fill        address, var block: the host bytes there are the block's
//   Bitmap      address of the BitmapSource, var width, var height, var
//               depth, var colour count, 4 bytes per colour, var block of
//               bottom-up rows
//   HostSlot    var DeviceRecord offset, u8 1 (the host put its own routine
//               there) or 0 (gave the driver's back)
//   Call        u8 slot, then the arguments: pointers as pointer values, the
//               others as svars (the entry: u8 has name, var length, name,
//               then list and context; the bootstrap: the entry call's
//               number, then the device)
//   Nested      u8 slot, svar arguments, svar answer, var size, output bytes:
//               the driver calling the host's own routine during a call
//   Result      svar answer, then u32 digest of the outputs when the slot has
//               outputs (showCamera: the frame)
//   DriverBlock address of the field, pointer value, var low, var extent:
//               pixel memory the call left the driver's
//   Free        pointer value of a driver block the call freed
//   End         the recording ended (the host unloaded the shim or exited)
//
// Writes, blocks, fills, bitmaps and host slots come before the call they
// serve; nested answers, the result and driver blocks after it.
#pragma once

#include <cstdint>

constexpr char kTraceMagic[8] = {'R', '8', 'T', 'R', 'A', 'C', 'E', '\x1A'};
constexpr uint32_t kTraceVersion = 1;
constexpr uint32_t kTraceHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 12;
constexpr uint32_t kMaxChunkBytes = 16u << 20;
constexpr uint64_t kMaxStreamBytes = 1ull << 30;

enum EventTag : uint8_t {
  kEventInfo = 1,
  kEventReserve,
  kEventWrite,
  kEventPointer,
  kEventBlock,
  kEventFill,
  kEventBitmap,
  kEventHostSlot,
  kEventCall,
  kEventNested,
  kEventResult,
  kEventDriverBlock,
  kEventFree,
  kEventEnd,
  kEventPointers,
};

// Block forms.
constexpr uint8_t kBlockRaw = 0;
constexpr uint8_t kBlockDelta = 1;
