/*
 * Turns a trace file into events in two stages. LoadTrace reads the file and UnpackTrace joins its
 * checked chunks into one byte stream, keeping the whole chunks before a damaged one. EventReader
 * then decodes that stream strictly from the start, because addresses and pointer values are
 * deltas against running bases and a result takes its slot from the call before it. Events point
 * into the stream instead of copying it, so the stream must outlive them unchanged. DecodeBlock is
 * a separate step, as only the caller holds the earlier blocks.
 */
#include "reader.h"

#include <cstdio>
#include <cstring>

#include "hash.h"
#include "lz.h"
#include "slots.h"

namespace {

std::string At(const char* what, uint64_t offset) {
  char text[160];
  std::snprintf(text, sizeof text, "%s at byte %llu", what, static_cast<unsigned long long>(offset));
  return text;
}

}  // namespace

// Returns false only for a wrong header or version. A bad chunk sets stream->fault and still
// returns true, so callers must look at both.
bool UnpackTrace(const uint8_t* file, size_t size, TraceStream* stream, std::string* error) {
  stream->events.clear();
  stream->chunks = 0;
  stream->fileBytes = size;
  stream->fault.clear();
  if (size < kTraceHeaderBytes || std::memcmp(file, kTraceMagic, sizeof kTraceMagic) != 0) {
    *error = "not a ramp8 trace (no R8TRACE header)";
    return false;
  }
  ByteReader in(file, size);
  in.at = sizeof kTraceMagic;
  uint32_t version;
  in.U32(&version);
  if (version != kTraceVersion) {
    char text[96];
    std::snprintf(text, sizeof text, "trace version %u; this replay reads version %u", version, kTraceVersion);
    *error = text;
    return false;
  }
  while (in.Left() > 0) {
    const size_t start = in.at;
    uint32_t rawSize, packedSize, digest;
    const uint8_t* packed;
    // A chunk is three 32-bit fields (unpacked size, packed size, digest of the unpacked bytes)
    // followed by the packed bytes.
    if (!in.U32(&rawSize) || !in.U32(&packedSize) || !in.U32(&digest)) {
      stream->fault = At("the file ends inside a chunk header", start);
      break;
    }
    // Checked before unpacking, so that a false size cannot make the stream grow past its limit.
    if (rawSize > kMaxChunkBytes || stream->events.size() + rawSize > kMaxStreamBytes) {
      stream->fault = At("a chunk claims more bytes than a trace may hold", start);
      break;
    }
    if (!in.Span(packedSize, &packed)) {
      stream->fault = At("the file ends inside a chunk", start);
      break;
    }
    const size_t before = stream->events.size();
    Digest check;
    // Unpacking appends to the stream, so a failure has to cut it back to where this chunk began.
    // Later chunks are not tried: the deltas in their events run on from this one.
    if (!LzUnpack(ByteReader(packed, packedSize), rawSize, &stream->events) ||
        (check.Add(stream->events.data() + before, rawSize), check.Value() != digest)) {
      stream->events.resize(before);
      stream->fault = At("a damaged chunk (its contents do not unpack to what was written)", start);
      break;
    }
    ++stream->chunks;
  }
  return true;
}

bool LoadTrace(const std::string& path, TraceStream* stream, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> file;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    file.insert(file.end(), buffer, buffer + n);
    // Past 2 GB reading stops, and what was read is unpacked like a file that ends there.
    if (file.size() > (size_t{2} << 30)) break;
  }
  const bool readError = std::ferror(f);
  std::fclose(f);
  if (readError) {
    *error = "reading " + path + " failed";
    return false;
  }
  return UnpackTrace(file.data(), file.size(), stream, error);
}

// Nothing in the stream says whether a digest follows, so writer and reader must agree on this
// rule.
bool ResultHasDigest(int slot) { return slot == kIdShowCamera || kSlots[slot].digest != nullptr; }

// The failure is final: Next answers false from here on and AtEnd stays false. The place named is
// the start of the event, not of the bad field.
bool EventReader::Fail(const Event& e, const char* what) {
  failed_ = true;
  error_ = At(what, e.offset) + " of the event stream";
  return false;
}

// Unsigned addition lets a delta go backwards: from 0x1000, a delta of -16 adds 0xFFFFFFF0 and
// wraps to 0x0FF0.
bool EventReader::Address(uint32_t* a) {
  int32_t d;
  if (!in_.Signed(&d)) return false;
  *a = lastAddress_ += static_cast<uint32_t>(d);
  return true;
}

// Pointer values have a base of their own, shared by pointer events, pointer arguments, driver
// blocks and frees. Skipping one of these would shift the values after it.
bool EventReader::PointerValue(uint32_t* v) {
  int32_t d;
  if (!in_.Signed(&d)) return false;
  *v = lastPointer_ += static_cast<uint32_t>(d);
  return true;
}

// Delta runs must cover the block's words exactly; the last, short word is
// the block's tail.
bool EventReader::Runs(Event* e) {
  const uint32_t words = (e->size + 3) / 4;
  const size_t start = in_.at;
  uint32_t covered = 0;
  while (covered < words) {
    uint32_t skip, changed;
    // The limits are subtracted from words instead of adding up the counts, which could overflow.
    if (!in_.Var(&skip) || !in_.Var(&changed) || skip > words - covered || changed > words - covered - skip)
      return false;
    covered += skip;
    // For a block of 10 bytes, words is 3; a run reaching the third word carries 2 bytes for it,
    // so 3 changed words take 12 - 2 = 10 bytes.
    const bool tail = changed && covered + changed == words && e->size % 4;
    const uint8_t* p;
    if (!in_.Span(4 * changed - (tail ? 4 - e->size % 4 : 0), &p)) return false;
    covered += changed;
    if (skip == 0 && changed == 0) return false;  // would never end
  }
  // bytes now points at the runs, while size remains that of the decoded block.
  e->bytes = in_.data + start;
  e->runsBytes = static_cast<uint32_t>(in_.at - start);
  return true;
}

bool EventReader::Next(Event* e) {
  if (failed_ || in_.Left() == 0) return false;
  std::memset(e, 0, sizeof *e);
  e->offset = in_.at;
  uint8_t tag;
  in_.U8(&tag);
  e->tag = static_cast<EventTag>(tag);
  const bool expectResult = lastCall_ >= 0;
  // Between a call and its result only nested calls may come. A stream that simply ends there is
  // no failure here; MakePlan leaves the open call out through usableEnd.
  if (expectResult && tag != kEventNested && tag != kEventResult) return Fail(*e, "a call without its result");
  bool ok = true;
  switch (tag) {
    case kEventInfo:
      ok = in_.Var(&e->size) && in_.Span(e->size, &e->bytes);
      break;
    case kEventReserve:
      ok = Address(&e->address) && in_.Var(&e->size) && e->size > 0 && e->size <= kMaxRegionBytes;
      break;
    case kEventWrite:
      ok = Address(&e->address) && in_.Var(&e->size) && e->size > 0 && e->size <= 4096 && in_.Span(e->size, &e->bytes);
      break;
    case kEventPointer:
      ok = Address(&e->address) && PointerValue(&e->value);
      break;
    case kEventPointers:
      // 256 is the length of pointers_, so the count must pass before the loop fills it.
      ok = Address(&e->address) && in_.Var(&e->size) && e->size >= 1 && e->size <= 256;
      for (uint32_t i = 0; ok && i < e->size; ++i) ok = PointerValue(&pointers_[i]);
      e->values = pointers_;
      break;
    case kEventBlock:
      ok = in_.Var(&e->size) && e->size > 0 && e->size <= kMaxRegionBytes && in_.U64(&e->hash) && in_.U8(&e->form);
      if (!ok) break;
      if (e->form == kBlockRaw) {
        ok = in_.Span(e->size, &e->bytes);
      } else if (e->form == kBlockDelta) {
        ok = in_.Var(&e->base) && Runs(e);
      } else {
        return Fail(*e, "a block of an unknown form");
      }
      break;
    case kEventFill:
      // The block index is not checked here, since the reader keeps no blocks; MakePlan does it.
      ok = Address(&e->address) && in_.Var(&e->block);
      break;
    case kEventBitmap:
      ok = Address(&e->address) && in_.Var(&e->width) && in_.Var(&e->height) && in_.Var(&e->depth) &&
           in_.Var(&e->colours);
      if (!ok) break;
      if (e->width == 0) {
        ok = e->height == 0 && e->depth == 0 && e->colours == 0;
        break;
      }
      // The depth is tested first, so the shift stays small: depth 8 needs 256 colours and a table
      // of 1024 bytes, depth 24 needs none. bytes holds the colour table; the rows are in the
      // block.
      ok = (e->depth == 1 || e->depth == 4 || e->depth == 8 || e->depth == 24) &&
           e->colours == (e->depth <= 8 ? 1u << e->depth : 0) && e->width <= 16384 && e->height <= 16384 &&
           in_.Span(4 * e->colours, &e->bytes) && in_.Var(&e->block);
      break;
    case kEventHostSlot: {
      uint32_t offset;
      uint8_t installed = 0;
      ok = in_.Var(&offset) && in_.U8(&installed) && installed <= 1 &&
           IsCallbackId(IdOf(static_cast<int>(offset)));
      e->offsetInDevice = static_cast<int>(offset);
      e->installed = installed;
      break;
    }
    case kEventCall: {
      uint8_t slot;
      // The slot is checked before it indexes kSlots.
      if (!in_.U8(&slot) || slot >= kIdCount) return Fail(*e, "a call of an unknown slot");
      e->slot = slot;
      if (slot == kIdEntry) {
        uint8_t hasName;
        // The entry's name comes as bytes, so args[0] stays 0 and only the two pointers after it
        // are read.
        ok = in_.U8(&hasName) && hasName <= 1 && in_.Var(&e->size) && e->size <= 255 && in_.Span(e->size, &e->bytes) &&
             PointerValue(&e->args[1]) && PointerValue(&e->args[2]);
        e->hasName = hasName;
      } else {
        for (int i = 0; ok && i < kSlots[slot].argCount; ++i) {
          if (kSlots[slot].args[i] == ArgKind::kPointer) {
            ok = PointerValue(&e->args[i]);
          } else {
            int32_t v;
            ok = in_.Signed(&v);
            e->args[i] = static_cast<uint32_t>(v);
          }
        }
      }
      lastCall_ = slot;
      break;
    }
    case kEventNested: {
      uint8_t slot;
      if (!in_.U8(&slot) || !IsCallbackId(slot))
        return Fail(*e, "a nested call of a slot that is not the host's");
      e->slot = slot;
      for (int i = 0; ok && i < kSlots[slot].argCount; ++i) {
        int32_t v;
        // Nested arguments are plain signed values whatever their kind, and leave the pointer base
        // alone.
        ok = in_.Signed(&v);
        e->args[i] = static_cast<uint32_t>(v);
      }
      ok = ok && in_.Signed(&e->answer) && in_.Var(&e->size) &&
           e->size == (slot == kIdUnpackColour ? sizeof(RgbRecord) : 0) && in_.Span(e->size, &e->bytes);
      break;
    }
    case kEventResult:
      if (!expectResult) return Fail(*e, "a result without a call");
      e->slot = lastCall_;
      e->hasDigest = ResultHasDigest(lastCall_);
      ok = in_.Signed(&e->answer) && (!e->hasDigest || in_.U32(&e->digest));
      // Closes the call, so a second result in a row is a failure.
      lastCall_ = -1;
      break;
    case kEventDriverBlock:
      ok = Address(&e->address) && PointerValue(&e->value) && in_.Var(&e->low) && in_.Var(&e->extent) &&
           e->extent > 0 && e->extent <= kMaxRegionBytes && e->low < e->extent;
      break;
    case kEventFree:
      ok = PointerValue(&e->value);
      break;
    case kEventEnd:
      // The end event does not stop the reader; MakePlan reports whatever follows it.
      break;
    default:
      return Fail(*e, "an unknown event");
  }
  if (!ok) return Fail(*e, "a malformed event");
  return true;
}

// A delta event must have passed Next, because the counts in its runs are not checked again here.
// blocks must hold the earlier blocks in order of definition.
bool DecodeBlock(const Event& e, const std::vector<std::vector<uint8_t>>& blocks, std::vector<uint8_t>* out) {
  if (e.form == kBlockRaw) {
    out->assign(e.bytes, e.bytes + e.size);
    return true;
  }
  if (e.base >= blocks.size() || blocks[e.base].size() != e.size) return false;
  *out = blocks[e.base];
  ByteReader runs(e.bytes, e.runsBytes);
  const uint32_t words = (e.size + 3) / 4;
  uint32_t covered = 0;
  while (covered < words) {
    uint32_t skip, changed;
    runs.Var(&skip);
    runs.Var(&changed);
    covered += skip;
    // Cuts the last word to the block's tail: with size 10, covered 2 and changed 1, min(4, 10 -
    // 8) copies 2 bytes.
    const uint32_t bytes = std::min<uint32_t>(4 * changed, e.size - 4 * covered);
    if (!runs.Raw(out->data() + 4 * covered, bytes)) return false;
    covered += changed;
  }
  return true;
}
