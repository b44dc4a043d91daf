// The tracing shim: a library that exports _zpdevdebug as the driver does,
// loads the real driver and passes the entry and the bootstrap through, and
// puts a wrapper in every slot the driver writes into the host's records, so
// that each call is recorded with the host memory it reads and its answer.
// The environment it reads and its lifecycle are shim_start.cpp's.
//
// Calls always reach the driver: a trace that cannot be recorded is said
// once on stderr and the host goes on untraced.
#include <array>
#include <cstring>
#include <utility>

#include "format.h"
#include "shim.h"

#if defined(_WIN32)
#define RAMP8_TRACE_EXPORT
#else
#define RAMP8_TRACE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAMP8_TRACE_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context);

ShimState gShim;

namespace {

const void** SlotField(int slot) {
  return reinterpret_cast<const void**>(reinterpret_cast<uint8_t*>(&gShim.context->device) + kSlots[slot].offset);
}

uint32_t Traced(int slot, uint32_t* args, const void* routine, const uint32_t* forward, int forwardCount);
uint32_t Dispatch(int slot, uint32_t* args);

// One wrapper per slot, of the slot's argument count (callee-cleans must pop
// exactly what the caller pushed), passing the call to kDispatch.
template <std::size_t>
using Word32 = uint32_t;
template <int S, uint32_t (*kDispatch)(int, uint32_t*), typename Arguments>
struct Wrapper;
template <int S, uint32_t (*kDispatch)(int, uint32_t*), std::size_t... kI>
struct Wrapper<S, kDispatch, std::index_sequence<kI...>> {
  static uint32_t SLOT Call(Word32<kI>... a) {
    uint32_t args[] = {a..., 0};
    return kDispatch(S, args);
  }
};

template <uint32_t (*kDispatch)(int, uint32_t*), int... S>
std::array<const void*, kIdCount> MakeWrappers(std::integer_sequence<int, S...>) {
  return {reinterpret_cast<const void*>(&Wrapper<S, kDispatch, std::make_index_sequence<ArgCountOf(S)>>::Call)...};
}
const std::array<const void*, kIdCount> kWrappers = MakeWrappers<Dispatch>(std::make_integer_sequence<int, kIdCount>{});

template <int K>
int SLOT BootstrapWrapper(DeviceRecord* device) {
  uint32_t a[2] = {gShim.bootstrapEntry[K], WordOf(device)};
  return static_cast<int>(Traced(kIdBootstrap, a, reinterpret_cast<const void*>(gShim.bootstraps[K]), a + 1, 1));
}
constexpr BootstrapRoutine kBootstrapWrappers[kMaxBootstraps] = {BootstrapWrapper<0>, BootstrapWrapper<1>,
                                                                 BootstrapWrapper<2>, BootstrapWrapper<3>};

// The wrappers of a host's own routine in a callback slot: other addresses
// than the driver routine's wrapper, so that the host putting back what it
// read before (the driver's routine, wrapped) is seen as a change.
__attribute__((noinline)) uint32_t DispatchHostRoutine(int slot, uint32_t* args) { return Dispatch(slot, args); }
const std::array<const void*, kIdCount> kHostWrappers =
    MakeWrappers<DispatchHostRoutine>(std::make_integer_sequence<int, kIdCount>{});

// --- the slot table ---------------------------------------------------------

// Calls change(slot, field, value) for each slot of the record that holds
// another value than when we last looked; then the record is as seen.
template <typename Change>
void EachChangedSlot(Change change) {
  ShimState& s = gShim;
  if (!s.context || std::memcmp(&s.context->device, &s.seen, sizeof s.seen) == 0) return;
  for (int slot = 2; slot < kIdCount; ++slot) {
    const void** field = SlotField(slot);
    if (*field != s.left[slot]) change(slot, field, *field);
  }
  s.seen = s.context->device;
}

void EmitHostSlot(int slot, bool installed) {
  Recorder& r = gShim.recorder;
  if (!r.on) return;
  r.events.U8(kEventHostSlot);
  r.events.Var(static_cast<uint32_t>(kSlots[slot].offset));
  r.events.U8(installed);
}

// Before a call: what the host wrote into the record since our last look. A
// routine of the host's in a callback slot is wrapped so that the driver's
// calls of it are recorded with their answers.
void TakeHostSlotWrites() {
  ShimState& s = gShim;
  EachChangedSlot([&](int slot, const void** field, const void* value) {
    s.left[slot] = value;
    if (value == kWrappers[slot]) {
      // The host put back what it once read: the driver's routine, wrapped.
      if (s.hostRoutine[slot]) {
        s.target[slot] = s.driverRoutine[slot];
        EmitHostSlot(slot, false);
      }
      s.hostRoutine[slot] = false;
      return;
    }
    if (!s.hostRoutine[slot]) s.driverRoutine[slot] = s.target[slot];
    s.target[slot] = value;
    s.hostRoutine[slot] = value != nullptr;
    if (!IsCallbackId(slot) || !value) return;
    *field = kHostWrappers[slot];
    s.left[slot] = *field;
    EmitHostSlot(slot, true);
  });
}

// After a call: the routines the driver wrote get their wrappers.
void WrapDriverSlots() {
  ShimState& s = gShim;
  EachChangedSlot([&](int slot, const void** field, const void* value) {
    s.target[slot] = value;
    s.hostRoutine[slot] = false;
    *field = value ? kWrappers[slot] : nullptr;
    s.left[slot] = *field;
  });
}

// A new context: its record starts as the host left it.
void AdoptContext(HostContext* context) {
  ShimState& s = gShim;
  if (s.context == context) return;
  s.context = context;
  s.recorder.walk.context = context;
  for (int slot = 2; slot < kIdCount; ++slot) {
    s.left[slot] = s.target[slot] = *SlotField(slot);
    s.hostRoutine[slot] = false;
  }
  s.seen = context->device;
}

// --- recording a call -------------------------------------------------------

void EmitCall(int slot, const uint32_t* args) {
  Recorder& r = gShim.recorder;
  r.events.U8(kEventCall);
  r.events.U8(static_cast<uint8_t>(slot));
  for (int i = 0; i < kSlots[slot].argCount; ++i) {
    if (kSlots[slot].args[i] == ArgKind::kPointer)
      EmitPointerValue(&r, args[i]);
    else
      r.events.Signed(static_cast<int32_t>(args[i]));
  }
}

void EmitResult(int slot, const uint32_t* args, uint32_t answer) {
  ShimState& s = gShim;
  Recorder& r = s.recorder;
  r.events.U8(kEventResult);
  r.events.Signed(static_cast<int32_t>(answer));
  if (slot == kIdShowCamera) {
    // The frame: the shown pixels and the palette they are shown with.
    uint8_t palette[1024];
    ReadDriverPalette(s.target[kIdGetPaletteEntries], palette);
    r.events.U32(FrameDigest(reinterpret_cast<const CameraRecord*>(static_cast<uintptr_t>(args[0])),
                             reinterpret_cast<const RectRecord*>(static_cast<uintptr_t>(args[1])), palette));
  } else if (kSlots[slot].digest) {
    Digest d;
    kSlots[slot].digest(d, args, answer);
    r.events.U32(d.Value());
  }
}

void AfterCall(int slot, const uint32_t* args, uint32_t answer, const void* freed) {
  Recorder& r = gShim.recorder;
  EmitResult(slot, args, answer);
  TakeDriverWrites(&r);
  DriverBlock block;
  if (kSlots[slot].made && kSlots[slot].made(args, answer, &block)) {
    const uint32_t value = WordOf(*block.field);
    r.events.U8(kEventDriverBlock);
    EmitAddress(&r, WordOf(block.field));
    EmitPointerValue(&r, value);
    r.events.Var(block.low);
    r.events.Var(block.extent);
    r.driverBlocks[value - block.low] = value - block.low + block.extent;
  }
  if (freed) {
    r.events.U8(kEventFree);
    EmitPointerValue(&r, WordOf(freed));
    for (auto it = r.driverBlocks.begin(); it != r.driverBlocks.end(); ++it) {
      if (WordOf(freed) >= it->first && WordOf(freed) < it->second) {
        r.driverBlocks.erase(it);
        break;
      }
    }
  }
  // A frame or a close ends a chunk, so a host that crashes later leaves a
  // trace up to its last frame.
  if (slot == kIdShowCamera || slot == kIdClose || r.events.bytes.size() > (4u << 20)) RecorderFlush(&r);
}

uint32_t Traced(int slot, uint32_t* args, const void* routine, const uint32_t* forward, int forwardCount) {
  ShimState& s = gShim;
  // Drawing calls neither write slots nor call the record back: the record
  // is looked at around the others (nearly every call draws).
  const bool drawing = kSlots[slot].Has(SlotFeature::kPerFrame);
  if (!drawing) TakeHostSlotWrites();
  ++s.depth;
  Recorder& r = s.recorder;
  const bool on = r.on;
  const void* freed = nullptr;
  if (on) {
    CaptureCall(&r, slot, args);
    freed = kSlots[slot].freed ? kSlots[slot].freed(args) : nullptr;
    EmitCall(slot, args);
  }
  const uint32_t answer = CallSlot(routine, forwardCount, forward);
  if (on && r.on) AfterCall(slot, args, answer, freed);
  if (!drawing) WrapDriverSlots();
  --s.depth;
  return answer;
}

// The driver calling a routine of the record back (refreshBackground does):
// passed on, and recorded only when the routine is the host's.
uint32_t CallBack(int slot, uint32_t* args) {
  ShimState& s = gShim;
  const uint32_t answer = CallSlot(s.target[slot], kSlots[slot].argCount, args);
  Recorder& r = s.recorder;
  if (!s.hostRoutine[slot] || !r.on) return answer;
  r.events.U8(kEventNested);
  r.events.U8(static_cast<uint8_t>(slot));
  for (int i = 0; i < kSlots[slot].argCount; ++i) r.events.Signed(static_cast<int32_t>(args[i]));
  r.events.Signed(static_cast<int32_t>(answer));
  if (slot == kIdUnpackColour) {
    r.events.Var(sizeof(RgbRecord));
    r.events.Raw(reinterpret_cast<const void*>(static_cast<uintptr_t>(args[1])), sizeof(RgbRecord));
  } else {
    r.events.Var(0);
  }
  return answer;
}

uint32_t Dispatch(int slot, uint32_t* args) {
  ShimState& s = gShim;
  if (s.depth > 0) return CallBack(slot, args);
  // The host calling its own routine: nothing of the driver's to record.
  if (s.hostRoutine[slot]) return CallSlot(s.target[slot], kSlots[slot].argCount, args);
  return Traced(slot, args, s.target[slot], args, kSlots[slot].argCount);
}

}  // namespace

extern "C" RAMP8_TRACE_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context) {
  ShimState& s = gShim;
  if (!LoadRealDriver()) return nullptr;
  StartRecording();
  TakeHostSlotWrites();
  AdoptContext(context);
  Recorder& r = s.recorder;
  const bool on = r.on;
  uint32_t args[3] = {WordOf(name), WordOf(list), WordOf(context)};
  ++s.depth;
  if (on) {
    CaptureCall(&r, kIdEntry, args);
    r.events.U8(kEventCall);
    r.events.U8(kIdEntry);
    const size_t length = name ? strnlen(name, 255) : 0;
    r.events.U8(name != nullptr);
    r.events.Var(static_cast<uint32_t>(length));
    r.events.Raw(name ? name : "", length);
    EmitPointerValue(&r, args[1]);
    EmitPointerValue(&r, args[2]);
  }
  BootstrapRoutine real = s.entry(name, list, context);
  int k = 0;
  while (k < kMaxBootstraps && s.bootstraps[k] && s.bootstraps[k] != real) ++k;
  if (real && k < kMaxBootstraps) {
    s.bootstraps[k] = real;
    s.bootstrapEntry[k] = s.entryCalls;
  }
  if (on && r.on) AfterCall(kIdEntry, args, WordOf(reinterpret_cast<const void*>(real)), nullptr);
  ++s.entryCalls;
  WrapDriverSlots();
  --s.depth;
  if (!real) return nullptr;
  return k < kMaxBootstraps ? kBootstrapWrappers[k] : real;
}
