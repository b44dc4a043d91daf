// The two primitive slot sets the device core installs, in the order of
// kPrimitiveOffsets: each slot's routine chosen by its features in the
// contract (entry/contract.h), and its depth-tested twin.
#include <array>
#include <utility>

#include "handlers.h"
#include "polygon.h"
#include "raster.h"
#include "untextured.h"

namespace {

// Each family's routines by the features that tell them apart, then the
// depth test.
constexpr PrimitiveSlot kDots[2][2] = {{DrawDots, DrawDotsDepth}, {DrawDotsVertexShade, DrawDotsVertexShadeDepth}};
constexpr PrimitiveSlot kOutlines[2][2] = {{DrawOutline, DrawOutlineDepth},
                                           {DrawOutlineVertexShade, DrawOutlineVertexShadeDepth}};
constexpr PrimitiveSlot kPolylines[2][2] = {{DrawPolyline, DrawPolylineDepth},
                                            {DrawPolylineVertexShade, DrawPolylineVertexShadeDepth}};
// By smooth, screen door, depth.
constexpr PrimitiveSlot kFills[2][2][2] = {
    {{FillFlat, FillFlatDepth}, {FillFlatScreenDoor, FillFlatScreenDoorDepth}},
    {{FillSmooth, FillSmoothDepth}, {FillSmoothScreenDoor, FillSmoothScreenDoorDepth}}};
// By HandlerTable group (GroupOf).
constexpr PrimitiveSlot kPolygons[8] = {PolygonFlat,        PolygonFlatDepth,        PolygonScreenDoor,
                                        PolygonScreenDoorDepth, PolygonSmooth,       PolygonSmoothDepth,
                                        PolygonSmoothScreenDoor, PolygonSmoothScreenDoorDepth};

constexpr PrimitiveSlot RoutineOf(const DeviceSlot& slot, bool depth) {
  const bool vertex = slot.Has(SlotFeature::kVertexShaded), smooth = slot.Has(SlotFeature::kSmooth);
  const bool screenDoor = slot.Has(SlotFeature::kScreenDoor);
  switch (slot.primitive) {
    case PrimitiveKind::kDots: return kDots[vertex][depth];
    case PrimitiveKind::kOutline: return kOutlines[vertex][depth];
    case PrimitiveKind::kPolyline: return kPolylines[vertex][depth];
    case PrimitiveKind::kFill: return kFills[smooth][screenDoor][depth];
    case PrimitiveKind::kTextured: return kPolygons[GroupOf(slot.features, depth)];
    case PrimitiveKind::kNone: break;
  }
  return nullptr;
}

constexpr std::array<PrimitiveSlot, kPrimitiveSlots> MakeSet(bool depth) {
  std::array<PrimitiveSlot, kPrimitiveSlots> set{};
  for (int i = 0; i < kPrimitiveSlots; ++i) set[i] = RoutineOf(DeviceSlotAt(kPrimitiveOffsets[i]), depth);
  return set;
}

// Each slot of a set has a routine of its own: no two share their features.
constexpr bool FeaturesTellTheSlotsApart() {
  for (int i = 0; i < kPrimitiveSlots; ++i)
    for (int j = 0; j < i; ++j) {
      const DeviceSlot &a = DeviceSlotAt(kPrimitiveOffsets[i]), &b = DeviceSlotAt(kPrimitiveOffsets[j]);
      if (a.primitive == b.primitive && a.features == b.features) return false;
    }
  return true;
}
static_assert(FeaturesTellTheSlotsApart());

}  // namespace

constinit const std::array<PrimitiveSlot, kPrimitiveSlots> kPlainPrimitives = MakeSet(false);
constinit const std::array<PrimitiveSlot, kPrimitiveSlots> kDepthPrimitives = MakeSet(true);
