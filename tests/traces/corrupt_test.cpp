// Damaged and hostile traces: a trace cut at any length, bytes changed in the
// file, and events garbled inside chunks that are themselves intact. The
// replay reports what it found and stops; it never reads or writes outside
// what it holds (the sanitized build runs these too).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "format.h"
#include "hash.h"
#include "host/camera.h"
#include "host/draw.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/session.h"
#include "host/window.h"
#include "lz.h"
#include "reader.h"
#include "seeded.h"
#include "replay.h"
#include "slots.h"
#include "trace_fixture.h"

namespace {

const std::vector<uint8_t>& SmallTrace() {
  static std::vector<uint8_t> bytes;
  if (bytes.empty()) {
    const std::string path = ScratchFile("corrupt-source.r8t");
    if (RecordThroughShim(path, [](LoadedDriver d) { SmallSession(d, 2, nullptr); })) bytes = ReadBytes(path);
  }
  return bytes;
}

ReplayReport ReplayBytes(const std::vector<uint8_t>& file, const char* name) {
  const std::string path = ScratchFile(name);
  EXPECT_TRUE(WriteBytes(path, file));
  ReplayOptions options;
  options.trace = path;
  options.driver = DriverPathBesideProgram();
  return Replay(options);
}

// A file of one chunk holding these events, whole and well-formed as a file.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& events) {
  ByteWriter file;
  file.Raw(kTraceMagic, sizeof kTraceMagic);
  file.U32(kTraceVersion);
  Digest digest;
  digest.Add(events.data(), events.size());
  ByteWriter packed;
  LzPacker packer;
  packer.Pack(events.data(), events.size(), &packed);
  file.U32(static_cast<uint32_t>(events.size()));
  file.U32(static_cast<uint32_t>(packed.bytes.size()));
  file.U32(digest.Value());
  file.Raw(packed.bytes.data(), packed.bytes.size());
  return file.bytes;
}

std::vector<uint8_t> Events(const std::vector<uint8_t>& file) {
  TraceStream stream;
  std::string error;
  EXPECT_TRUE(UnpackTrace(file.data(), file.size(), &stream, &error)) << error;
  return stream.events;
}

TEST(CorruptTrace, TheWholeTraceReplays) {
  const std::vector<uint8_t>& trace = SmallTrace();
  ASSERT_FALSE(trace.empty());
  const ReplayReport report = ReplayBytes(trace, "whole.r8t");
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_EQ(report.frames, 2);
  // The same events repacked in one chunk replay the same.
  const ReplayReport repacked = ReplayBytes(Pack(Events(trace)), "repacked.r8t");
  EXPECT_TRUE(repacked.complete);
  EXPECT_EQ(repacked.mismatches, 0);
  EXPECT_EQ(repacked.calls, report.calls);
}

// Cut anywhere: what is whole replays as recorded, and the cut is reported.
TEST(CorruptTrace, ACutTraceReplaysItsWholeChunks) {
  const std::vector<uint8_t>& trace = SmallTrace();
  ASSERT_FALSE(trace.empty());
  const long full = ReplayBytes(trace, "whole.r8t").calls;
  // Every chunk boundary, and lengths in between.
  std::vector<size_t> cuts = {0, 4, 8, 11, 12};
  for (size_t at = kTraceHeaderBytes; at + kChunkHeaderBytes <= trace.size();) {
    uint32_t packed;
    std::memcpy(&packed, &trace[at + 4], 4);
    at += kChunkHeaderBytes + packed;
    cuts.push_back(at);
  }
  for (size_t at = 13; at < trace.size(); at += trace.size() / 23) cuts.push_back(at);
  for (size_t cut : cuts) {
    if (cut > trace.size()) continue;
    const std::vector<uint8_t> part(trace.begin(), trace.begin() + static_cast<ptrdiff_t>(cut));
    const ReplayReport report = ReplayBytes(part, "cut.r8t");
    if (cut < kTraceHeaderBytes) {
      EXPECT_FALSE(report.loaded) << cut;
      continue;
    }
    EXPECT_TRUE(report.loaded) << cut;
    EXPECT_EQ(report.mismatches, 0) << cut;
    EXPECT_LE(report.calls, full) << cut;
    if (cut == trace.size()) continue;
    EXPECT_FALSE(report.complete) << cut;
    EXPECT_TRUE(Says(report, "no end event") || Says(report, "stops early")) << cut;
  }
}

// The seeded loops below (FuzzRun): case i draws from a generator of its
// own; RAMP8_FUZZ_TRACE=<file> damages that trace instead of the small
// session's (tests/traces/demo.r8t, say).
const std::vector<uint8_t>& FuzzedTrace() {
  static std::vector<uint8_t> named;
  const char* path = std::getenv("RAMP8_FUZZ_TRACE");
  if (!path) return SmallTrace();
  if (named.empty()) named = ReadBytes(path);
  return named;
}

// A changed byte anywhere in the file is found, unless it changes nothing
// of the events (a copy from an earlier place that holds the same bytes):
// nothing else is replayed as if it were whole.
TEST(CorruptTrace, AChangedByteIsFound) {
  const std::vector<uint8_t>& trace = FuzzedTrace();
  ASSERT_FALSE(trace.empty());
  const std::vector<uint8_t> events = Events(trace);
  const long full = ReplayBytes(trace, "whole.r8t").calls;
  const FuzzRun cases(48);
  uint32_t found = 0;
  for (uint32_t i = cases.first; i < cases.first + cases.count; ++i) {
    Random random(16 + i);
    std::vector<uint8_t> damaged = trace;
    const size_t at = random.Word() % damaged.size();
    damaged[at] ^= static_cast<uint8_t>(1 + random.Word() % 255);
    const ReplayReport report = ReplayBytes(damaged, "changed.r8t");
    const bool passedForWhole = report.loaded && report.complete && !report.stopped && report.calls == full;
    if (!passedForWhole) {
      ++found;
      continue;
    }
    TraceStream stream;
    std::string error;
    ASSERT_TRUE(UnpackTrace(damaged.data(), damaged.size(), &stream, &error));
    EXPECT_EQ(stream.events, events) << "case " << i << ": byte " << at << " changed the events unnoticed";
  }
  if (cases.count >= 10) {  // enough for the share to mean something
    EXPECT_GT(found * 6, cases.count * 5);
  }
}

// Garbled events in intact chunks: the reader, the plan and the replay's
// checks of every call stand between them and the driver.
TEST(CorruptTrace, GarbledEventsAreStoppedBeforeTheDriver) {
  const std::vector<uint8_t>& trace = FuzzedTrace();
  ASSERT_FALSE(trace.empty());
  const std::vector<uint8_t> events = Events(trace);
  const FuzzRun cases(120);
  uint32_t stopped = 0;
  for (uint32_t i = cases.first; i < cases.first + cases.count; ++i) {
    Random random(1993 + i);
    std::vector<uint8_t> garbled = events;
    const int edits = 1 + static_cast<int>(random.Word() % 4);
    for (int k = 0; k < edits; ++k) {
      const size_t at = random.Word() % garbled.size();
      switch (random.Word() % 4) {
        case 0: garbled[at] ^= static_cast<uint8_t>(1 << (random.Word() % 8)); break;
        case 1: garbled[at] = 0xFF; break;
        case 2: garbled.erase(garbled.begin() + static_cast<ptrdiff_t>(at)); break;
        default: garbled.insert(garbled.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(random.Word())); break;
      }
    }
    const ReplayReport report = ReplayBytes(Pack(garbled), "garbled.r8t");
    EXPECT_TRUE(report.loaded) << "case " << i;
    stopped += report.stopped;
    if (report.stopped) {
      EXPECT_TRUE(Says(report, "not replayed") || Says(report, "stops early")) << "case " << i;
    }
  }
  if (cases.count >= 10) {  // enough for the share to mean something
    EXPECT_GT(stopped * 2, cases.count);
  }
}

// Hostile content the reader cannot see: a recorded fill rectangle outside
// the camera, and a camera whose projection scale throws the geometry off the
// screen. The replay refuses the call that would write outside the buffers.
TEST(CorruptTrace, CallsBreakingTheHostContractAreRefused) {
  const std::vector<uint8_t> events = Events(SmallTrace());
  ASSERT_FALSE(events.empty());
  struct Attack {
    int slot;       // the call whose record is changed
    uint32_t size;  // the write changed: the last of this size before the call
    uint32_t offset;
    float value;
    bool asInt;
    const char* refusal;
  };
  const Attack attacks[] = {
      {IdOf(36), 16, 0, 0, true, "fillRect outside the camera"},
      {IdOf(32), 32, 16, 2e9f, false, "outside the camera"},  // scaleX
  };
  for (const Attack& attack : attacks) {
    std::vector<uint8_t> changed = events;
    EventReader reader(events);
    Event e;
    size_t write = 0;
    while (reader.Next(&e)) {
      if (e.tag == kEventWrite && e.size == attack.size) write = static_cast<size_t>(e.bytes - events.data());
      if (e.tag == kEventCall && e.slot == attack.slot && write) break;
    }
    ASSERT_NE(write, 0u) << attack.refusal;
    if (attack.asInt) {
      const int32_t far = 5000;
      std::memcpy(&changed[write + attack.offset], &far, 4);
    } else {
      std::memcpy(&changed[write + attack.offset], &attack.value, 4);
    }
    ReplayReport report = ReplayBytes(Pack(changed), "hostile.r8t");
    EXPECT_TRUE(report.stopped) << attack.refusal;
    EXPECT_TRUE(Says(report, attack.refusal)) << attack.refusal;
    EXPECT_TRUE(Says(report, "--unchecked")) << attack.refusal;
  }
}

// The slots lie in host memory: a trace that writes one (here the slot of
// the next createCameraBuffer, with an address of nowhere) is stopped there,
// not followed into it.
TEST(CorruptTrace, ASlotTheTraceFilledIsNotCalled) {
  std::vector<uint8_t> events = Events(SmallTrace());
  ASSERT_FALSE(events.empty());
  EventReader reader(events);
  Event e;
  uint32_t device = 0, lastAddress = 0;
  size_t at = 0;
  while (!at && (lastAddress = reader.LastAddress(), reader.Next(&e))) {
    if (e.tag != kEventCall) continue;
    if (e.slot == kIdEntry) device = e.args[2] + static_cast<uint32_t>(offsetof(HostContext, device));
    if (e.slot == IdOf(24) && device) at = e.offset;
  }
  ASSERT_TRUE(at) << "no createCameraBuffer";
  ByteWriter write;
  write.U8(kEventWrite);
  write.Signed(static_cast<int32_t>(device + 24 - lastAddress));
  write.Var(4);
  write.U32(0x00000040u);
  events.insert(events.begin() + static_cast<ptrdiff_t>(at), write.bytes.begin(), write.bytes.end());

  const ReplayReport report = ReplayBytes(Pack(events), "slot.r8t");
  EXPECT_TRUE(report.stopped);
  EXPECT_TRUE(Says(report, "a slot that the trace, not the driver, filled")) << testing::PrintToString(report.lines);
}

// A material colour is a RampSlot: one that is none (here the ground's,
// written as 5,000) would make the fill read outside the ramp map, and the
// replay refuses the call.
TEST(CorruptTrace, AColourThatIsNoRampSlotIsRefused) {
  static uint32_t colourAt = 0;
  const std::string path = ScratchFile("colour-source.r8t");
  ASSERT_TRUE(RecordThroughShim(path, [](LoadedDriver driver) {
    static HostSession session;
    static HostCamera camera;
    if (!OpenWithCamera(driver, &session, &camera, 96, 64)) return;
    HostMaterial ground;
    MaterialInit(&session, &ground, {kSlotFillSmooth, 0, 255, {90, 150, 70}, 7});
    colourAt = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ground.record.colour));
    HostWindow window;
    if (WindowCreate(&window, 96, 64)) {
      CameraLookAt(&camera, {0, 3, 7}, {0, 0, 0}, {0, 1, 0});
      FrameBegin(&camera);
      DrawMesh(&camera, MeshQuad(12, 12, 1, 3), AffineRotateX(-1.5707963f), &ground,
               LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f), SlotSet::B);
      FrameShow(&camera, WindowDC(&window));
      WindowDestroy(&window);
    }
    CameraDestroy(&camera);
    SessionClose(&session);
  }));
  std::vector<uint8_t> events = Events(ReadBytes(path));
  ASSERT_FALSE(events.empty());
  EventReader reader(events);
  Event e;
  size_t colour = 0;  // where the last write of the colour before the fill holds it
  while (reader.Next(&e)) {
    if (e.tag == kEventWrite && colourAt - e.address < e.size && colourAt - e.address + 4 <= e.size)
      colour = static_cast<size_t>(e.bytes - events.data()) + (colourAt - e.address);
    if (e.tag == kEventCall && e.slot == IdOf(116 + 256) && colour) break;
  }
  ASSERT_TRUE(colour) << "no write of the ground's colour before its fill";
  EXPECT_EQ(ReplayBytes(Pack(events), "colour-whole.r8t").mismatches, 0);
  const uint16_t notASlot = 5000;
  std::memcpy(&events[colour], &notASlot, 2);  // the low half holds the RampSlot
  const ReplayReport report = ReplayBytes(Pack(events), "colour.r8t");
  EXPECT_TRUE(report.stopped);
  EXPECT_TRUE(Says(report, "a material colour that is no RampSlot")) << testing::PrintToString(report.lines);
}

// A replay that stops while the host holds an image the driver made (the
// events cut just after convertImage) releases it before closing the device,
// as a host would: the sanitized build finds no leak.
TEST(CorruptTrace, AStoppedReplayReleasesItsImages) {
  std::vector<uint8_t> events = Events(SmallTrace());
  ASSERT_FALSE(events.empty());
  EventReader reader(events);
  Event e;
  int lastCall = -1;
  size_t cut = 0;
  while (!cut && reader.Next(&e)) {
    if (e.tag == kEventCall) lastCall = e.slot;
    if (e.tag == kEventDriverBlock && lastCall == IdOf(52)) cut = reader.Position();
  }
  ASSERT_TRUE(cut) << "no image made by convertImage";
  events.resize(cut);
  const ReplayReport report = ReplayBytes(Pack(events), "holding.r8t");
  EXPECT_TRUE(report.loaded);
  EXPECT_FALSE(report.complete);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_TRUE(Says(report, "no end event")) << testing::PrintToString(report.lines);
}

}  // namespace
