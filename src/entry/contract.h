// The host contract as data: every slot of the DeviceRecord (offset, name,
// arguments, answer, what it draws), the material style bits and the rule by
// which a textured slot honours them, the texel layout its handler reads,
// and the limits of the values the drawing slots look tables up by. The
// driver's slot sets, the host library and the trace tools are built from
// this one statement, so none of them can disagree with another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "records.h"

// --- limits and bits the records carry ----------------------------------------

// A material colour's RampSlot (its low 16 bits) is below kRampSlots: 36
// hues x 4 saturation bands, then the grey ramp, kRampShades shades each
// (shade 0 darkest, 31 lightest).
constexpr int kRampShades = 32;
constexpr int kGreyRampNumber = 144;
constexpr int kRampSlots = (kGreyRampNumber + 1) * kRampShades;
// A shade (16.16) picks one of this many shade-table rows or ramp shades by
// its integer part.
constexpr int kShadeRows = kRampShades;
// The clip outcodes of VertexRecord::clipFlags; bits 6 and 7 are the host's.
constexpr uint8_t kOutcodeBits = 0x3F;

// MaterialRecord::styleFlags.
constexpr uint8_t kStyleLit = 1;          // the texel goes through a shade-table row
constexpr uint8_t kStylePerspective = 2;  // perspective-correct texture coordinates
constexpr uint8_t kStyleJittered = 4;     // dithered texel sampling
constexpr uint8_t kStyleOutlineGate = 8;  // lets a gated dot or outline call draw
constexpr int kHandlerStyleBits = 7;      // the bits that pick a textured handler

// beginCamera's handler mask, ANDed with a material's style: a camera whose
// projection has bit 1 set never draws perspective-correct.
constexpr int HandlerMaskOf(int32_t projection) { return (~projection & 2) | 5; }

// --- slots ----------------------------------------------------------------------

enum class ArgKind : uint8_t { kInt, kPointer, kWindow };  // kWindow: an HDC of the host's window

// What an answer says, which is how a recording and a replay compare it.
enum class AnswerKind : uint8_t {
  kNone,         // void
  kValue,        // the value itself
  kIgnored,      // carries no meaning
  kDestination,  // argument 1 or NULL
  kNonNull,      // a pointer or handle that differs between runs: set or not
};

enum class PrimitiveKind : uint8_t { kNone, kDots, kOutline, kPolyline, kFill, kTextured };

// Bits of DeviceSlot::features.
struct SlotFeature {
  // Draws into the camera last begun.
  static constexpr uint16_t kDrawing = 1 << 0;
  // Called many times a frame: writes no slot and rebuilds no colour table.
  static constexpr uint16_t kPerFrame = 1 << 1;
  // A dot or line in its vertices' shades: each dot's; a line vertex 0's.
  static constexpr uint16_t kVertexShaded = 1 << 2;
  // A polygon lit smoothly between its vertices' shades.
  static constexpr uint16_t kSmooth = 1 << 3;
  // Translucent by the material's opacity.
  static constexpr uint16_t kScreenDoor = 1 << 4;
  // Set B: depth-tested while the depth buffer is on.
  static constexpr uint16_t kSetB = 1 << 5;
  // The driver calls it back through the record: a host's own routine may stand there.
  static constexpr uint16_t kCallback = 1 << 6;
};

struct DeviceSlot {
  uint16_t offset;
  const char* name;
  uint8_t argCount;
  ArgKind args[5];
  const char* argNames[5];
  AnswerKind answer;
  PrimitiveKind primitive;
  uint16_t features;
  // Of the routine type in the record: which arguments are pointers, and
  // whether it answers at all (checked against args and answer below).
  uint8_t pointerArgs;
  bool answers;

  constexpr bool Has(uint16_t feature) const { return (features & feature) != 0; }
};

// X(Name, name, word, primitive, features): the fourteen primitive slots of
// a set, by their word in the set's 24-word window (the gaps are the host's).
#define RAMP8_PRIMITIVE_SLOTS(X)                                                                                        \
  X(Dots, dots, 0, kDots, 0)                                                                                            \
  X(DotsVertexShade, dotsVertexShade, 1, kDots, SlotFeature::kVertexShaded)                                             \
  X(Outline, outline, 4, kOutline, 0)                                                                                   \
  X(OutlineVertexShade, outlineVertexShade, 5, kOutline, SlotFeature::kVertexShaded)                                    \
  X(Polyline, polyline, 8, kPolyline, 0)                                                                                \
  X(PolylineVertexShade, polylineVertexShade, 9, kPolyline, SlotFeature::kVertexShaded)                                 \
  X(Fill, fill, 12, kFill, 0)                                                                                           \
  X(FillSmooth, fillSmooth, 13, kFill, SlotFeature::kSmooth)                                                            \
  X(FillScreenDoor, fillScreenDoor, 14, kFill, SlotFeature::kScreenDoor)                                                \
  X(FillScreenDoorSmooth, fillScreenDoorSmooth, 15, kFill, SlotFeature::kScreenDoor | SlotFeature::kSmooth)             \
  X(Textured, textured, 20, kTextured, 0)                                                                               \
  X(TexturedSmooth, texturedSmooth, 21, kTextured, SlotFeature::kSmooth)                                                \
  X(TexturedScreenDoor, texturedScreenDoor, 22, kTextured, SlotFeature::kScreenDoor)                                    \
  X(TexturedScreenDoorSmooth, texturedScreenDoorSmooth, 23, kTextured, SlotFeature::kScreenDoor | SlotFeature::kSmooth)

// Set A offsets of the primitive slots (kSlotDots ...
// kSlotTexturedScreenDoorSmooth); set B's are kSetBOffset further.
enum PrimitiveSlotOffset : int {
#define RAMP8_PRIMITIVE_OFFSET(Name, name, word, ...) kSlot##Name = offsetof(DeviceRecord, setA[word]),
  RAMP8_PRIMITIVE_SLOTS(RAMP8_PRIMITIVE_OFFSET)
#undef RAMP8_PRIMITIVE_OFFSET
};
constexpr int kSetBOffset = offsetof(DeviceRecord, setB) - offsetof(DeviceRecord, setA);
constexpr int kPrimitiveSlots = 14;  // in each set
constexpr int kPrimitiveOffsets[kPrimitiveSlots] = {
#define RAMP8_PRIMITIVE_OFFSET(Name, ...) kSlot##Name,
    RAMP8_PRIMITIVE_SLOTS(RAMP8_PRIMITIVE_OFFSET)
#undef RAMP8_PRIMITIVE_OFFSET
};

namespace contract_detail {

template <typename Routine>
struct Signature;
template <typename R, typename... A>
struct Signature<R(SLOT*)(A...)> {
  static constexpr uint8_t kCount = sizeof...(A);
  static constexpr bool kAnswers = !std::is_void_v<R>;
  static constexpr uint8_t PointerArgs() {
    uint8_t bits = 0, bit = 1;
    ((bits |= std::is_pointer_v<A> ? bit : 0, bit <<= 1), ...);
    return bits;
  }
};

// A row's offset, name and argument count; then, after the arguments, the
// answer, the primitive and the features, what the routine type says of them.
#define RAMP8_FIELD(field) offsetof(DeviceRecord, field), #field, Signature<decltype(DeviceRecord::field)>::kCount
#define RAMP8_TYPE(field) \
  Signature<decltype(DeviceRecord::field)>::PointerArgs(), Signature<decltype(DeviceRecord::field)>::kAnswers

constexpr int kSlotCount = 9 + 2 * kPrimitiveSlots + 17;
struct Slots {
  DeviceSlot at[kSlotCount];
};

constexpr Slots MakeDeviceSlots() {
  constexpr ArgKind I = ArgKind::kInt, P = ArgKind::kPointer, W = ArgKind::kWindow;
  using A = AnswerKind;
  using F = SlotFeature;
  constexpr PrimitiveKind N = PrimitiveKind::kNone;
  using Sig = Signature<PrimitiveSlot>;
  constexpr uint16_t kDraw = F::kDrawing | F::kPerFrame;
#define RAMP8_PRIMITIVE_ROW(set, setFeature, Name, name, word, primitive, features)                         \
  {offsetof(DeviceRecord, set[word]), #set "." #name, Sig::kCount, {P, I}, {"polygon", "flag"}, A::kValue, \
   PrimitiveKind::primitive, static_cast<uint16_t>(kDraw | setFeature | (features)), Sig::PointerArgs(),    \
   Sig::kAnswers},
#define RAMP8_SET_A(...) RAMP8_PRIMITIVE_ROW(setA, 0, __VA_ARGS__)
#define RAMP8_SET_B(...) RAMP8_PRIMITIVE_ROW(setB, F::kSetB, __VA_ARGS__)
  // clang-format off
  return {{
    {RAMP8_FIELD(createCameraBuffer), {P, I, I}, {"camera", "width", "height"}, A::kValue, N, 0, RAMP8_TYPE(createCameraBuffer)},
    {RAMP8_FIELD(destroyCameraBuffer), {P}, {"camera"}, A::kNone, N, 0, RAMP8_TYPE(destroyCameraBuffer)},
    {RAMP8_FIELD(beginCamera), {P, I}, {"camera", "ignored"}, A::kIgnored, N, 0, RAMP8_TYPE(beginCamera)},
    {RAMP8_FIELD(fillRect), {P, P}, {"camera", "rect"}, A::kIgnored, N, kDraw, RAMP8_TYPE(fillRect)},
    {RAMP8_FIELD(copyBackdropRect), {P, P, I, I}, {"camera", "source", "x", "y"}, A::kNone, N, kDraw, RAMP8_TYPE(copyBackdropRect)},
    {RAMP8_FIELD(clearDepthRect), {P}, {"rect"}, A::kNone, N, kDraw, RAMP8_TYPE(clearDepthRect)},
    {RAMP8_FIELD(convertImage), {P, P, I}, {"source", "destination", "flags"}, A::kDestination, N, 0, RAMP8_TYPE(convertImage)},
    {RAMP8_FIELD(importBitmap), {P, I, P}, {"source", "flags", "image"}, A::kValue, N, 0, RAMP8_TYPE(importBitmap)},
    {RAMP8_FIELD(copyCameraToRaster), {P, P}, {"camera", "destination"}, A::kDestination, N, 0, RAMP8_TYPE(copyCameraToRaster)},
    RAMP8_PRIMITIVE_SLOTS(RAMP8_SET_A)
    RAMP8_PRIMITIVE_SLOTS(RAMP8_SET_B)
    {RAMP8_FIELD(idleNotify), {I}, {"value"}, A::kNone, N, 0, RAMP8_TYPE(idleNotify)},
    {RAMP8_FIELD(showCamera), {P, P, W}, {"camera", "rect", "window"}, A::kValue, N, 0, RAMP8_TYPE(showCamera)},
    {RAMP8_FIELD(closeBase), {}, {}, A::kNone, N, 0, RAMP8_TYPE(closeBase)},
    {RAMP8_FIELD(packColour), {P}, {"rgb"}, A::kValue, N, 0, RAMP8_TYPE(packColour)},
    {RAMP8_FIELD(unpackColour), {I, P}, {"packed", "out"}, A::kNone, N, F::kCallback, RAMP8_TYPE(unpackColour)},
    {RAMP8_FIELD(shiftAddColour), {I, I}, {"a", "b"}, A::kValue, N, 0, RAMP8_TYPE(shiftAddColour)},
    {RAMP8_FIELD(query), {I, P, I}, {"code", "out", "outSize"}, A::kValue, N, 0, RAMP8_TYPE(query)},
    {RAMP8_FIELD(control), {I, I, P, I}, {"code", "value", "data", "dataSize"}, A::kValue, N, 0, RAMP8_TYPE(control)},
    {RAMP8_FIELD(releaseImagePixels), {P}, {"image"}, A::kNone, N, 0, RAMP8_TYPE(releaseImagePixels)},
    {RAMP8_FIELD(setPaletteEntries), {I, I, P}, {"start", "count", "entries"}, A::kValue, N, 0, RAMP8_TYPE(setPaletteEntries)},
    {RAMP8_FIELD(getPaletteEntries), {I, I, P}, {"start", "count", "entries"}, A::kValue, N, 0, RAMP8_TYPE(getPaletteEntries)},
    {RAMP8_FIELD(refreshBackground), {P}, {"camera"}, A::kNone, N, 0, RAMP8_TYPE(refreshBackground)},
    {RAMP8_FIELD(nearestColour), {P}, {"rgb"}, A::kValue, N, F::kCallback, RAMP8_TYPE(nearestColour)},
    {RAMP8_FIELD(open), {P, I, I, P}, {"device", "ignored", "optionCount", "options"}, A::kValue, N, 0, RAMP8_TYPE(open)},
    {RAMP8_FIELD(probe), {I, I, I, P}, {"ignored", "ignored", "optionCount", "options"}, A::kValue, N, 0, RAMP8_TYPE(probe)},
    {RAMP8_FIELD(close), {I}, {"ignored"}, A::kValue, N, 0, RAMP8_TYPE(close)},
    {RAMP8_FIELD(transformVertices), {P, I, P, P, I}, {"first", "count", "matrix", "camera", "mode"}, A::kNone, N, F::kPerFrame, RAMP8_TYPE(transformVertices)},
  }};
  // clang-format on
#undef RAMP8_SET_B
#undef RAMP8_SET_A
#undef RAMP8_PRIMITIVE_ROW
}
#undef RAMP8_TYPE
#undef RAMP8_FIELD

}  // namespace contract_detail

// Every slot of the DeviceRecord, in the order of their offsets.
constexpr int kDeviceSlotCount = contract_detail::kSlotCount;
inline constexpr contract_detail::Slots kDeviceSlotTable = contract_detail::MakeDeviceSlots();
inline constexpr const DeviceSlot (&kDeviceSlots)[kDeviceSlotCount] = kDeviceSlotTable.at;

// The position of a slot's offset in kDeviceSlots, or -1.
constexpr int DeviceSlotIndex(int offset) {
  for (int i = 0; i < kDeviceSlotCount; ++i)
    if (kDeviceSlots[i].offset == offset) return i;
  return -1;
}
// The slot at an offset; the offset must be a slot's.
constexpr const DeviceSlot& DeviceSlotAt(int offset) { return kDeviceSlots[DeviceSlotIndex(offset)]; }
// The features of the slot at an offset; 0 for an offset that is no slot's.
constexpr uint16_t SlotFeaturesAt(int offset) {
  const int i = DeviceSlotIndex(offset);
  return i < 0 ? 0 : kDeviceSlots[i].features;
}
// The primitive a slot draws; kNone for the others and for an offset that is no slot's.
constexpr PrimitiveKind PrimitiveAt(int offset) {
  const int i = DeviceSlotIndex(offset);
  return i < 0 ? PrimitiveKind::kNone : kDeviceSlots[i].primitive;
}
// The vertex-shaded outlines and polylines leave vertex 0's shade in the
// polygon: an output of the call.
constexpr bool LeavesPolygonShade(const DeviceSlot& s) {
  return s.Has(SlotFeature::kVertexShaded) && s.primitive != PrimitiveKind::kDots;
}
// A primitive slot's position in kPrimitiveOffsets (set A or B), or -1.
constexpr int PrimitiveNumber(int offset) {
  for (int i = 0; i < kPrimitiveSlots; ++i)
    if (kPrimitiveOffsets[i] == offset || kPrimitiveOffsets[i] + kSetBOffset == offset) return i;
  return -1;
}

namespace contract_detail {

constexpr bool RowsAgreeWithTheRecord() {
  for (int i = 0; i < kDeviceSlotCount; ++i) {
    const DeviceSlot& s = kDeviceSlots[i];
    if (i > 0 && s.offset <= kDeviceSlots[i - 1].offset) return false;
    if ((s.answer == AnswerKind::kNone) == s.answers) return false;
    for (int a = 0; a < 5; ++a) {
      const bool pointer = (s.pointerArgs >> a) & 1;
      if (a < s.argCount && pointer != (s.args[a] != ArgKind::kInt)) return false;
      if (a >= s.argCount && s.argNames[a] != nullptr) return false;
    }
    if ((s.primitive != PrimitiveKind::kNone) != (s.offset >= offsetof(DeviceRecord, setA) &&
                                              s.offset < offsetof(DeviceRecord, setB) + sizeof DeviceRecord::setB))
      return false;
  }
  return kDeviceSlots[kDeviceSlotCount - 1].offset + sizeof(void*) == sizeof(DeviceRecord);
}
static_assert(RowsAgreeWithTheRecord(), "a slot row's offset order, arguments or answer is not its routine's");
static_assert(kPrimitiveOffsets[0] == 64 && kSetBOffset == 256 && kRampSlots == 4640);

}  // namespace contract_detail

// --- what a textured slot draws with ---------------------------------------------

// A textured slot's handler for a material style (after the handler mask):
// the style bits the slot honours, and its lighting.
struct TexturedStyle {
  bool lit, perspective, jitter;
  bool smooth;      // lit by the vertices' shades
  bool screenDoor;
};

constexpr TexturedStyle TexturedStyleOf(uint16_t slotFeatures, int style) {
  TexturedStyle t{};
  t.lit = style & kStyleLit;
  t.perspective = style & kStylePerspective;
  t.screenDoor = slotFeatures & SlotFeature::kScreenDoor;
  // The smooth slots' unlit styles draw as the flat slots' do.
  t.smooth = (slotFeatures & SlotFeature::kSmooth) && t.lit;
  // The screen-door handlers and the smooth-lit ones ignore the jitter bit.
  t.jitter = (style & kStyleJittered) && !t.screenDoor && !t.smooth;
  return t;
}

namespace contract_detail {
// The handlers light smoothly only when they light: a smooth style is lit.
constexpr bool SmoothStylesAreLit() {
  for (int slot = 0; slot < 4; ++slot) {  // flat, smooth, screen door, both
    const int features = (slot & 1 ? SlotFeature::kSmooth : 0) | (slot & 2 ? SlotFeature::kScreenDoor : 0);
    for (int style = 0; style <= kHandlerStyleBits; ++style)
      if (const TexturedStyle t = TexturedStyleOf(features, style); t.smooth && !t.lit) return false;
  }
  return true;
}
static_assert(SmoothStylesAreLit(), "a smooth style that is not lit: no handler draws it");
}  // namespace contract_detail

struct TexelLayout {
  int size;           // texels square: 128 or 256 (0: the slot draws no texture)
  int unitsPerTexel;  // of u and v: 256 or 512
  constexpr int period() const { return size * unitsPerTexel; }  // coordinate units per repetition
  constexpr uint32_t bytes() const { return static_cast<uint32_t>(size) * static_cast<uint32_t>(size); }
  constexpr bool operator==(const TexelLayout& other) const {
    return size == other.size && unitsPerTexel == other.unitsPerTexel;
  }
};

// The texels a handler reads, row by row. The affine fast spans read 128 x
// 128 at 256 units a texel (u and v wrap every 32768); the other perspective
// spans 128 x 128 at 512; the jittered, screen-door and smooth-lit affine
// spans and the perspective screen-door rows 256 x 256 at 256.
constexpr TexelLayout TexelLayoutOf(const TexturedStyle& t) {
  const bool wide = t.perspective ? t.screenDoor : t.jitter || t.screenDoor || t.smooth;
  return wide ? TexelLayout{256, 256} : TexelLayout{128, t.perspective ? 512 : 256};
}

// What the textured slot at an offset (set A or B) reads for a material
// style under a handler mask; {0, 0} for every other slot.
constexpr TexelLayout TexelLayoutFor(int offset, int style, int handlerMask) {
  if (PrimitiveAt(offset) != PrimitiveKind::kTextured) return {0, 0};
  return TexelLayoutOf(TexturedStyleOf(SlotFeaturesAt(offset), style & handlerMask & kHandlerStyleBits));
}
