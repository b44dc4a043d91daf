// The tracing shim: a library that exports _zpdevdebug as the driver does,
// loads the real driver and passes the entry and the bootstrap through, and
// puts a wrapper in every slot the driver writes into the host's records, so
// that each call is recorded with the host memory it reads and its answer.
//
//   RAMP8_TRACE_FILE    the trace to write; default: the program's name with
//                       .r8t, in the working folder
//   RAMP8_TRACE_DRIVER  the real driver; default: libramp8.so / ramp8.dll
//                       beside this library, or libramp8_real.so /
//                       ramp8_real.dll when this library carries that name
//   RAMP8_TRACE_CHECK   frame (default): textures and images are checked for
//                       changes once per frame; call: at every use; any
//                       other value is refused and nothing is recorded
//   RAMP8_TRACE         on (default) or off: nothing is recorded (the
//                       replay sets it, so that replaying through the shim
//                       in the driver's place leaves no trace); any other
//                       value is refused and nothing is recorded
//
// Calls always reach the driver: a trace that cannot be recorded is said
// once on stderr and the host goes on untraced.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "format.h"
#include "library_path.h"
#include "recorder.h"
#include "slots.h"

#if defined(_WIN32)
#include <windows.h>
#define RAMP8_TRACE_EXPORT
#else
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#define RAMP8_TRACE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAMP8_TRACE_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context);

namespace {

typedef BootstrapRoutine(ENTRY* DriverEntry)(const char* name, char* list, HostContext* context);

constexpr int kMaxBootstraps = 4;

struct ShimState {
  void* module = nullptr;
  DriverEntry entry = nullptr;
  bool loadTried = false;
  BootstrapRoutine bootstraps[kMaxBootstraps] = {};
  uint32_t bootstrapEntry[kMaxBootstraps] = {};  // the entry call that last handed each out
  uint32_t entryCalls = 0;
  HostContext* context = nullptr;
  // Per slot of the context's device record: what its wrapper calls, what
  // the record held when we last looked, and whether the host put its own
  // routine there (the driver's stays in driverRoutine).
  const void* target[kSlotCount] = {};
  const void* left[kSlotCount] = {};
  const void* driverRoutine[kSlotCount] = {};
  bool hostRoutine[kSlotCount] = {};
  DeviceRecord seen{};  // the whole record as we last left it: most calls change nothing in it
  int depth = 0;  // above 0 while a call is in the driver: calls then are the driver's own
  bool started = false;
  bool catchingCrashes = false;
  Recorder recorder;
};

ShimState gShim;

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

const void** SlotField(int slot) {
  return reinterpret_cast<const void**>(reinterpret_cast<uint8_t*>(&gShim.context->device) + kSlots[slot].offset);
}

uint32_t Traced(int slot, uint32_t* args, const void* routine, const uint32_t* forward, int forwardCount);
uint32_t Dispatch(int slot, uint32_t* args);

// One wrapper per slot, of the slot's argument count (callee-cleans must pop
// exactly what the caller pushed).
template <int S, int N>
struct Wrapper;
template <int S>
struct Wrapper<S, 0> {
  static uint32_t SLOT Call() {
    uint32_t a[1] = {0};
    return Dispatch(S, a);
  }
};
template <int S>
struct Wrapper<S, 1> {
  static uint32_t SLOT Call(uint32_t a0) {
    uint32_t a[] = {a0};
    return Dispatch(S, a);
  }
};
template <int S>
struct Wrapper<S, 2> {
  static uint32_t SLOT Call(uint32_t a0, uint32_t a1) {
    uint32_t a[] = {a0, a1};
    return Dispatch(S, a);
  }
};
template <int S>
struct Wrapper<S, 3> {
  static uint32_t SLOT Call(uint32_t a0, uint32_t a1, uint32_t a2) {
    uint32_t a[] = {a0, a1, a2};
    return Dispatch(S, a);
  }
};
template <int S>
struct Wrapper<S, 4> {
  static uint32_t SLOT Call(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    uint32_t a[] = {a0, a1, a2, a3};
    return Dispatch(S, a);
  }
};
template <int S>
struct Wrapper<S, 5> {
  static uint32_t SLOT Call(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    uint32_t a[] = {a0, a1, a2, a3, a4};
    return Dispatch(S, a);
  }
};

template <int... S>
std::array<const void*, kSlotCount> MakeWrappers(std::integer_sequence<int, S...>) {
  return {reinterpret_cast<const void*>(&Wrapper<S, kSlotArgCounts[S]>::Call)...};
}
const std::array<const void*, kSlotCount> kWrappers = MakeWrappers(std::make_integer_sequence<int, kSlotCount>{});

template <int K>
int SLOT BootstrapWrapper(DeviceRecord* device) {
  uint32_t a[2] = {gShim.bootstrapEntry[K], Word(device)};
  return static_cast<int>(Traced(kSlotBootstrap, a, reinterpret_cast<const void*>(gShim.bootstraps[K]), a + 1, 1));
}
constexpr BootstrapRoutine kBootstrapWrappers[kMaxBootstraps] = {BootstrapWrapper<0>, BootstrapWrapper<1>,
                                                                 BootstrapWrapper<2>, BootstrapWrapper<3>};

// The wrappers of a host's own routine in a callback slot: other addresses
// than the driver routine's wrapper, so that the host putting back what it
// read before (the driver's routine, wrapped) is seen as a change.
__attribute__((noinline)) uint32_t DispatchHostRoutine(int slot, uint32_t* args) { return Dispatch(slot, args); }
uint32_t SLOT HostUnpackColour(uint32_t a0, uint32_t a1) {
  uint32_t a[] = {a0, a1};
  return DispatchHostRoutine(kSlotUnpackColour, a);
}
uint32_t SLOT HostNearestColour(uint32_t a0) {
  uint32_t a[] = {a0};
  return DispatchHostRoutine(kSlotNearestColour, a);
}
const void* HostWrapper(int slot) {
  return slot == kSlotUnpackColour ? reinterpret_cast<const void*>(&HostUnpackColour)
                                   : reinterpret_cast<const void*>(&HostNearestColour);
}

bool IsCallback(int slot) { return slot == kSlotUnpackColour || slot == kSlotNearestColour; }

// --- finding and loading the real driver ------------------------------------

std::string ProgramPath() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
#endif
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string DriverPath() {
  if (const char* named = std::getenv("RAMP8_TRACE_DRIVER"); named && *named) return named;
#if defined(_WIN32)
  const char* library = "ramp8.dll";
  const char* renamed = "ramp8_real.dll";
#else
  const char* library = "libramp8.so";
  const char* renamed = "libramp8_real.so";
#endif
  const std::string own = LibraryPathOf(reinterpret_cast<const void*>(&_zpdevdebug));
  const std::string folder = own.substr(0, NameStart(own));
  return folder + (own.substr(NameStart(own)) == library ? renamed : library);
}

// The system loader's own words for its last failure.
std::string LoaderError() {
#if defined(_WIN32)
  char text[512];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                                 text, sizeof text, nullptr);
  std::string said(text, n);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
  return said.empty() ? "error " + std::to_string(GetLastError()) : said;
#else
  const char* said = dlerror();
  return said ? said : "no reason given";
#endif
}

bool LoadRealDriver() {
  ShimState& s = gShim;
  if (s.loadTried) return s.entry != nullptr;
  s.loadTried = true;
  const std::string path = DriverPath();
  std::string why;
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  void* entry = module ? reinterpret_cast<void*>(GetProcAddress(module, "_zpdevdebug")) : nullptr;
#else
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = module ? dlsym(module, "_zpdevdebug") : nullptr;
#endif
  if (!entry) why = LoaderError();
  const bool self = entry == reinterpret_cast<void*>(&_zpdevdebug);
  if (!entry || self) {
    if (self)
      std::fprintf(stderr, "ramp8_trace: %s is this tracing library; set RAMP8_TRACE_DRIVER to the real driver\n",
                   path.c_str());
    else
      std::fprintf(stderr, "ramp8_trace: cannot load the driver %s: %s (set RAMP8_TRACE_DRIVER to the real driver)\n",
                   path.c_str(), why.c_str());
    // Loading ourselves again took a reference the host's unload must not miss.
#if defined(_WIN32)
    if (module) FreeLibrary(module);
#else
    if (module) dlclose(module);
#endif
    return false;
  }
  s.module = module;
  s.entry = reinterpret_cast<DriverEntry>(entry);
  return true;
}

#if !defined(_WIN32)
void FinishOnExitOrUnload();
#endif

// --- a host that crashes ----------------------------------------------------

// A host that dies of a fault (or aborts) keeps its trace up to the call it
// died in, which has no answer: the events since the last frame are written
// first. The fault then goes on to whatever took it before.
#if defined(_WIN32)
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;

LONG WINAPI FlushOnCrash(EXCEPTION_POINTERS* info) {
  if (!gShim.recorder.flushing) RecorderFlush(&gShim.recorder);
  return gPreviousFilter ? gPreviousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void FlushOnCrashes(bool on) {
  if (on) {
    gPreviousFilter = SetUnhandledExceptionFilter(FlushOnCrash);
  } else if (LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(gPreviousFilter);
             current != FlushOnCrash) {
    SetUnhandledExceptionFilter(current);  // the host's own came after ours: it stays
  }
}
#else
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPreviousActions[std::size(kFatalSignals)];

// The earlier handler (or the default) is back when the faulting instruction
// runs again. abort does not come back to a handler that returns (it falls to
// the default), so its signal is raised again for the earlier handler: it
// arrives as this one returns.
void FlushOnCrash(int signal) {
  if (!gShim.recorder.flushing) RecorderFlush(&gShim.recorder);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal) sigaction(signal, &gPreviousActions[i], nullptr);
  if (signal == SIGABRT) raise(SIGABRT);
}

void FlushOnCrashes(bool on) {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction current {};
    sigaction(kFatalSignals[i], nullptr, &current);
    if (on) {
      struct sigaction flush {};
      flush.sa_handler = FlushOnCrash;
      sigemptyset(&flush.sa_mask);
      sigaction(kFatalSignals[i], &flush, &gPreviousActions[i]);
    } else if (current.sa_handler == FlushOnCrash) {
      // Only ours: a handler the host set since stays.
      sigaction(kFatalSignals[i], &gPreviousActions[i], nullptr);
    }
  }
}
#endif

// --- starting ---------------------------------------------------------------

void StartRecording() {
  ShimState& s = gShim;
  if (s.started) return;
  s.started = true;
#if !defined(_WIN32)
  std::atexit(FinishOnExitOrUnload);
#endif
  const char* trace = std::getenv("RAMP8_TRACE");
  if (trace && *trace && std::strcmp(trace, "on") != 0) {
    if (std::strcmp(trace, "off") != 0)
      std::fprintf(stderr, "ramp8_trace: RAMP8_TRACE=%s: allowed: on (the default) or off; not recording\n", trace);
    return;
  }
  const char* check = std::getenv("RAMP8_TRACE_CHECK");
  if (check && *check && std::strcmp(check, "frame") != 0 && std::strcmp(check, "call") != 0) {
    std::fprintf(stderr, "ramp8_trace: RAMP8_TRACE_CHECK=%s: allowed: frame (the default) or call; not recording\n",
                 check);
    return;
  }
  s.recorder.checkEveryUse = check && std::strcmp(check, "call") == 0;
  const std::string program = ProgramPath();
  std::string name = program.substr(NameStart(program));
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  const char* file = std::getenv("RAMP8_TRACE_FILE");
  const std::string path = file && *file ? std::string(file) : (name.empty() ? "ramp8" : name) + ".r8t";
#if defined(_WIN32)
  const char* platform = "win32";
#else
  const char* platform = "linux";
#endif
  if (RecorderStart(&s.recorder, path, std::string("ramp8_trace ") + platform + " " + (name.empty() ? "?" : name))) {
    s.catchingCrashes = true;
    FlushOnCrashes(true);
  }
}

// --- the slot table ---------------------------------------------------------

// Calls change(slot, field, value) for each slot of the record that holds
// another value than when we last looked; then the record is as seen.
template <typename Change>
void EachChangedSlot(Change change) {
  ShimState& s = gShim;
  if (!s.context || std::memcmp(&s.context->device, &s.seen, sizeof s.seen) == 0) return;
  for (int slot = 2; slot < kSlotCount; ++slot) {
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
    if (!IsCallback(slot) || !value) return;
    *field = HostWrapper(slot);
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
  for (int slot = 2; slot < kSlotCount; ++slot) {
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
    if (kSlots[slot].args[i] == Arg::kPointer)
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
  if (slot == kSlotShowCamera) {
    // The frame: the shown pixels and the palette they are shown with.
    uint8_t palette[1024] = {};
    const void* get = s.target[kSlotGetPaletteEntries];
    const uint32_t query[3] = {0, 256, Word(palette)};
    if (get) CallSlot(get, 3, query);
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
  if (DriverBlockMade(slot, args, answer, &block)) {
    const uint32_t value = Word(*block.field);
    r.events.U8(kEventDriverBlock);
    EmitAddress(&r, Word(block.field));
    EmitPointerValue(&r, value);
    r.events.Var(block.low);
    r.events.Var(block.extent);
    r.driverBlocks[value - block.low] = value - block.low + block.extent;
  }
  if (freed) {
    r.events.U8(kEventFree);
    EmitPointerValue(&r, Word(freed));
    for (auto it = r.driverBlocks.begin(); it != r.driverBlocks.end(); ++it) {
      if (Word(freed) >= it->first && Word(freed) < it->second) {
        r.driverBlocks.erase(it);
        break;
      }
    }
  }
  // A frame or a close ends a chunk, so a host that crashes later leaves a
  // trace up to its last frame.
  if (slot == kSlotShowCamera || slot == kSlotClose || r.events.bytes.size() > (4u << 20)) RecorderFlush(&r);
}

uint32_t Traced(int slot, uint32_t* args, const void* routine, const uint32_t* forward, int forwardCount) {
  ShimState& s = gShim;
  // Drawing calls neither write slots nor call the record back: the record
  // is looked at around the others (nearly every call draws).
  const bool drawing = kSlots[slot].drawing;
  if (!drawing) TakeHostSlotWrites();
  ++s.depth;
  Recorder& r = s.recorder;
  const bool on = r.on;
  const void* freed = nullptr;
  if (on) {
    CaptureCall(&r, slot, args);
    freed = DriverBlockFreed(slot, args);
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
  if (slot == kSlotUnpackColour) {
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

// The trace ends when the host unloads the shim or the process exits. A
// host that unloads the shim unloads the driver with it, so that loading
// either again starts afresh.
void FinishTrace(bool unloading) {
  // Not once the shim may be gone from the process.
  if (gShim.catchingCrashes) FlushOnCrashes(false);
  gShim.catchingCrashes = false;
  RecorderFinish(&gShim.recorder, gShim.depth > 0);
  if (!unloading || !gShim.module) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(gShim.module));
#else
  dlclose(gShim.module);
#endif
  gShim.module = nullptr;
}

#if !defined(_WIN32)
// Registered once recording starts, so it runs before the shim's state is
// destroyed, at exit as when the host unloads the shim, and while the driver
// is still loaded in both.
void FinishOnExitOrUnload() { FinishTrace(true); }
#endif

}  // namespace

#if defined(_WIN32)
// At process exit (reserved set) other libraries may be gone already: only
// the trace is finished then.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) FinishTrace(reserved == nullptr);
  return TRUE;
}
#endif

extern "C" RAMP8_TRACE_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context) {
  ShimState& s = gShim;
  if (!LoadRealDriver()) return nullptr;
  StartRecording();
  TakeHostSlotWrites();
  AdoptContext(context);
  Recorder& r = s.recorder;
  const bool on = r.on;
  uint32_t args[3] = {Word(name), Word(list), Word(context)};
  ++s.depth;
  if (on) {
    CaptureCall(&r, kSlotEntry, args);
    r.events.U8(kEventCall);
    r.events.U8(kSlotEntry);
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
  if (on && r.on) AfterCall(kSlotEntry, args, Word(reinterpret_cast<const void*>(real)), nullptr);
  ++s.entryCalls;
  WrapDriverSlots();
  --s.depth;
  if (!real) return nullptr;
  return k < kMaxBootstraps ? kBootstrapWrappers[k] : real;
}
