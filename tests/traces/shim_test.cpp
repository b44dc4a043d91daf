// The shim around the recording: a host that crashes keeps its trace, a
// setting the shim does not know is refused, a replay through the shim in
// the driver's place records nothing, and a driver that does not load is
// said with the system's reason.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/draw.h"
#include "host/library.h"
#include "host/polygon.h"
#include "host/window.h"
#include "replay.h"
#include "trace_fixture.h"

namespace {


// The host's own crash handler, which the shim's passes the crash on to.
constexpr int kCrashExit = 99;
#if defined(_WIN32)
LONG WINAPI HostCrashHandler(EXCEPTION_POINTERS*) { ExitProcess(kCrashExit); }
void CatchHostCrashes() { SetUnhandledExceptionFilter(HostCrashHandler); }
#else
void HostCrashHandler(int) { _exit(kCrashExit); }
// The checked build aborts where the plain one faults.
void CatchHostCrashes() {
  signal(SIGSEGV, HostCrashHandler);
  signal(SIGABRT, HostCrashHandler);
}
#endif

// Its first frame begun, the host draws a textured triangle straight
// through the slot with a texture that has no texels, and dies in the driver
// before showing anything.
void CrashingHost(const std::string& trace) {
  CatchHostCrashes();
  SetEnvironment("RAMP8_TRACE_FILE", trace.c_str());
  LoadedDriver shim;
  if (!LoadDriver(ShimLibrary().c_str(), &shim)) std::exit(3);
  static HostSession session;
  static HostCamera camera;
  if (!OpenWithCamera(shim, &session, &camera, 64, 48)) std::exit(4);
  FrameBegin(&camera);
  static TextureRecord texture{};  // no texels
  static MaterialRecord material{};
  material.texture = &texture;
  static VertexRecord corners[3]{};
  const int xy[3][2] = {{4, 4}, {4, 40}, {60, 20}};
  for (int i = 0; i < 3; ++i) {
    corners[i].screenX = xy[i][0] << 16;
    corners[i].screenY = xy[i][1] << 16;
    corners[i].screenZ = 1 << 24;
    corners[i].u = 64 * i << 8;
    corners[i].v = 32 * i << 8;
  }
  VertexRecord* const list[3] = {&corners[0], &corners[1], &corners[2]};
  static PolygonStorage storage;
  SlotOf(&session, SlotSet::B, kSlotTextured)(BuildPolygon(&storage, &material, 0, list, 3), 0);
  std::exit(0);
}

// The trace holds every call up to the one the host died in, and the replay
// names it; the host's own crash handler still has the crash.
TEST(Shim, AHostThatCrashesKeepsItsTraceUpToTheCrash) {
  const std::string trace = ScratchFile("crash.r8t");
  std::remove(trace.c_str());
  EXPECT_EXIT(CrashingHost(trace), ::testing::ExitedWithCode(kCrashExit), "");
  const ReplayReport report = ReplayThroughOurDriver(trace);
  EXPECT_FALSE(report.complete);
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_GE(report.calls, 7);  // entry, bootstrap, open, the camera, the frame's begin and clears
  EXPECT_TRUE(Says(report, "cut short in call " + std::to_string(report.calls) + " (frame 0) setB.textured("))
      << report.lines.back();
}

// A value the shim does not know records nothing and says what it takes;
// the host works on. An empty one is the default.
TEST(Shim, SettingsItDoesNotKnowAreRefused) {
  struct Case {
    const char* variable;
    const char* value;
    const char* said;  // NULL: records
  } const cases[] = {
      {"RAMP8_TRACE_CHECK", "bogus", "RAMP8_TRACE_CHECK=bogus: allowed: frame (the default) or call; not recording"},
      {"RAMP8_TRACE_CHECK", "", nullptr},
      {"RAMP8_TRACE", "0", "RAMP8_TRACE=0: allowed: on (the default) or off; not recording"},
      {"RAMP8_TRACE", "on", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.variable << "=" << c.value);
    const std::string trace = ScratchFile("refused.r8t");
    std::remove(trace.c_str());
    SetEnvironment(c.variable, c.value);
    std::vector<std::vector<uint8_t>> frames;
    ::testing::internal::CaptureStderr();
    const bool loaded = RecordThroughShim(trace, [&](LoadedDriver d) { SmallSession(d, 1, &frames); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    SetEnvironment(c.variable, "");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(std::filesystem::exists(trace), c.said == nullptr);
    if (c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
  }
}

// The renamed shim in the driver's place, as a host would have it: a replay
// through it goes to the driver behind it and records nothing, not even to
// the default file in the working folder.
TEST(Shim, AReplayThroughTheShimRecordsNothing) {
  const std::string shim = ShimInDriversPlace("shim-in-place");
  ASSERT_FALSE(shim.empty());
  const std::string trace = ScratchFile("for-the-shim.r8t");
  ASSERT_TRUE(RecordThroughShim(trace, [](LoadedDriver d) { SmallSession(d, 2, nullptr); }));
  SetEnvironment("RAMP8_TRACE_FILE", "");
  const char* defaultTrace = "ramp8_tests_traces.r8t";  // the program's name, in the working folder
  std::error_code error;
  std::filesystem::remove(defaultTrace, error);
  SetEnvironment("RAMP8_TRACE", "on");
  ReplayOptions options;
  options.trace = trace;
  options.driver = std::filesystem::absolute(shim).string();
  const ReplayReport report = Replay(options);
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.frames, 2);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_FALSE(std::filesystem::exists(defaultTrace));
  EXPECT_STREQ(std::getenv("RAMP8_TRACE"), "on");  // as it was before the replay
  SetEnvironment("RAMP8_TRACE", "");
}

// The system loader's reason goes with the shim's message.
TEST(Shim, ADriverThatDoesNotLoadIsSaidWithTheReason) {
  const std::string missing = ScratchFile("no-such-driver") + "/" + kDriverLibrary;
  SetEnvironment("RAMP8_TRACE_DRIVER", missing.c_str());
  LoadedDriver shim;
  ASSERT_TRUE(LoadDriver(ShimLibrary().c_str(), &shim));
  HostContext context{};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shim.entry("MSWindows", nullptr, &context), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  UnloadDriver(&shim);
  SetEnvironment("RAMP8_TRACE_DRIVER", "");
  const std::string ours = "ramp8_trace: cannot load the driver " + missing + ": ";
  ASSERT_NE(said.find(ours), std::string::npos) << said;
  const std::string reason = said.substr(said.find(ours) + ours.size());
  const size_t hint = reason.find(" (set RAMP8_TRACE_DRIVER");
  ASSERT_NE(hint, std::string::npos) << said;
  EXPECT_GT(hint, 0u) << said;  // words of the system's between
#if !defined(_WIN32)
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << said;
#endif
}

}  // namespace
