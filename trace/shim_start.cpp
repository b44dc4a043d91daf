// Finding and loading the real driver, starting the recording from the
// environment, flushing it when the host crashes and finishing it when the
// shim goes.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "host/library.h"
#include "shim.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

extern "C" ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context);

namespace {

std::string RealDriverPath() {
  if (const char* named = std::getenv("RAMP8_TRACE_DRIVER"); named && *named) return named;
  const std::string own = LibraryPathOf(reinterpret_cast<const void*>(&_zpdevdebug));
  return FolderOf(own) + (own.substr(NameStart(own)) == kDriverLibrary ? kRenamedDriverLibrary : kDriverLibrary);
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

// The trace ends when the host unloads the shim or the process exits. A
// host that unloads the shim unloads the driver with it, so that loading
// either again starts afresh.
void FinishTrace(bool unloading) {
  // Not once the shim may be gone from the process.
  if (gShim.catchingCrashes) FlushOnCrashes(false);
  gShim.catchingCrashes = false;
  RecorderFinish(&gShim.recorder, gShim.depth > 0);
  if (!unloading || !gShim.module) return;
  LibraryClose(gShim.module);
  gShim.module = nullptr;
}

#if !defined(_WIN32)
// Registered once recording starts, so it runs before the shim's state is
// destroyed, at exit as when the host unloads the shim, and while the driver
// is still loaded in both.
void FinishOnExitOrUnload() { FinishTrace(true); }
#endif

}  // namespace

bool LoadRealDriver() {
  ShimState& s = gShim;
  if (s.loadTried) return s.entry != nullptr;
  s.loadTried = true;
  const std::string path = RealDriverPath();
  void* module = LibraryOpen(path.c_str());
  void* entry = module ? LibrarySymbol(module, "_zpdevdebug") : nullptr;
  const std::string why = entry ? std::string() : LibraryError();
  const bool self = entry == reinterpret_cast<void*>(&_zpdevdebug);
  if (!entry || self) {
    if (self)
      std::fprintf(stderr, "ramp8_trace: %s is this tracing library; set RAMP8_TRACE_DRIVER to the real driver\n",
                   path.c_str());
    else
      std::fprintf(stderr, "ramp8_trace: cannot load the driver %s: %s (set RAMP8_TRACE_DRIVER to the real driver)\n",
                   path.c_str(), why.c_str());
    // Loading ourselves again took a reference the host's unload must not miss.
    if (module) LibraryClose(module);
    return false;
  }
  s.module = module;
  s.entry = reinterpret_cast<DriverEntry>(entry);
  return true;
}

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

#if defined(_WIN32)
// At process exit (reserved set) other libraries may be gone already: only
// the trace is finished then.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) FinishTrace(reserved == nullptr);
  return TRUE;
}
#endif
