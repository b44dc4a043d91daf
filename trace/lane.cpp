#include "lane.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "observer.h"
#include "replay.h"
#include "text.h"

namespace {

// --- the host's own routines, played back from the recorded answers --------

struct NestedPlay {
  const std::vector<Event>* answers = nullptr;
  size_t next = 0;
  int extra = 0;  // calls beyond the recorded ones
  const Event* Take(int id) {
    if (!answers) return nullptr;
    while (next < answers->size() && (*answers)[next].slot != id) ++next;
    if (next == answers->size()) {
      ++extra;
      return nullptr;
    }
    return &(*answers)[next++];
  }
};
NestedPlay gNested;

void SLOT PlayUnpackColour(PackedColour, RgbRecord* out) {
  const Event* e = gNested.Take(kIdUnpackColour);
  if (e && out) std::memcpy(out, e->bytes, sizeof(RgbRecord));
}

int SLOT PlayNearestColour(const uint8_t*) {
  const Event* e = gNested.Take(kIdNearestColour);
  return e ? e->answer : 0;
}

// The player of a callback slot (IsCallbackId).
const void* PlayerOf(int id) {
  return id == kIdUnpackColour ? reinterpret_cast<const void*>(&PlayUnpackColour)
                               : reinterpret_cast<const void*>(&PlayNearestColour);
}

// --- one call on one lane -----------------------------------------------------

const void** LaneSlot(const Lane& lane, int id) {
  auto* device = reinterpret_cast<uint8_t*>(const_cast<HostContext*>(lane.walk.context)) + offsetof(HostContext, device);
  return reinterpret_cast<const void**>(device + kSlots[id].offset);
}

// The slot fields lie in host memory, which a damaged trace may have written:
// the driver is called only while every slot holds what it last put there
// itself (nothing, before it fills them), or the player of a host routine.
bool SlotsAreTheDrivers(const Lane& lane) {
  for (int i = 2; i < kIdCount; ++i) {
    const void* routine = *LaneSlot(lane, i);
    if (routine != lane.driverSlot[i] && !(IsCallbackId(i) && routine == PlayerOf(i))) return false;
  }
  return true;
}

bool EnsureWindow(Lane& lane, const CameraRecord* camera) {
  const auto side = [](int32_t origin, int32_t size) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{origin} + size, 1, kMaxCameraSide));
  };
  const int width = side(camera->viewportX, camera->width), height = side(camera->viewportY, camera->height);
  if (lane.hasWindow && lane.window.width >= width && lane.window.height >= height) return true;
  const int w = std::max(width, lane.hasWindow ? lane.window.width : 0);
  const int h = std::max(height, lane.hasWindow ? lane.window.height : 0);
  if (lane.hasWindow) WindowDestroy(&lane.window);
  lane.hasWindow = WindowCreate(&lane.window, w, h);
  return lane.hasWindow;
}

// The camera a call draws into: the one it names, else the current one.
ObservedFrame FrameOf(const Lane& lane, int id, const uint32_t* a) {
  const HostModel& model = lane.model;
  const bool named = kSlots[id].argCount > 0 && std::strcmp(kSlots[id].argNames[0], "camera") == 0;
  const CameraRecord* camera = named ? PointerOf<CameraRecord>(a[0]) : model.current;
  auto it = model.cameras.find(camera);
  ObservedFrame frame;
  if (it == model.cameras.end() || !it->second.live || !camera->raster || !camera->raster->pixels ||
      camera->raster->depth != 8)
    return frame;
  frame.camera = camera;
  frame.pixels = camera->raster->pixels;
  frame.stride = camera->raster->stride;
  frame.width = std::max(0, std::min(camera->width, it->second.width));
  frame.height = std::max(0, std::min(camera->height, it->second.height));
  return frame;
}

Outcome Refused(std::string why, bool traceFault) {
  Outcome out;
  out.refused = std::move(why);
  out.traceFault = traceFault;
  return out;
}

}  // namespace

Outcome RunLane(Lane& lane, const ReplayOptions& options, const Event& call, const std::string& name,
                const std::vector<Event>& nested, ObservedCall* seen) {
  Outcome out;
  const int id = call.slot;
  const SlotInfo& info = kSlots[id];
  uint32_t* a = out.args;
  for (int i = 0; i < info.argCount; ++i) {
    if (info.args[i] != ArgKind::kPointer) {
      a[i] = call.args[i];
      continue;
    }
    if (id == kIdEntry && i == 0) continue;
    uint8_t* p = PointerAt(lane.mirror, call.args[i]);
    if (call.args[i] && !p)
      return Refused(Format("its %s points at memory the trace does not hold", info.argNames[i]), true);
    a[i] = WordOf(p);
  }
  if (id == kIdEntry) a[0] = call.hasName ? WordOf(name.c_str()) : 0;
  if (id != kIdEntry && !lane.walk.context) return Refused("a call before the entry", true);
  WalkState walk = lane.walk;
  if (id == kIdEntry) walk.context = PointerOf<HostContext>(a[2]);
  CheckVisitor check(lane.mirror);
  if (!WalkCall(check, walk, id, a)) return Refused("it reads " + check.problem, true);
  if (!options.unchecked) {
    std::string problem = ContractProblem(lane.model, id, a, lane.walk.handlerMask);
    if (!problem.empty()) return Refused(std::move(problem), true);
  }
  const void* routine = nullptr;
  if (id == kIdBootstrap) {
    routine = call.args[0] < lane.bootstraps.size() ? reinterpret_cast<const void*>(lane.bootstraps[call.args[0]])
                                                    : nullptr;
  } else if (id != kIdEntry) {
    routine = *LaneSlot(lane, id);
  }
  if (id != kIdEntry && !routine)
    return Refused(id == kIdBootstrap ? "the entry gave no bootstrap" : "the driver did not fill this slot", false);
  // The driver may call through any slot (the host's routines among them).
  if (id != kIdEntry && !SlotsAreTheDrivers(lane))
    return Refused("a slot that the trace, not the driver, filled", true);
  if (info.args[2] == ArgKind::kWindow) {
    if (!EnsureWindow(lane, PointerOf<CameraRecord>(a[0]))) return Refused("no window to show into", false);
    a[2] = WordOf(WindowDC(&lane.window));
  }
  // A new context starts with slots the driver has not filled yet.
  if (walk.context != lane.walk.context) std::fill(std::begin(lane.driverSlot), std::end(lane.driverSlot), nullptr);
  lane.walk = walk;
  // What the driver puts into slots, seen around each call but the
  // per-frame ones (which write none, as the shim knows too).
  const bool perFrame = info.Has(SlotFeature::kPerFrame);
  const void* slotsBefore[kIdCount] = {};
  for (int i = 2; !perFrame && i < kIdCount; ++i) slotsBefore[i] = *LaneSlot(lane, i);
  const void* freed = info.freed ? info.freed(a) : nullptr;
  if (seen) {
    seen->args = a;
    seen->routines = lane.driverSlot;
    seen->depthTested = info.Has(SlotFeature::kSetB) && lane.model.depthOn && lane.model.depthMade;
    seen->target = FrameOf(lane, id, a);
    options.observer->Before(*seen);
  }
  gNested = {&nested, 0, 0};
  if (id == kIdEntry)
    out.answer = WordOf(reinterpret_cast<const void*>(
        lane.driver.entry(PointerOf<char>(a[0]), PointerOf<char>(a[1]), PointerOf<HostContext>(a[2]))));
  else if (id == kIdBootstrap)
    out.answer = CallSlot(routine, 1, a + 1);
  else
    out.answer = CallSlot(routine, info.argCount, a);
  out.nestedMissing = gNested.extra + static_cast<int>(nested.size() - std::min(nested.size(), gNested.next));
  gNested = {};
  out.made = true;
  for (int i = 2; !perFrame && i < kIdCount; ++i)
    if (*LaneSlot(lane, i) != slotsBefore[i]) lane.driverSlot[i] = *LaneSlot(lane, i);
  out.normalized = NormalizedAnswer(id, a, out.answer);
  out.hasDigest = ResultHasDigest(id);
  if (id == kIdShowCamera) {
    uint8_t palette[1024];
    ReadPalette(lane, palette);
    out.digest = FrameDigest(PointerOf<CameraRecord>(a[0]), PointerOf<RectRecord>(a[1]), palette);
  } else if (info.digest) {
    Digest d;
    info.digest(d, a, out.answer);
    out.digest = d.Value();
  }
  if (id == kIdEntry) lane.bootstraps.push_back(reinterpret_cast<BootstrapRoutine>(static_cast<uintptr_t>(out.answer)));
  TrackCall(&lane.model, id, a, out.answer, freed);
  if (seen) {
    seen->target = FrameOf(lane, id, a);
    options.observer->After(*seen);
  }
  return out;
}


void LaneHostSlot(Lane& lane, const Event& e) {
  const int id = IdOf(e.offsetInDevice);
  if (!lane.walk.context) return;
  const void** field = LaneSlot(lane, id);
  if (e.installed) {
    if (*field != PlayerOf(id)) lane.callbackDriver[id] = *field;
    *field = PlayerOf(id);
  } else if (*field == PlayerOf(id)) {
    *field = lane.callbackDriver[id];
  }
}

void ReadPalette(const Lane& lane, uint8_t* palette) { ReadDriverPalette(lane.driverSlot[kIdGetPaletteEntries], palette); }
