// Recording through the shim and replaying: a host session that calls every
// slot, with the memory each reads (textures, images, bitmaps, palettes,
// options, control data, host-owned pixels, a host routine the driver calls
// back), replays with every answer and frame as recorded and shows the same
// pixels as the session did.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "host/draw.h"
#include "host/window.h"
#include "replay.h"
#include "slots.h"
#include "trace_fixture.h"

namespace {

struct SessionRecord {
  std::vector<std::vector<uint8_t>> frames;  // the window after each show
  int windowWidth = 0, windowHeight = 0;
};

int SLOT HostNearest(const uint8_t* rgb) { return 40 + (rgb[0] & 7); }

// A GDI bitmap of the given depth with a colour table and a pattern.
HBITMAP MakeBitmap(HDC dc, int width, int height, int depth) {
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * 256, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(depth);
  auto* colours = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  const int rowBytes = (width * depth + 31) / 32 * 4;
  auto* p = static_cast<uint8_t*>(bits);
  for (int i = 0; i < rowBytes * height; ++i) p[i] = static_cast<uint8_t>(i * 13 + (i / rowBytes) * 5);
  return bitmap;
}

// Blocks of this size freed with these bytes: the next allocations of the
// size are likely to be handed them.
void LeaveInHeap(size_t size, uint8_t byte) {
  void* blocks[8];
  for (void*& block : blocks)
    if ((block = std::malloc(size))) std::memset(block, byte, size);
  for (void* block : blocks) std::free(block);
}

// Every slot of the record, in an order a host might use them.
void EverySlotSession(LoadedDriver driver, SessionRecord* out) {
  static HostSession session;
  char list[32] = {};
  driver.entry(nullptr, list, &session.context);  // the catalogue
  if (!SessionBootstrap(&session, driver, "MSWindowsWinG")) return;
  DeviceRecord* d = SessionDevice(&session);
  char* text = nullptr;
  d->query(12, &text, 4);
  d->control(1002, 8, nullptr, 0);
  OpenSettings settings;
  settings.gamma22 = true;
  settings.winGOrientation = -1;
  if (!SessionProbe(&session, settings) || !SessionOpen(&session, settings)) return;
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 1000, 1001, 1002, 1003, 99}) {
    int32_t value = 0;
    d->query(code, &value, 4);
  }

  // A perspective camera the driver makes, and a parallel one whose pixels
  // are the host's (bottom-up), at an offset in the window.
  static HostCamera a, b;
  CameraSettings as;
  as.width = 160;
  as.height = 120;
  if (!CameraCreate(&session, &a, as)) return;
  CameraSettings bs;
  bs.width = 64;
  bs.height = 48;
  bs.perspective = false;
  bs.viewportX = 90;
  bs.viewportY = 70;
  static std::vector<uint8_t> hostPixels(64 * 48, 7);
  b.session = &session;
  b.settings = bs;
  CameraProjectionRecord(bs, &b.record, &b.projection);
  b.record.raster = &b.raster;
  b.record.ownsBuffer = 0;
  b.raster.pixels = hostPixels.data() + 47 * 64;
  b.raster.stride = -64;
  b.raster.height = 48;
  b.raster.width = 64;
  b.raster.depth = 8;
  b.record.next = session.context.cameraList;
  session.context.cameraList = &b.record;
  if (d->createCameraBuffer(&b.record, 64, 48) != 1) return;
  b.created = true;
  CameraLookAt(&a, {1, 3, 7}, {0, 0, 0}, {0, 1, 0});
  CameraLookAt(&b, {0, 6, 6}, {0, 0, 0}, {0, 1, 0});
  CameraSetBackground(&a, {20, 30, 70});
  CameraSetBackground(&b, {70, 30, 20});

  // Colour slots and the palette.
  RgbRecord rgb = {0x8000, 0x4000, 0xC000};
  const PackedColour packed = d->packColour(&rgb);
  d->unpackColour(packed, &rgb);
  d->shiftAddColour(3, 4);
  const uint8_t seven[3] = {10, 200, 30};
  d->nearestColour(seven);
  uint8_t entries[4 * 4] = {250, 10, 10, 0, 10, 250, 10, 0, 10, 10, 250, 0, 128, 128, 128, 0};
  d->setPaletteEntries(200, 4, entries);
  uint8_t palette[256 * 4];
  d->getPaletteEntries(0, 256, palette);
  float colour[3] = {1.0f, 0.25f, -0.5f};
  d->control(1, 12, colour, 12);
  const float knee = 0.6f;
  d->control(9, 0, const_cast<float*>(&knee), 4);
  d->control(8, 1, nullptr, 0);
  d->control(8, 0, nullptr, 0);
  uint8_t entry[4] = {1, 2, 3, 0};
  d->control(10, 220, entry, 4);
  d->control(11, 220, entry, 4);
  int32_t taking = 1;
  d->control(13, 30, &taking, 4);
  d->control(14, 30, &taking, 4);
  d->control(12, 0, nullptr, 0);
  d->control(1001, 1, nullptr, 0);
  d->idleNotify(5);
  d->closeBase();

  // The host's own nearest-colour routine, called back by refreshBackground.
  const NearestColourSlot driverNearest = d->nearestColour;
  d->nearestColour = HostNearest;
  d->refreshBackground(&a.record);
  d->nearestColour = driverNearest;
  d->refreshBackground(&a.record);

  // Images: an 8-bit one with a palette, a 24-bit one of an odd width (its
  // rows padded) and an empty one, converted; GDI bitmaps of every depth,
  // imported.
  std::vector<uint8_t> indices(128 * 128), rgbPixels(33 * 17 * 3), paletteBytes(768);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i / 16 + i / 2048) & 0xFF);
  for (size_t i = 0; i < rgbPixels.size(); ++i) rgbPixels[i] = static_cast<uint8_t>(i * 31);
  for (size_t i = 0; i < paletteBytes.size(); ++i) paletteBytes[i] = static_cast<uint8_t>(i * 5);
  RasterRecord source8{};
  source8.pixels = indices.data();
  source8.width = source8.height = 128;
  source8.stride = 128;
  source8.depth = 8;
  source8.palette = paletteBytes.data();
  RasterRecord converted8{};
  d->convertImage(&source8, &converted8, 1);
  RasterRecord source24{};
  source24.pixels = rgbPixels.data();
  source24.width = 33;
  source24.height = 17;
  source24.stride = 99;
  source24.depth = 24;
  RasterRecord converted24{};
  // The heap hands the conversion a dirty block, as a host's does after a
  // while, and the replay (in this process) a clean one.
  LeaveInHeap(36 * 17, 0xA5);
  d->convertImage(&source24, &converted24, 3);
  LeaveInHeap(36 * 17, 0);
  d->releaseImagePixels(&converted24);
  RasterRecord empty{};  // 0 wide: neither pixels nor palette are read
  empty.height = 5;
  empty.depth = 8;
  RasterRecord convertedEmpty{};
  d->convertImage(&empty, &convertedEmpty, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  for (int depth : {1, 4, 8, 24}) {
    HBITMAP bitmap = MakeBitmap(dc, 48, 20, depth);
    BitmapSource source = {dc, bitmap};
    std::vector<uint8_t> importPalette(768);
    RasterRecord image{};
    image.palette = importPalette.data();
    d->importBitmap(&source, depth == 24 ? 1 : 0, &image);
    d->releaseImagePixels(&image);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);

  // Materials: one whose texels are the converted image itself (the
  // driver's memory), one the host animates, fills and lines.
  HostMaterial fromDriver, animated, flat, dots, outline;
  MaterialSettings m;
  m.style = kStyleLit;
  MaterialInit(&session, &fromDriver, m);
  fromDriver.texture.texels = converted8.pixels;
  m.slot = kSlotTexturedScreenDoor;
  m.style = kStyleLit | kStylePerspective;
  m.opacity = 180;
  MaterialInit(&session, &animated, m);
  MaterialSetTexture(&session, &animated, ImageChecker(256, 8, {230, 200, 90}, {60, 90, 160}));
  MaterialInit(&session, &flat, {kSlotFill, 0, 255, {200, 80, 40}, 7});
  MaterialInit(&session, &dots, {kSlotDotsVertexShade, 0, 255, {255, 250, 235}, 7});
  MaterialInit(&session, &outline, {kSlotOutlineVertexShade, kStyleOutlineGate, 255, {90, 250, 90}, 7});
  const Mesh cube = MeshCube(2, true, 2);
  const Mesh quad = MeshQuad(3, 3, 2, 2);
  const Lighting light = LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f);
  const Vec3 points[] = {{-2, 2, 0}, {0, 2.5f, -1}, {2, 2, 0}, {1, 1, 1}};
  const int32_t shades[] = {ShadeFixed(10), ShadeFixed(20), ShadeFixed(31), ShadeFixed(5)};

  // A backdrop of the host's for camera a.
  static std::vector<uint8_t> backdropPixels(160 * 120);
  for (size_t i = 0; i < backdropPixels.size(); ++i) backdropPixels[i] = static_cast<uint8_t>(10 + i % 200);
  static RasterRecord backdrop{};
  backdrop.pixels = backdropPixels.data();
  backdrop.width = 160;
  backdrop.height = 120;
  backdrop.stride = 160;
  backdrop.depth = 8;
  a.record.backdrop = &backdrop;

  HostWindow window;
  out->windowWidth = 200;
  out->windowHeight = 150;
  if (!WindowCreate(&window, out->windowWidth, out->windowHeight)) return;
  std::vector<uint8_t> readBack(64 * 48);
  RasterRecord dest{};
  dest.pixels = readBack.data();
  dest.stride = 64;
  dest.width = 64;
  dest.height = 48;
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 2) {
      // The depth buffer off and on again, and a stretched show.
      SessionSetDepthBuffer(&session, false);
      SessionSetDepthBuffer(&session, true);
      uint32_t stretch[3] = {200, 150, reinterpret_cast<uintptr_t>(&a.record)};
      d->control(1000, 0, stretch, 12);
    }
    if (frame == 3) {
      uint32_t stretch[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(&a.record)};
      d->control(1000, 0, stretch, 12);
    }
    // The host animates a texture between frames.
    for (int x = 0; x < 256; ++x) animated.texels[static_cast<size_t>(frame * 9) * 256 + x] ^= 0x0F;
    FrameBegin(&a);
    RectRecord band = {10, 5, 100, 30};
    d->copyBackdropRect(&a.record, &band, 20, 60);
    DrawMesh(&a, cube, AffineRotateY(0.4f * static_cast<float>(frame)), &animated, light, SlotSet::B);
    DrawMesh(&a, quad, AffineTranslate({-1.5f, 0, 1}), &fromDriver, light, SlotSet::A);
    DrawMesh(&a, quad, AffineThen(AffineRotateX(-1.57f), AffineTranslate({2, -1, 0})), &flat, light, SlotSet::B);
    DrawDots(&a, points, 4, AffineIdentity(), &dots, 0, SlotSet::B, shades);
    DrawPolyline(&a, points, 4, true, AffineIdentity(), &outline, ShadeFixed(25), SlotSet::A);
    FrameShow(&a, WindowDC(&window));
    out->frames.emplace_back();
    WindowReadRgb(&window, &out->frames.back());

    FrameBegin(&b);
    DrawMesh(&b, cube, AffineRotateY(0.2f * static_cast<float>(frame)), &animated, light, SlotSet::B);
    d->copyCameraToRaster(&b.record, &dest);
  }
  WindowDestroy(&window);
  d->releaseImagePixels(&converted8);
  CameraDestroy(&b);
  CameraDestroy(&a);
  SessionClose(&session);
}

TEST(Record, EverySlotReplaysAsRecorded) {
  const std::string trace = ScratchFile("every-slot.r8t");
  SessionRecord session;
  ASSERT_TRUE(RecordThroughShim(trace, [&](LoadedDriver d) { EverySlotSession(d, &session); }));
  ASSERT_EQ(session.frames.size(), 4u);

  // Every slot of the record but those a host never calls, named in the dump.
  std::vector<std::string> lines;
  ASSERT_TRUE(DumpTrace(trace, &lines));
  std::set<std::string> called;
  for (const std::string& line : lines) {
    const size_t open = line.find('('), space = line.rfind(' ', open);
    if (line[0] != '#' && open != std::string::npos) called.insert(line.substr(space + 1, open - space - 1));
  }
  for (int slot = 0; slot < kIdCount; ++slot) {
    const std::string name = kSlots[slot].name;
    const bool primitive = kSlots[slot].primitive != PrimitiveKind::kNone;
    if (primitive) continue;
    EXPECT_TRUE(called.count(name)) << name << " was not recorded";
  }
  for (const char* name : {"setB.texturedScreenDoor", "setA.textured", "setB.fill", "setB.dotsVertexShade",
                           "setA.outlineVertexShade"})
    EXPECT_TRUE(called.count(name)) << name << " was not recorded";

  ReplayOptions options;
  options.trace = trace;
  options.driver = DriverPathBesideProgram();
  options.pngFolder = ScratchFile("every-slot-frames");
  const ReplayReport report = Replay(options);
  EXPECT_TRUE(report.loaded);
  EXPECT_TRUE(report.complete);
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_EQ(report.frames, 4);
  if (report.mismatches || report.stopped)
    for (const std::string& line : report.lines) ADD_FAILURE() << line;

  // The replay's window shows what the session's did, where both windows reach.
  for (int f = 0; f < 4; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%04d.png", f);
    Image png;
    ASSERT_TRUE(ImageLoadPng((options.pngFolder + name).c_str(), &png)) << name;
    const int w = std::min(png.width, session.windowWidth), h = std::min(png.height, session.windowHeight);
    ASSERT_GE(w, 160);
    ASSERT_GE(h, 120);
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differing += std::memcmp(&png.rgba[(static_cast<size_t>(y) * png.width + x) * 4],
                                 &session.frames[f][(static_cast<size_t>(y) * session.windowWidth + x) * 3], 3) != 0;
    EXPECT_EQ(differing, 0) << "frame " << f;
  }
}

// The small session's frames, recorded and replayed through each build's
// driver, are the session's own to the byte.
TEST(Record, SmallSessionFramesAreTheSessions) {
  const std::string trace = ScratchFile("small.r8t");
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(RecordThroughShim(trace, [&](LoadedDriver d) { SmallSession(d, 3, &frames); }));
  ASSERT_EQ(frames.size(), 3u);
  ReplayOptions options;
  options.trace = trace;
  options.driver = DriverPathBesideProgram();
  options.pngFolder = ScratchFile("small-frames");
  const ReplayReport report = Replay(options);
  ASSERT_EQ(report.mismatches, 0);
  ASSERT_TRUE(report.complete);
  for (int f = 0; f < 3; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%04d.png", f);
    Image png;
    ASSERT_TRUE(ImageLoadPng((options.pngFolder + name).c_str(), &png));
    ASSERT_EQ(png.width * png.height * 3, static_cast<int>(frames[f].size()));
    for (size_t p = 0; p < frames[f].size() / 3; ++p)
      ASSERT_EQ(std::memcmp(&png.rgba[p * 4], &frames[f][p * 3], 3), 0) << "frame " << f << " pixel " << p;
  }
}

// Without a trace file to write the host still works: the shim passes every
// call through and says once that it does not record.
TEST(Record, AnUnwritableTraceLeavesTheHostWorking) {
  std::vector<std::vector<uint8_t>> traced, plain;
  ASSERT_TRUE(RecordThroughShim("no-such-folder/x/y.r8t", [&](LoadedDriver d) { SmallSession(d, 2, &traced); }));
  LoadedDriver driver;
  ASSERT_TRUE(LoadDriver(DriverPathBesideProgram().c_str(), &driver));
  SmallSession(driver, 2, &plain);
  UnloadDriver(&driver);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced, plain);
}

}  // namespace

namespace {

// A host that changes a texture between two polygons of one frame: checked
// once per frame (the default), the trace holds the texture as the frame
// began and the replay shows another frame; checked at every use, the same.
TEST(Record, TexturesChangedWithinAFrameNeedTheCheckAtEveryUse) {
  auto session = [](LoadedDriver driver, std::vector<std::vector<uint8_t>>* frames) {
    static HostSession s;
    static HostCamera camera;
    if (!OpenWithCamera(driver, &s, &camera, 64, 48)) return;
    const CameraSettings& cs = camera.settings;
    HostMaterial m;
    MaterialInit(&s, &m, MaterialSettings{});
    MaterialSetTexture(&s, &m, ImageChecker(128, 4, {220, 60, 40}, {40, 60, 220}));
    const Mesh quad = MeshQuad(4, 4, 1, 1);
    const Lighting light = LightingFor(&s, {0, 0, 1}, 0.9f, 0.3f);
    HostWindow window;
    WindowCreate(&window, cs.width, cs.height);
    CameraLookAt(&camera, {0, 0, 6}, {0, 0, 0}, {0, 1, 0});
    FrameBegin(&camera);
    DrawMesh(&camera, quad, AffineTranslate({-1.2f, 0, 0}), &m, light, SlotSet::B);
    for (uint8_t& t : m.texels) t = t ? 200 : 0;  // between two polygons of the frame
    DrawMesh(&camera, quad, AffineTranslate({1.2f, 0, 0}), &m, light, SlotSet::B);
    FrameShow(&camera, WindowDC(&window));
    frames->emplace_back();
    WindowReadRgb(&window, &frames->back());
    WindowDestroy(&window);
    CameraDestroy(&camera);
    SessionClose(&s);
  };
  for (const char* check : {"frame", "call"}) {
    SetEnvironment("RAMP8_TRACE_CHECK", check);
    const std::string trace = ScratchFile(std::string("check-") + check + ".r8t");
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(RecordThroughShim(trace, [&](LoadedDriver d) { session(d, &frames); }));
    const ReplayReport report = ReplayThroughOurDriver(trace);
    EXPECT_EQ(report.mismatches, std::string(check) == "frame" ? 1 : 0) << check;
  }
  SetEnvironment("RAMP8_TRACE_CHECK", "frame");
}

// The real driver named by RAMP8_TRACE_DRIVER is the one recorded: the
// altered build's flipped pixel is in its trace, so our driver replays that
// frame differently. The shim named as its own driver refuses to load itself.
TEST(Record, TheDriverTheShimLoadsCanBeNamed) {
  const std::string trace = ScratchFile("planted.r8t");
  SetEnvironment("RAMP8_PLANT", "1,10,10");
  SetEnvironment("RAMP8_TRACE_DRIVER", PlantedLibrary().c_str());
  const bool recorded = RecordThroughShim(trace, [](LoadedDriver d) { SmallSession(d, 3, nullptr); });
  SetEnvironment("RAMP8_TRACE_DRIVER", ShimLibrary().c_str());
  HostContext context{};
  LoadedDriver shim;
  ASSERT_TRUE(LoadDriver(ShimLibrary().c_str(), &shim));
  EXPECT_EQ(shim.entry("MSWindows", nullptr, &context), nullptr);
  UnloadDriver(&shim);
  SetEnvironment("RAMP8_TRACE_DRIVER", "");
  ASSERT_TRUE(recorded);
  ReplayOptions options;
  options.trace = trace;
  options.driver = DriverPathBesideProgram();
  options.pngFolder = ScratchFile("planted-frames");
  options.firstFrame = 1;
  options.lastFrame = 1;
  const ReplayReport report = Replay(options);
  EXPECT_EQ(report.mismatches, 1);
  EXPECT_EQ(report.frames, 2);  // stopped after frame 1
  // Only frame 1 is written.
  Image png;
  EXPECT_TRUE(ImageLoadPng((options.pngFolder + "/frame0001.png").c_str(), &png));
  EXPECT_FALSE(ImageLoadPng((options.pngFolder + "/frame0000.png").c_str(), &png));
  options.driver = PlantedLibrary();
  options.pngFolder.clear();
  options.lastFrame = INT_MAX;
  EXPECT_EQ(Replay(options).mismatches, 0);
}

}  // namespace

namespace {

// A host that exits without unloading the shim still leaves a whole trace:
// the shim finishes it at exit.
TEST(Record, AHostThatExitsWithoutUnloadingLeavesAWholeTrace) {
  const std::string trace = ScratchFile("exit.r8t");
  std::remove(trace.c_str());
  EXPECT_EXIT(
      {
        SetEnvironment("RAMP8_TRACE_FILE", trace.c_str());
        LoadedDriver shim;
        if (!LoadDriver(ShimLibrary().c_str(), &shim)) std::exit(3);
        static HostSession session;
        if (!SessionBootstrap(&session, shim, "MSWindows") || !SessionOpen(&session, OpenSettings{})) std::exit(4);
        SessionClose(&session);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ReplayOptions options;
  options.trace = trace;
  options.driver = DriverPathBesideProgram();
  const ReplayReport report = Replay(options);
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.calls, 4);  // entry, bootstrap, open, close
  EXPECT_EQ(report.mismatches, 0);
}

}  // namespace

namespace {

// The shim renamed to the driver's name loads the driver renamed beside it
// (the way to trace a host that loads the driver by name).
TEST(Record, TheShimInTheDriversPlaceLoadsTheRenamedDriver) {
  const std::string shim = ShimInDriversPlace("renamed");
  ASSERT_FALSE(shim.empty());
  const std::string trace = ScratchFile("renamed.r8t");
  SetEnvironment("RAMP8_TRACE_FILE", trace.c_str());
  LoadedDriver renamed;
  ASSERT_TRUE(LoadDriver(shim.c_str(), &renamed));
  std::vector<std::vector<uint8_t>> frames;
  SmallSession(renamed, 2, &frames);
  UnloadDriver(&renamed);
  ASSERT_EQ(frames.size(), 2u);
  const ReplayReport report = ReplayThroughOurDriver(trace);
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(report.frames, 2);
  EXPECT_EQ(report.mismatches, 0);
}

}  // namespace
