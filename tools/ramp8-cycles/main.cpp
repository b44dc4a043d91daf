// ramp8-cycles: opens the device, draws and closes it again, over and over,
// for a memory checker to watch: every cycle opens with the next output
// method, makes a driver-owned and a host-owned camera, draws a frame through
// both slot sets, shows it plain and stretched, changes palette entries,
// converts and imports an image, and releases everything. Exits 1 at the
// first step that fails, after releasing what it made.
//
//   ramp8-cycles [CYCLES]   (100 when not given; ramp8-cycles --help)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../options.h"
#include "../parse.h"
#include "entry/contract.h"
#include "entry/entry.h"

namespace {

// Takes the driver through one whole lifetime per cycle number. main makes a Cycle for each number
// around one static context. Run bootstraps and opens the device, keeps cameras, pixels and images
// in its own locals, has Draw hand MakeQuad's polygons to the slots, and then releases in reverse
// order. A failing step is noted by Check while later steps mostly still run, so the releases at
// the end are reached; main looks at the note after Run returns and stops at the first one.
struct Frame {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

// A 32-bit DIB section in a memory DC stands for the window.
bool MakeFrame(Frame* f, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height makes the DIB top-down: its first row in memory is the top one.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // Each handle is asked for only if the one before it exists, so after a failure the rest stay
  // null and FreeFrame can still take the half-made frame.
  f->dc = CreateCompatibleDC(nullptr);
  f->bitmap = f->dc ? CreateDIBSection(f->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  f->previous = f->bitmap ? SelectObject(f->dc, f->bitmap) : nullptr;
  return f->previous != nullptr;
}

// Puts the DC's first bitmap back before deleting ours, because GDI does not delete a bitmap that
// is still selected into a DC. Null members are skipped, so a frame that was not made, or only
// partly, is accepted too.
void FreeFrame(Frame* f) {
  if (f->previous) SelectObject(f->dc, f->previous);
  if (f->bitmap) DeleteObject(f->bitmap);
  if (f->dc) DeleteDC(f->dc);
  *f = Frame{};
}

// One polygon with everything it points to. The storage runs three pointers past the record
// because MakeQuad writes four vertex pointers into it. Those pointers lead back into the same
// Shape, so a copy would still refer to the original's vertices and material.
struct Shape {
  alignas(4) uint8_t storage[sizeof(PolygonRecord) + 3 * sizeof(VertexRecord*)] = {};
  VertexRecord vertices[4] = {};
  MaterialRecord material = {};
  TextureRecord texture = {};
  PolygonRecord* record() { return reinterpret_cast<PolygonRecord*>(storage); }
};

// A quad over the camera, split in its fan, at a depth, shade and colour.
void MakeQuad(Shape* s, int width, int height, const uint8_t* texels, int colour, uint8_t style) {
  const int corners[4][2] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
  s->record()->material = &s->material;
  s->material.texture = &s->texture;
  s->material.colour = colour;
  s->material.styleFlags = style;
  s->material.opacity = 140;
  s->texture.texels = const_cast<uint8_t*>(texels);
  s->record()->vertexCount = 4;
  s->record()->shade = 20 << 16;
  for (int i = 0; i < 4; ++i) {
    VertexRecord& v = s->vertices[i];
    // Whole pixels go into the upper 16 bits: the right edge of a 96-pixel camera is 96 << 16 =
    // 6291456.
    v.screenX = corners[i][0] << 16;
    v.screenY = corners[i][1] << 16;
    // Depth and shade differ at each corner, so the slots have something to interpolate: screenZ
    // runs from 0x40000000 to 0x43000000, the shade from 8 to 26 in its upper 16 bits.
    v.screenZ = 0x40000000 + i * 0x1000000;
    v.cameraZ = 2.0f + static_cast<float>(i);
    v.shade = (8 + 6 * i) << 16;
    v.u = corners[i][0] << 9;
    v.v = corners[i][1] << 9;
    s->record()->vertices[i] = &v;
  }
}

struct Cycle {
  HostContext* context;
  DeviceRecord* device;
  int number;
  const char* failed = nullptr;

  // Keeps only the first failing step, since later failures may just follow from it. The result is
  // handed back so that a caller can also use it as a condition. The step's pointer is stored as
  // it is, so it must outlive the cycle, as string literals do.
  bool Check(bool ok, const char* step) {
    if (!ok && !failed) failed = step;
    return ok;
  }

  void Draw(CameraRecord* camera, const uint8_t* texels) {
    const int w = camera->width, h = camera->height;
    RectRecord whole{0, 0, w, h};
    Check(device->beginCamera(camera, 0) == 1, "beginCamera");
    Check(device->fillRect(camera, &whole) == 1, "fillRect");
    device->clearDepthRect(&whole);
    Shape textured, fill, lines;
    // The low three style bits follow the cycle number. With the output method repeating every 3
    // cycles and these bits every 8, 24 consecutive cycles meet every pairing.
    MakeQuad(&textured, w, h, texels, 96, static_cast<uint8_t>(number & 7));
    MakeQuad(&fill, w, h, texels, 4608, 0);
    MakeQuad(&lines, w, h, texels, 1640, 8);
    // The textured slots of set B, the fills of set A, then the dots and lines of set B.
    for (int offset : kPrimitiveOffsets)
      if (PrimitiveAt(offset) == PrimitiveKind::kTextured) device->setB[PrimitiveIndex(offset)](textured.record(), 0);
    for (int offset : kPrimitiveOffsets)
      if (PrimitiveAt(offset) == PrimitiveKind::kFill) device->setA[PrimitiveIndex(offset)](fill.record(), 1);
    // The less-than depends on the order of PrimitiveKind's values: a kind added below kFill would
    // be drawn here as well.
    for (int offset : kPrimitiveOffsets)
      if (PrimitiveAt(offset) < PrimitiveKind::kFill) device->setB[PrimitiveIndex(offset)](lines.record(), 0);
  }

  // A failed bootstrap or open returns at once, before there is anything of this cycle to release.
  // From then on there is no early return, so close is reached whatever else fails.
  void Run() {
    static const char* const kDevices[3] = {"MSWindows", "MSWindows", "MSWindowsWinG"};
    OpenOption options[2] = {{1004, 8}, {1000, 1}};
    // Method 0 opens MSWindows with 1, method 1 opens it with 2, and method 2 opens the WinG
    // device with 1.
    const int method = number % 3;
    *context = HostContext{};
    BootstrapRoutine bootstrap = _zpdevdebug(kDevices[method], nullptr, context);
    if (!Check(bootstrap && bootstrap(device) == 1, "bootstrap")) return;
    if (!Check(device->open(device, 0, method == 1 ? 2 : 1, options) == 1, "open")) return;

    constexpr int kWidth = 96, kHeight = 64;
    std::vector<uint8_t> texels(256 * 256), hostPixels(kWidth * kHeight);
    // Adding the row number i >> 8 keeps the rows apart: 7 * 256 is a multiple of 256, so i * 7
    // alone would repeat the same row 256 times.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    RasterRecord raster{}, hostRaster{};
    CameraRecord camera{}, hosted{};
    camera.width = hosted.width = kWidth;
    camera.height = hosted.height = kHeight;
    camera.raster = &raster;
    camera.ownsBuffer = 1;
    camera.projection = 1;
    camera.next = &hosted;
    hosted.raster = &hostRaster;
    hosted.projection = 3;
    hostRaster.pixels = hostPixels.data();
    hostRaster.stride = kWidth;
    hostRaster.height = kHeight;
    context->cameraList = &camera;
    // Buffers are created with the switch at 0 in even cycles and at 1 in odd ones; it is set to 1
    // again before any drawing.
    Check(device->control(7, number & 1, nullptr, 0) == 1, "depth switch");
    const bool made = Check(device->createCameraBuffer(&camera, kWidth, kHeight) == 1, "createCameraBuffer") &&
                      Check(device->createCameraBuffer(&hosted, kWidth, kHeight) == 1, "host-owned buffer");
    Check(device->control(7, 1, nullptr, 0) == 1, "depth switch");
    Frame frame;
    // Twice the camera's size, 192x128, so that the stretched picture below has room.
    if (made && Check(MakeFrame(&frame, 2 * kWidth, 2 * kHeight), "window")) {
      RgbRecord sky{0x2000, 0x3000, 0x9000};
      camera.backgroundColour = device->packColour(&sky);
      device->refreshBackground(&camera);
      Draw(&camera, texels.data());
      Draw(&hosted, texels.data());
      RectRecord whole{0, 0, kWidth, kHeight};
      Check(device->showCamera(&camera, &whole, frame.dc) != 0, "showCamera");
      // Target width, target height and the camera's address, three 32-bit values: the 12 bytes
      // given to control.
      int32_t stretch[3] = {2 * kWidth, 2 * kHeight, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&camera))};
      Check(device->control(1000, 0, stretch, 12) == 1, "stretch");
      Check(device->showCamera(&camera, &whole, frame.dc) != 0, "stretched showCamera");
      uint8_t entries[4 * 16];
      // Adding the cycle number gives consecutive cycles different entries, so each call brings a
      // real change.
      for (int i = 0; i < 64; ++i) entries[i] = static_cast<uint8_t>(i * 11 + number);
      Check(device->setPaletteEntries(100, 16, entries) == 1, "setPaletteEntries");
      device->refreshBackground(&camera);

      // An image converted and released, the frame's window imported and released.
      std::vector<uint8_t> rgb(3 * 40 * 30);
      for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
      RasterRecord source{}, converted{}, imported{};
      // 40 pixels of 3 bytes make a stride of 120 without padding, and 30 rows fill the 3600 bytes
      // exactly.
      source.width = 40, source.height = 30, source.depth = 24, source.stride = 120, source.pixels = rgb.data();
      Check(device->convertImage(&source, &converted, 1 | 2) == &converted, "convertImage");
      device->releaseImagePixels(&converted);
      uint8_t palette[768];
      imported.palette = palette;
      SelectObject(frame.dc, frame.previous);  // GetDIBits reads a bitmap no DC holds
      BitmapSource bitmap{frame.dc, frame.bitmap};
      Check(device->importBitmap(&bitmap, number & 1, &imported) != 0, "importBitmap");
      SelectObject(frame.dc, frame.bitmap);
      device->releaseImagePixels(&imported);
    }
    // Also reached when no frame was made. The cameras' buffers go before the device is closed,
    // while the pixels lent to the hosted camera live until Run returns.
    FreeFrame(&frame);
    device->destroyCameraBuffer(&hosted);
    device->destroyCameraBuffer(&camera);
    device->close(0);
  }
};

// The help text and the message for a refused count spell this limit out too; change them
// together.
constexpr int kMostCycles = 1000000;

constexpr char kHelp[] =
    "usage: ramp8-cycles [CYCLES]\n"
    "Opens the device, draws through both slot sets, shows, converts and imports an image and closes\n"
    "again, CYCLES times (1..1000000, default 100), for a memory checker to watch; exits 1 at the\n"
    "first step that fails. Runs of 1000 cycles or more say how far they are every tenth.\n"
    "  --help     this text\n"
    "  --version  the version of ramp8 this program is built from\n";

}  // namespace

int main(int argc, char** argv) {
  int cycles = 100;
  if (argc > 2) return OptionProblem("ramp8-cycles", argv[2], "", "unexpected argument: one number of cycles only");
  if (argc == 2) {
    const std::string a = argv[1];
    if (a == "--help") {
      Say("%s", kHelp);
      return FinishOutput("ramp8-cycles", 0);
    }
    if (a == "--version") return PrintVersion("ramp8-cycles");
    if (!ParseWhole(argv[1], 1, kMostCycles, &cycles))
      return OptionProblem("ramp8-cycles", "CYCLES", argv[1], "allowed: a whole number 1..1000000");
  }
  static HostContext context;  // the driver keeps a pointer to it
  for (int n = 0; n < cycles; ++n) {
    Cycle cycle{&context, &context.device, n};
    cycle.Run();
    if (cycle.failed) {
      std::fprintf(stderr, "ramp8-cycles: cycle %d: %s failed\n", n, cycle.failed);
      return FinishOutput("ramp8-cycles", 1);
    }
    // The first test also guards the division: below 10 cycles, cycles / 10 would be 0. With 1000
    // cycles a line comes after 100, 200 and so on to 900; the last is left to the summary.
    if (cycles >= 1000 && (n + 1) % (cycles / 10) == 0 && n + 1 < cycles)
      std::fprintf(stderr, "ramp8-cycles: %d of %d cycles\n", n + 1, cycles);
  }
  Say("ramp8-cycles: %d open/draw/close cycle%s\n", cycles, cycles == 1 ? "" : "s");
  return FinishOutput("ramp8-cycles", 0);
}
