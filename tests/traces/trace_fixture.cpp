/*
 * Finds the libraries built beside the test program, hands out scratch paths, and drives a host
 * session through the tracing shim or replays its trace. RecordThroughShim passes the trace path
 * through the environment, loads the shim, runs the caller's function and unloads, so the trace is
 * ready to replay only once it returns. SmallSession is such a function's body: it draws a fixed
 * scene and can keep the shown frames for comparison. One Scratch object per process holds the
 * name prefix and the paths to remove at exit.
 */
#include "trace_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "host/draw.h"
#include "host/library.h"
#include "host/window.h"
#include "replay.h"

namespace {

// Swaps the file name at the end of the driver's path for name, cutting after the last slash of
// either kind: "build/a.so" gives "build/" plus name. A path without a slash gives name alone.
std::string BesideProgram(const char* name) {
  const std::string driver = DriverPathBesideProgram();
  const size_t cut = driver.find_last_of("/\\");
  return cut == std::string::npos ? name : driver.substr(0, cut + 1) + name;
}

unsigned ProcessId() {
#if defined(_WIN32)
  return static_cast<unsigned>(GetCurrentProcessId());
#else
  return static_cast<unsigned>(getpid());
#endif
}

// Scratch names carry the process's id, so that ctest can run this
// program's tests side by side; a death test's child inherits its parent's
// names through the environment and leaves their removal to the parent.
struct Scratch {
  std::string prefix;
  unsigned owner = 0;
  std::vector<std::string> paths;
};

// The first call settles who owns the files. Without the variable, process 4321 becomes owner with
// prefix "trace-test-4321-" and publishes it for its children; a process that finds the variable
// keeps owner 0, which matches no test process's id.
Scratch& TheScratch() {
  static Scratch& scratch = *[] {
    Scratch* made = new Scratch;  // never destroyed: removal runs at exit
    if (const char* inherited = std::getenv("RAMP8_TEST_SCRATCH")) {
      made->prefix = inherited;
    } else {
      made->owner = ProcessId();
      made->prefix = "trace-test-" + std::to_string(made->owner) + "-";
      SetEnvironment("RAMP8_TEST_SCRATCH", made->prefix.c_str());
    }
    return made;
  }();
  return scratch;
}

void RemoveScratch() {
  const Scratch& scratch = TheScratch();
  // A forked child carries a copy of this object and of the exit handler, so the id is compared
  // again here; otherwise the child would delete files its parent still uses.
  if (scratch.owner != ProcessId()) return;
  std::error_code ignored;
  for (const std::string& path : scratch.paths) std::filesystem::remove_all(path, ignored);
}

}  // namespace

std::string ShimLibrary() { return BesideProgram(kTraceLibrary); }
std::string PlantedLibrary() { return BesideProgram(kPlantedLibrary); }
#if defined(_WIN32)
// An empty value removes the variable here, whereas setenv below stores an empty string.
void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }
#else
void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }
#endif

std::string ShimInDriversPlace(const std::string& name) {
  const std::string folder = ScratchFile(name);
  std::error_code error;
  // The folder is emptied first because copy_file without options refuses to overwrite. Each later
  // step runs only while error is clear.
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  const std::string shim = folder + "/" + kDriverLibrary;
  if (!error) std::filesystem::copy_file(ShimLibrary(), shim, error);
  if (!error) std::filesystem::copy_file(DriverPathBesideProgram(), folder + "/" + kRenamedDriverLibrary, error);
  return error ? std::string() : shim;
}

bool Says(const ReplayReport& report, const std::string& text) {
  for (const std::string& line : report.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string SourceFile(const char* relative) { return std::string(RAMP8_SOURCE_DIR) + "/" + relative; }
// Beside the test program, wherever it is run from.
std::string ScratchFile(const std::string& name) {
  Scratch& scratch = TheScratch();
  const std::string path = BesideProgram((scratch.prefix + name).c_str());
  // A path is listed once, before its file exists; the first one registers the single exit handler
  // that covers them all.
  if (scratch.owner == ProcessId() && std::find(scratch.paths.begin(), scratch.paths.end(), path) == scratch.paths.end()) {
    if (scratch.paths.empty()) std::atexit(RemoveScratch);
    scratch.paths.push_back(path);
  }
  return path;
}

// A file that cannot be opened and an empty file both give an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // bytes may fail only when flushed there.
  return std::fclose(f) == 0 && written;
}

ReplayReport ReplayThroughOurDriver(const std::string& trace) {
  ReplayOptions options;
  options.trace = trace;
  options.driver = DriverPathBesideProgram();
  return Replay(options);
}

bool RecordThroughShim(const std::string& path, const std::function<void(LoadedDriver)>& host) {
  SetEnvironment("RAMP8_TRACE_FILE", path.c_str());
  LoadedDriver shim;
  if (!LoadDriver(ShimLibrary().c_str(), &shim)) return false;
  host(shim);
  UnloadDriver(&shim);  // finishes the trace
  // True says that the shim loaded, not that host succeeded or that a trace was written.
  return true;
}

bool OpenWithCamera(LoadedDriver driver, HostSession* session, HostCamera* camera, int width, int height) {
  CameraSettings settings;
  settings.width = width;
  settings.height = height;
  return SessionBootstrap(session, driver, "MSWindows") && SessionOpen(session, OpenSettings{}) &&
         CameraCreate(session, camera, settings);
}

void SmallSession(LoadedDriver driver, int frameCount, std::vector<std::vector<uint8_t>>* frames) {
  // Static, so a later call reuses the same two objects.
  static HostSession session;
  static HostCamera camera;
  if (!OpenWithCamera(driver, &session, &camera, 96, 64)) return;
  const CameraSettings& settings = camera.settings;
  CameraSetBackground(&camera, {20, 30, 70});
  HostMaterial crate, ground, stars, ring;
  MaterialSettings m;
  m.style = kStyleLit | kStylePerspective;
  MaterialInit(&session, &crate, m);
  MaterialSetTexture(&session, &crate, ImageCrate(64, {176, 124, 70}, {110, 72, 38}));
  MaterialInit(&session, &ground, {kSlotFillSmooth, 0, 255, {90, 150, 70}, 7});
  MaterialInit(&session, &stars, {kSlotDots, 0, 255, {255, 250, 235}, 7});
  MaterialInit(&session, &ring, {kSlotPolyline, 0, 255, {255, 230, 60}, 7});
  const Mesh cube = MeshCube(2, false, 2);
  const Mesh floor = MeshQuad(12, 12, 1, 3);
  const Lighting light = LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f);
  const Vec3 dots[] = {{-3, 2, -2}, {0, 3, -3}, {2.5f, 2.5f, -1}, {3, 1, -4}};
  const Vec3 loop[] = {{-2, 0.2f, 2}, {2, 0.2f, 2}, {2, 0.2f, -2}, {-2, 0.2f, -2}};
  HostWindow window;
  if (!WindowCreate(&window, settings.width, settings.height)) return;
  for (int frame = 0; frame < frameCount; ++frame) {
    // Motion depends on the frame number alone, not on a clock, so a recording and a direct run
    // submit the same scene: at frame 3 the eye is at x = 1.5 and the cube is turned by 0.9
    // radians.
    CameraLookAt(&camera, {0.5f * static_cast<float>(frame), 3, 7}, {0, 0, 0}, {0, 1, 0});
    FrameBegin(&camera);
    DrawMesh(&camera, floor, AffineRotateX(-1.5707963f), &ground, light, SlotSet::B);
    DrawMesh(&camera, cube, AffineRotateY(0.3f * static_cast<float>(frame)), &crate, light, SlotSet::B);
    DrawDots(&camera, dots, 4, AffineIdentity(), &stars, ShadeFixed(30), SlotSet::A);
    DrawPolyline(&camera, loop, 4, true, AffineIdentity(), &ring, ShadeFixed(20), SlotSet::A);
    FrameShow(&camera, WindowDC(&window));
    if (frames) {
      // Frames are appended after what the vector already holds, and read back from the window
      // once shown.
      frames->emplace_back();
      WindowReadRgb(&window, &frames->back());
    }
  }
  WindowDestroy(&window);
  CameraDestroy(&camera);
  SessionClose(&session);
}
