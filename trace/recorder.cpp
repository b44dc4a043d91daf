#include "recorder.h"

#include <windows.h>  // GDI, or the stand-in's on Linux

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "format.h"

namespace {

constexpr size_t kMaxBaseBytes = 64u << 20;  // copies kept to code changed blocks as deltas
constexpr uint32_t kSmallRegion = 256;       // smaller regions are written, not made blocks
// The buffers that fill with event bytes are made at their full size at the
// start. Grown as they fill, at times that follow the recording host's
// addresses (the varints they hold), they would move the host's own heap
// blocks from run to run, and with them what the trace says. A chunk ends
// past 4 MB of events; the packer keeps up to two windows of history.
constexpr size_t kEventsCapacity = 8u << 20;
constexpr size_t kChunkCapacity = kEventsCapacity + (kEventsCapacity >> 6) + kChunkHeaderBytes;
constexpr size_t kWindowCapacity = 2 * size_t{kLzWindow} + kEventsCapacity;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
const uint8_t* BytesAt(uint32_t address) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)); }

// The flush after each write hands the bytes to the system, so the chunks written so far survive
// if the host process dies later. Once a write fails, on stays false and later calls return at
// once.
void WriteOrStop(Recorder* r, const void* data, size_t size) {
  if (!r->on) return;
  if (std::fwrite(data, 1, size, r->file) != size || std::fflush(r->file) != 0) {
    std::fprintf(stderr, "ramp8_trace: writing %s failed; the trace stops here\n", r->path.c_str());
    r->on = false;
  }
}

// Announces the full extent of a region the first time its address is seen, so that the replay can
// allocate all of it even if only a few fields are ever written. Only the state of the first
// address is tested.
void Reserve(Recorder* r, uint32_t address, uint32_t size) {
  if (r->shadow.StateAt(address) != kUnseen) return;
  r->events.U8(kEventReserve);
  EmitAddress(r, address);
  r->events.Var(size);
  r->shadow.SetState(address, kReserved);
}

// A field of a record, written when the replay does not hold these bytes
// yet; touched: the driver may change it during the call.
void CaptureField(Recorder* r, uint32_t address, uint32_t size, bool pointer, bool touched) {
  const uint8_t* memory = BytesAt(address);
  // The span is noted before the comparison: a field that is unchanged now may still be changed by
  // the driver, and TakeDriverWrites must look at it after the call.
  if (touched) r->touched.push_back({address, size, nullptr});
  if (r->shadow.Same(address, memory, size)) return;
  if (pointer) {
    uint32_t value;
    std::memcpy(&value, memory, 4);
    r->events.U8(kEventPointer);
    EmitAddress(r, address);
    EmitPointerValue(r, value);
  } else {
    r->events.U8(kEventWrite);
    EmitAddress(r, address);
    r->events.Var(size);
    r->events.Raw(memory, size);
  }
  r->shadow.Store(address, memory, size);
}

// A changed block as runs of changed words against the block last filled at
// the same place; answers false when that would not be much smaller.
bool EmitDelta(Recorder* r, const std::vector<uint8_t>& base, const uint8_t* memory, uint32_t size) {
  // Each run is a count of equal words, a count of changed words, then the changed words. With 6
  // words of which words 2 and 3 changed, the output is 2, 2, eight bytes, then 2, 0. The runs are
  // built aside, so a refusal leaves the event stream untouched. The limit is half the block's
  // size, tested after each run.
  ByteWriter runs;
  const uint32_t words = size / 4;
  uint32_t w = 0;
  while (w < words) {
    const uint32_t from = w;
    while (w < words && std::memcmp(&base[4 * w], memory + 4 * w, 4) == 0) ++w;
    const uint32_t changedFrom = w;
    while (w < words && std::memcmp(&base[4 * w], memory + 4 * w, 4) != 0) ++w;
    runs.Var(changedFrom - from);
    runs.Var(w - changedFrom);
    runs.Raw(memory + 4 * changedFrom, 4 * (w - changedFrom));
    if (runs.bytes.size() > size / 2) return false;
  }
  // The 1 to 3 bytes left after the last whole word are written as one changed run without being
  // compared. Its count is 1 although fewer than four bytes follow.
  if (size % 4) {
    runs.Var(0);
    runs.Var(1);
    runs.Raw(memory + 4 * words, size % 4);
  }
  r->events.Raw(runs.bytes.data(), runs.bytes.size());
  return true;
}

uint32_t BlockOf(Recorder* r, uint32_t address, const uint8_t* memory, uint32_t size) {
  const auto key = std::make_pair(address, size);
  // The block filled here last time, again (a mesh transformed each frame).
  const auto last = r->bases.find(key);
  // The size is part of the key, so the stored copy has exactly size bytes and the comparison
  // cannot run past it.
  if (last != r->bases.end() && std::memcmp(last->second.bytes.data(), memory, size) == 0) return last->second.id;
  const uint64_t hash = Hash64(memory, size, size);
  const auto known = r->blockIds.find(hash);
  uint32_t id;
  if (known != r->blockIds.end()) {
    id = known->second;
  } else {
    id = r->blockCount++;
    r->blockIds.emplace(hash, id);
    r->events.U8(kEventBlock);
    r->events.Var(size);
    r->events.U64(hash);
    const auto base = r->bases.find(key);
    // The form byte and base id go out before it is known whether a delta pays. If it does not,
    // the stream is cut back to this mark and the raw form is written instead. EmitAddress must
    // not be called in between, since cutting the stream would not restore lastAddress.
    const size_t mark = r->events.bytes.size();
    r->events.U8(kBlockDelta);
    bool delta = false;
    if (base != r->bases.end()) {
      r->events.Var(base->second.id);
      delta = EmitDelta(r, base->second.bytes, memory, size);
    }
    if (!delta) {
      r->events.bytes.resize(mark);
      r->events.U8(kBlockRaw);
      r->events.Raw(memory, size);
    }
  }
  // Remember the block as the base of the next change here, within a budget
  // (over it, the bases are dropped before the next call: bytes of one may
  // still be needed after this call).
  auto& base = r->bases[key];
  // An entry just created by the lookup has no bytes yet, and only then is its size charged to the
  // budget.
  if (base.bytes.empty()) {
    if (r->baseBytes + size > kMaxBaseBytes) {
      r->bases.erase(key);
      r->basesFull = true;
      return id;
    }
    r->baseBytes += size;
  }
  base.id = id;
  base.bytes.assign(memory, memory + size);
  return id;
}

const uint8_t* CaptureBlock(Recorder* r, uint32_t address, uint32_t size, bool driverWrites) {
  // Answers a pointer to the block's bytes as they were before the call when the driver may write
  // there. The shadow is then left alone until TakeDriverWrites gives it both the old and the new
  // bytes. If no base could be kept within the budget, the shadow takes the bytes now and the
  // answer is null.
  const uint8_t* memory = BytesAt(address);
  if (r->shadow.Same(address, memory, size)) return nullptr;
  const uint32_t id = BlockOf(r, address, memory, size);
  r->events.U8(kEventFill);
  EmitAddress(r, address);
  r->events.Var(id);
  const auto base = r->bases.find({address, size});
  if (driverWrites && base != r->bases.end() && base->second.id == id) return base->second.bytes.data();
  r->shadow.Store(address, memory, size);
  return nullptr;
}

int ImportDepth(int bitsPerPixel) {
  return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : bitsPerPixel <= 8 ? 8 : 24;
}

// The bitmap behind importBitmap, read as the driver will read it: rows
// bottom-up at the import depth, with the colour table.
void CaptureBitmap(Recorder* r, const BitmapSource* source) {
  BITMAP object{};
  HDC dc = static_cast<HDC>(source->dc);
  HBITMAP bitmap = static_cast<HBITMAP>(source->bitmap);
  uint32_t width = 0, height = 0, depth = 0, colours = 0;
  std::vector<uint8_t> info, bits;
  if (GetObjectA(bitmap, sizeof object, &object) && object.bmWidth > 0 && object.bmHeight > 0 &&
      static_cast<uint64_t>(object.bmWidth) * object.bmHeight <= (1u << 24)) {
    depth = static_cast<uint32_t>(ImportDepth(object.bmPlanes * object.bmBitsPixel));
    colours = depth <= 8 ? 1u << depth : 0;
    info.assign(sizeof(BITMAPINFOHEADER) + 4 * colours, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = object.bmWidth;
    header->biHeight = object.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    // Rows are padded to whole 32-bit words: 5 pixels at depth 24 are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes.
    const size_t rowBytes = (static_cast<size_t>(object.bmWidth) * depth + 31) / 32 * 4;
    bits.assign(rowBytes * static_cast<size_t>(object.bmHeight), 0);
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(object.bmHeight), bits.data(),
                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == object.bmHeight) {
      width = static_cast<uint32_t>(object.bmWidth);
      height = static_cast<uint32_t>(object.bmHeight);
    }
  }
  if (!width) depth = colours = 0;
  // BlockOf may write a block event of its own, so it has to run before the bitmap event's tag
  // goes out. Bitmaps share the address 0 as their key, which lets one serve as delta base for the
  // next of equal size. A bitmap that could not be read is recorded with width 0 and no block.
  const uint32_t block = width ? BlockOf(r, 0, bits.data(), static_cast<uint32_t>(bits.size())) : 0;
  r->events.U8(kEventBitmap);
  EmitAddress(r, AddressOf(source));
  r->events.Var(width);
  r->events.Var(height);
  r->events.Var(depth);
  r->events.Var(colours);
  if (colours) r->events.Raw(info.data() + sizeof(BITMAPINFOHEADER), 4 * colours);
  if (width) r->events.Var(block);
}

class CaptureVisitor final : public Visitor {
 public:
  explicit CaptureVisitor(Recorder* r) : r_(r) {}

  bool Record(const void* record, const Layout& layout) override {
    if (!record) return false;
    const uint32_t address = AddressOf(record);
    Reserve(r_, address, layout.size);
    // The span runs from the first field to the end of the last one, so this relies on the layout
    // listing its fields in order of offset. Records the driver writes are left out, because each
    // of their fields must be noted as touched.
    if (!layout.driverWrites && layout.count > 1) {
      // All at once: a vertex the trace has whole (its transform's array) is
      // mostly unchanged when a polygon reads it.
      const uint32_t from = layout.fields[0].offset;
      const uint32_t to = layout.fields[layout.count - 1].offset + layout.fields[layout.count - 1].size;
      if (r_->shadow.Same(address + from, BytesAt(address + from), to - from)) return true;
    }
    for (int i = 0; i < layout.count; ++i) {
      const Field& f = layout.fields[i];
      CaptureField(r_, address + f.offset, f.size, f.pointer, layout.driverWrites);
    }
    return true;
  }

  bool Pointers(const void* first, int count) override {
    if (!first) return count == 0;
    const uint32_t address = AddressOf(first);
    const uint8_t* memory = BytesAt(address);
    const uint32_t size = 4 * static_cast<uint32_t>(count);
    if (count == 0 || r_->shadow.Same(address, memory, size)) return true;
    // The reader holds at most 256 values for one pointers event, so a longer list is written as
    // single pointer events.
    if (count > 256) {
      for (int i = 0; i < count; ++i) CaptureField(r_, address + 4 * i, 4, true, false);
      return true;
    }
    // The whole list in one event: a polygon's corners change together.
    r_->events.U8(kEventPointers);
    EmitAddress(r_, address);
    r_->events.Var(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
      uint32_t value;
      std::memcpy(&value, memory + 4 * i, 4);
      EmitPointerValue(r_, value);
    }
    r_->shadow.Store(address, memory, size);
    return true;
  }

  bool Region(const void* start, uint32_t size, Use use) override {
    if (!start) return size == 0;
    if (size == 0) return true;
    const uint32_t address = AddressOf(start);
    // The driver's own pixels: the replay has its own driver's.
    if (InDriverBlock(r_, address)) return true;
    Reserve(r_, address, size);
    // Memory the driver only writes is not recorded: its old content does not matter to the
    // replay, but its extent does, and the new content is taken after the call.
    if (use == Use::kWrite) {
      r_->touched.push_back({address, size, nullptr});
      return true;
    }
    // A few bytes (a colour, a short palette, two vertices) are written as they are.
    if (size <= kSmallRegion) {
      CaptureField(r_, address, size, false, use == Use::kReadWrite);
      return true;
    }
    if (use == Use::kReadWrite) {
      r_->touched.push_back({address, size, CaptureBlock(r_, address, size, true)});
      return true;
    }
    if (!r_->checkEveryUse) {
      // Polygons in a row mostly share their texture.
      Recorder::Check& last = r_->lastChecked;
      if (last.address == address && last.size == size && last.epoch == r_->epoch) return true;
      // A region not seen before gets epoch 0 here, while the recorder's epoch starts at 1, so its
      // first use is checked.
      uint32_t& epoch = r_->checked[{address, size}];
      last = {address, size, r_->epoch};
      if (epoch == r_->epoch) return true;
      epoch = r_->epoch;
    }
    CaptureBlock(r_, address, size, false);
    return true;
  }

  bool Bitmap(const BitmapSource* source) override {
    CaptureBitmap(r_, source);
    return true;
  }

 private:
  Recorder* r_;
};

}  // namespace

void EmitAddress(Recorder* r, uint32_t address) {
  // The difference is taken modulo 2^32 and read as signed: from 0x1000 to 0x0FF0 it is -16. The
  // reader keeps the same running base, so addresses must be emitted in exactly the order of the
  // events that hold them.
  r->events.Signed(static_cast<int32_t>(address - r->lastAddress));
  r->lastAddress = address;
}

void EmitPointerValue(Recorder* r, uint32_t value) {
  r->events.Signed(static_cast<int32_t>(value - r->lastPointer));
  r->lastPointer = value;
}

bool RecorderStart(Recorder* r, const std::string& path, const std::string& info) {
  r->path = path;
  r->file = std::fopen(path.c_str(), "wb");
  if (!r->file) {
    std::fprintf(stderr, "ramp8_trace: cannot write %s: %s; not recording\n", path.c_str(), std::strerror(errno));
    return false;
  }
  r->on = true;
  r->events.bytes.reserve(kEventsCapacity);
  r->chunk.bytes.reserve(kChunkCapacity);
  r->packer.window.reserve(kWindowCapacity);
  ByteWriter header;
  header.Raw(kTraceMagic, sizeof kTraceMagic);
  header.U32(kTraceVersion);
  WriteOrStop(r, header.bytes.data(), header.bytes.size());
  r->events.U8(kEventInfo);
  r->events.Var(static_cast<uint32_t>(info.size()));
  r->events.Raw(info.data(), info.size());
  return r->on;
}

void RecorderFlush(Recorder* r) {
  if (!r->on || r->events.bytes.empty()) {
    r->events.bytes.clear();
    return;
  }
  r->flushing = true;
  const std::vector<uint8_t>& raw = r->events.bytes;
  if (r->streamBytes + raw.size() > kMaxStreamBytes) {
    std::fprintf(stderr, "ramp8_trace: %s reached %llu MB; the trace stops here\n", r->path.c_str(),
                 static_cast<unsigned long long>(kMaxStreamBytes >> 20));
    r->on = false;
    r->flushing = false;
    return;
  }
  ByteWriter& chunk = r->chunk;
  chunk.bytes.clear();
  Digest digest;
  digest.Add(raw.data(), raw.size());
  chunk.U32(static_cast<uint32_t>(raw.size()));
  chunk.U32(0);  // packed size, below
  chunk.U32(digest.Value());
  r->packer.Pack(raw.data(), raw.size(), &chunk);
  const uint32_t packed = static_cast<uint32_t>(chunk.bytes.size() - kChunkHeaderBytes);
  std::memcpy(&chunk.bytes[4], &packed, 4);
  r->streamBytes += raw.size();
  r->events.bytes.clear();
  WriteOrStop(r, chunk.bytes.data(), chunk.bytes.size());
  r->flushing = false;
}

void RecorderFinish(Recorder* r, bool insideCall) {
  if (!r->file) return;
  if (r->on && !insideCall) r->events.U8(kEventEnd);
  if (!r->flushing) RecorderFlush(r);
  std::fclose(r->file);
  r->file = nullptr;
  r->on = false;
}

bool CaptureCall(Recorder* r, int slot, const uint32_t* args) {
  CaptureVisitor visitor(r);
  r->touched.clear();
  if (r->basesFull) {
    r->bases.clear();
    r->baseBytes = 0;
    r->basesFull = false;
  }
  if (!kSlots[slot].Has(SlotFeature::kPerFrame)) ++r->epoch;
  return WalkCall(visitor, r->walk, slot, args);
}

void TakeDriverWrites(Recorder* r) {
  for (const Recorder::Span& s : r->touched) {
    if (s.filled)
      r->shadow.StoreAcrossCall(s.address, s.filled, BytesAt(s.address), s.size);
    else
      r->shadow.TakeDriverWrites(s.address, BytesAt(s.address), s.size);
  }
  r->touched.clear();
}

bool InDriverBlock(const Recorder* r, uint32_t address) {
  // The candidate is the last block starting at or below the address, and its end is exclusive:
  // with a block from 0x1000 to 0x2000, 0x1FFF is inside and 0x2000 is not.
  auto it = r->driverBlocks.upper_bound(address);
  if (it == r->driverBlocks.begin()) return false;
  --it;
  return address < it->second;
}
