/*
 * Joins the contract's slot descriptions with the trace's own walks, digests and pixel block
 * callbacks into one table, built at compile time and indexed by slot id. WalkCall and
 * NormalizedAnswer look their slot up in that table, while CallSlot needs only a routine's address
 * and argument count. Around one call the order matters: the walk and the freed callback read host
 * records before the driver runs, the made callback and the digest read them afterwards. What
 * passes from call to call lives in the caller's WalkState.
 */
#include "slots.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// --- the pixel blocks calls hand over ------------------------------------------

bool BlockOf(RasterRecord* r, DriverBlock* block) {
  uint32_t bytes;
  // An image over kMaxRegionBytes fails in ImageBytes, and an empty one succeeds with 0 bytes;
  // both end as no block, with *block left unwritten.
  if (!r || !r->pixels || !ImageBytes(r->stride, r->height, &bytes) || !bytes) return false;
  block->field = &r->pixels;
  // With a negative stride the pointer sits at the highest row: stride -640 and height 480 give
  // low = 640 * 479 = 306560 within an extent of 307200. With a positive stride low is 0.
  block->low = static_cast<uint32_t>(r->pixels - ImageLowest(r->pixels, r->stride, r->height));
  block->extent = bytes;
  return true;
}

// Only an answer of exactly 1 counts here, and a buffer the host owns is not reported as the
// driver's.
bool MadeCameraBuffer(const uint32_t* a, uint32_t answer, DriverBlock* block) {
  auto* camera = PointerOf<CameraRecord>(a[0]);
  return answer == 1 && camera->ownsBuffer && BlockOf(camera->raster, block);
}
bool MadeConverted(const uint32_t* a, uint32_t answer, DriverBlock* block) {
  return answer && BlockOf(PointerOf<RasterRecord>(a[1]), block);
}
bool MadeImported(const uint32_t* a, uint32_t answer, DriverBlock* block) {
  return answer && BlockOf(PointerOf<RasterRecord>(a[2]), block);
}

// Tests ownsBuffer as MadeCameraBuffer does, so pixels owned by the host are not reported as
// freed.
const void* FreedCameraBuffer(const uint32_t* a) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  return camera && camera->ownsBuffer && camera->raster ? camera->raster->pixels : nullptr;
}
const void* FreedImage(const uint32_t* a) {
  const auto* image = PointerOf<RasterRecord>(a[0]);
  return image ? image->pixels : nullptr;
}

// --- the table ---------------------------------------------------------------------

// What the trace adds to a slot that draws no primitive, in the contract's order.
struct Columns {
  // Not copied into SlotInfo; it is there so that RowsFollowTheContract can check the row's place.
  size_t offset;
  WalkRoutine walk;
  DigestRoutine digest;
  bool (*made)(const uint32_t*, uint32_t, DriverBlock*) = nullptr;
  const void* (*freed)(const uint32_t*) = nullptr;
};

#define RAMP8_AT(field) offsetof(DeviceRecord, field)
// clang-format off
constexpr Columns kColumns[] = {
  {RAMP8_AT(createCameraBuffer), WalkCreateCamera, DigestCreateCamera, MadeCameraBuffer},
  {RAMP8_AT(destroyCameraBuffer), WalkCamera, nullptr, nullptr, FreedCameraBuffer},
  {RAMP8_AT(beginCamera), WalkBeginCamera, DigestBeginCamera},
  {RAMP8_AT(fillRect), WalkFillRect, nullptr},
  {RAMP8_AT(copyBackdropRect), WalkCopyBackdrop, nullptr},
  {RAMP8_AT(clearDepthRect), WalkRect, nullptr},
  {RAMP8_AT(convertImage), WalkConvertImage, DigestConvert, MadeConverted},
  {RAMP8_AT(importBitmap), WalkImportBitmap, DigestImport, MadeImported},
  {RAMP8_AT(copyCameraToRaster), WalkCopyCameraToRaster, DigestCopyCamera},
  {RAMP8_AT(idleNotify), WalkNothing, nullptr},
  {RAMP8_AT(showCamera), WalkShow, nullptr},
  {RAMP8_AT(closeBase), WalkNothing, nullptr},
  {RAMP8_AT(packColour), WalkPackColour, nullptr},
  {RAMP8_AT(unpackColour), WalkUnpackColour, DigestUnpack},
  {RAMP8_AT(shiftAddColour), WalkNothing, nullptr},
  {RAMP8_AT(query), WalkQuery, DigestQuery},
  {RAMP8_AT(control), WalkControl, DigestControl},
  {RAMP8_AT(releaseImagePixels), WalkReleaseImage, nullptr, nullptr, FreedImage},
  {RAMP8_AT(setPaletteEntries), WalkSetPalette, nullptr},
  {RAMP8_AT(getPaletteEntries), WalkGetPalette, DigestGetPalette},
  {RAMP8_AT(refreshBackground), WalkCamera, DigestRefresh},
  {RAMP8_AT(nearestColour), WalkNearest, nullptr},
  {RAMP8_AT(open), WalkOpen, DigestOpen},
  {RAMP8_AT(probe), WalkProbe, DigestOpen},
  {RAMP8_AT(close), WalkNothing, nullptr},
  {RAMP8_AT(transformVertices), WalkTransform, DigestTransform},
};
// clang-format on
#undef RAMP8_AT

// Binds the slot at compile time, because WalkRoutine has no parameter through which WalkPrimitive
// could be told which slot it walks.
template <int kIndex>
bool WalkPrimitiveAt(Visitor& v, WalkState& state, const uint32_t* a) {
  return WalkPrimitive(v, state, kDeviceSlots[kIndex], a);
}

// The row of the contract's slot kIndex: its columns, or for a primitive
// slot the walk of what it draws and the shade it may leave in the polygon.
template <int kIndex>
constexpr SlotInfo Row() {
  constexpr const DeviceSlot& s = kDeviceSlots[kIndex];
  SlotInfo row{s.name, static_cast<int16_t>(s.offset), s.argCount, {}, {}, s.answer, s.primitive, s.features,
               nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < 5; ++i) row.args[i] = s.args[i], row.argNames[i] = s.argNames[i];
  // A primitive slot has no row in kColumns: RecordSlotRow would give it the row of the next slot
  // that draws none, or one past the end.
  if constexpr (s.primitive != PrimitiveKind::kNone) {
    row.walk = WalkPrimitiveAt<kIndex>;
    row.digest = LeavesPolygonShade(s) ? DigestPolygonShade : nullptr;
  } else {
    constexpr int k = RecordSlotRow(kIndex);
    row.walk = kColumns[k].walk;
    row.digest = kColumns[k].digest;
    row.made = kColumns[k].made;
    row.freed = kColumns[k].freed;
  }
  return row;
}

constexpr ArgKind I = ArgKind::kInt, P = ArgKind::kPointer;

// The entry and the bootstrap come first to match kIdEntry and kIdBootstrap, so contract slot i
// lands at id i + 2.
template <int... kIndex>
constexpr std::array<SlotInfo, kIdCount> MakeSlots(std::integer_sequence<int, kIndex...>) {
  return {{
      {"_zpdevdebug", -1, 3, {P, P, P}, {"name", "list", "context"}, AnswerKind::kNonNull, PrimitiveKind::kNone, 0,
       WalkEntry, DigestEntry, nullptr, nullptr},
      {"bootstrap", -1, 2, {I, P}, {"entry", "device"}, AnswerKind::kValue, PrimitiveKind::kNone, 0, WalkBootstrap,
       nullptr, nullptr, nullptr},
      Row<kIndex>()...,
  }};
}

// Row() finds columns by position alone, so a missing or swapped row would give a slot another
// one's walk.
static_assert(RowsFollowTheContract(kColumns), "one row a slot that draws no primitive, in the contract's order");

constexpr std::array<SlotInfo, kIdCount> kTable = MakeSlots(std::make_integer_sequence<int, kDeviceSlotCount>());
// Checks that IdOf and the table agree on the shift of two.
static_assert(kTable[kIdShowCamera].offset == offsetof(DeviceRecord, showCamera));

}  // namespace

// Constant initialisation lets static initialisers elsewhere read the table, whatever order they
// run in.
constinit const std::array<SlotInfo, kIdCount> kSlots = kTable;

// The id indexes the table unchecked, so it must lie in 0 to kIdCount - 1. The entry is exempt
// from the context visit because WalkEntry records the context from its own arguments.
bool WalkCall(Visitor& visitor, WalkState& state, int id, const uint32_t* args) {
  // Palette rebuilds read the ramp base colour: any call but a per-frame one may rebuild.
  if (id != kIdEntry && !kSlots[id].Has(SlotFeature::kPerFrame) && state.context &&
      !visitor.Record(state.context, kLayoutContext))
    return false;
  return kSlots[id].walk(visitor, state, args);
}

// Addresses can differ between runs, so a destination answer is reduced to 0 for NULL, 1 for the
// pointer passed in args[1] and 2 for any other. NULL is tested first, so it gives 0 even when
// args[1] is NULL too.
uint32_t NormalizedAnswer(int id, const uint32_t* args, uint32_t answer) {
  switch (kSlots[id].answer) {
    case AnswerKind::kValue: return answer;
    case AnswerKind::kDestination: return answer == 0 ? 0 : answer == args[1] ? 1 : 2;
    case AnswerKind::kNonNull: return answer != 0;
    default: return 0;
  }
}

// The callee pops its own arguments, so the type called through must have exactly the routine's
// argument count or the stack pointer ends up off.
uint32_t CallSlot(const void* routine, int argCount, const uint32_t* a) {
  typedef uint32_t(SLOT * F0)();
  typedef uint32_t(SLOT * F1)(uint32_t);
  typedef uint32_t(SLOT * F2)(uint32_t, uint32_t);
  typedef uint32_t(SLOT * F3)(uint32_t, uint32_t, uint32_t);
  typedef uint32_t(SLOT * F4)(uint32_t, uint32_t, uint32_t, uint32_t);
  typedef uint32_t(SLOT * F5)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  switch (argCount) {
    case 0: return reinterpret_cast<F0>(routine)();
    case 1: return reinterpret_cast<F1>(routine)(a[0]);
    case 2: return reinterpret_cast<F2>(routine)(a[0], a[1]);
    case 3: return reinterpret_cast<F3>(routine)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<F4>(routine)(a[0], a[1], a[2], a[3]);
    // Any count outside 0 to 4 lands here and reads five words.
    default: return reinterpret_cast<F5>(routine)(a[0], a[1], a[2], a[3], a[4]);
  }
}

void ReadDriverPalette(const void* getPaletteEntries, uint8_t entries[1024]) {
  // Zeroed first, so entries the routine leaves alone, or all of them without a routine, read as
  // 0.
  std::memset(entries, 0, 1024);
  // Start 0 and count 256 at 4 bytes an entry fill exactly the 1024 bytes.
  const uint32_t query[3] = {0, 256, WordOf(entries)};
  if (getPaletteEntries) CallSlot(getPaletteEntries, 3, query);
}
