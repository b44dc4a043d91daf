// Test scaffolding for the textured handlers: a frame and a depth buffer with
// guard bands around every row, the DivisionTable, a shade table whose
// entries name their row and column, the dither rows, and host records. The
// canvas reaches the rasterizer as the driver does: its frame through camera
// begin, its depth buffer and tables through the drawing target's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "colour/internal.h"
#include "device/device.h"
#include "entry/records.h"
#include "raster/perspective/tables.h"
#include "raster/raster.h"
#include "raster/state.h"

namespace textured_test {

constexpr uint8_t kFrameFill = 0x00;
constexpr uint8_t kFrameGuard = 0xE7;
constexpr uint32_t kDepthGuard = 0xC0FFEE11u;

// The DivisionTable as the base installation builds it: row k + 32, column j
// holds (k << 16) / j.
struct DivisionTable {
  int32_t entries[65 * 32] = {};
  DivisionTable() {
    for (int k = -32; k <= 32; ++k)
      for (int j = 1; j < 32; ++j) entries[(k + 32) * 32 + j] = (k * 65536) / j;
  }
  int32_t* Row0() { return entries + 32 * 32; }
};

// Shade table entry (row r, texel t): a value that differs for every row of
// a texel and is never 0, so a test can read back which row was used.
// The camera dither tables (entries 8..15 repeat 0..7), kept here so these
// tests stand on their own values.
constexpr uint32_t kDitherX[16] = {0x08022002, 0x08222882, 0x0802A020, 0x0822AAA0, 0x0802200A, 0x0822288A,
                                   0x0802A028, 0x0822AAA8, 0x08022002, 0x08222882, 0x0802A020, 0x0822AAA0,
                                   0x0802200A, 0x0822288A, 0x0802A028, 0x0822AAA8};
constexpr uint32_t kDitherY[16] = {0x0C033003, 0x0C333CC3, 0x0C03F030, 0x0C33FFF0, 0x0C03300F, 0x0C333CCF,
                                   0x0C03F03C, 0x0C33FFFC, 0x0C033003, 0x0C333CC3, 0x0C03F030, 0x0C33FFF0,
                                   0x0C03300F, 0x0C333CCF, 0x0C03F03C, 0x0C33FFFC};
constexpr uint32_t kDitherX2[16] = {0x080220A8, 0x0822AA02, 0x0802A082, 0x08222820, 0x080220A0, 0x0822AA0A,
                                    0x0802A08A, 0x08222828, 0x080220A8, 0x0822AA02, 0x0802A082, 0x08222820,
                                    0x080220A0, 0x0822AA0A, 0x0802A08A, 0x08222828};

inline uint8_t ShadeEntry(int row, int texel) { return static_cast<uint8_t>((texel * 7 + row * 37) % 251 + 1); }

// A heap block of exactly n bytes on a 256-byte boundary, so the sanitizers
// catch any read past a table's end.
struct AlignedDelete {
  void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(256)); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], AlignedDelete>;
inline AlignedBytes AllocateAligned(size_t n) {
  return AlignedBytes(new (std::align_val_t(256)) uint8_t[n]());
}

// Ramp map entry i: never 0, so a test sees every write.
inline uint8_t RampEntry(int i) { return static_cast<uint8_t>(i % 199 + 1); }

struct Canvas {
  static constexpr int kGuard = 16;     // bytes (frame) or entries (depth) each side
  static constexpr int kGuardRows = 2;  // rows above and below
  int width, height, pitch, depthWords;
  std::vector<uint8_t> frame;
  std::vector<uint8_t*> rows;
  std::vector<uint32_t> depth;
  AlignedBytes shadeTable = AllocateAligned(32 * 256);
  AlignedBytes rampMap = AllocateAligned(kRampSlots);
  AlignedBytes greyBlock = AllocateAligned(256);
  DivisionTable division;
  // The host's records of the camera the canvas is.
  RasterRecord raster{};
  CameraRecord camera{};

  Canvas(int w, int h) : width(w), height(h), pitch(w + 2 * kGuard + 3), depthWords(w + 2 * kGuard) {
    ResetRaster();  // every canvas starts a fresh rasterizer
    frame.assign(static_cast<size_t>(pitch) * (h + 2 * kGuardRows), kFrameGuard);
    depth.assign(static_cast<size_t>(depthWords) * (h + 2 * kGuardRows), kDepthGuard);
    for (int y = 0; y < h; ++y) rows.push_back(&frame[static_cast<size_t>(pitch) * (y + kGuardRows) + kGuard]);
    for (int r = 0; r < 32; ++r)
      for (int t = 0; t < 256; ++t) shadeTable[r * 256 + t] = ShadeEntry(r, t);
    for (int i = 0; i < kRampSlots; ++i) rampMap[i] = RampEntry(i);
    BuildGreyBlock(rampMap.get(), greyBlock.get());
    raster.pixels = rows[0];
    raster.width = w;
    raster.height = h;
    raster.depth = 8;
    raster.stride = pitch;
    camera.raster = &raster;
    camera.rowTable = rows.data();
    camera.width = w;
    camera.height = h;
    camera.projection = 1;  // perspective: every handler selectable
    Clear();
    Install();
  }

  uint8_t* ShadeTable() { return shadeTable.get(); }

  // Makes this canvas the current camera, its viewport at the dither phase
  // given: camera begin loads the frame; depth and tables go to the target.
  void Install(int viewportX = 0, int viewportY = 0) {
    camera.viewportX = viewportX;
    camera.viewportY = viewportY;
    ASSERT_EQ(BeginCamera(&camera, 0), 1);
    SetDrawDepth(DrawDepth{reinterpret_cast<uint8_t*>(&depth[static_cast<size_t>(depthWords) * kGuardRows + kGuard]),
                           depthWords * 4, height});
    SetDrawTables(DrawTables{division.Row0(), ShadeTable(), rampMap.get(), greyBlock.get(), kGreyRampBlock});
    // What begin loaded is what these tests' own tables say.
    const DrawFrame& frame = CurrentDrawTarget().frame;
    ASSERT_EQ(frame.rows, rows.data());
    ASSERT_EQ(frame.pitch, pitch);
    ASSERT_EQ(frame.widthFixed, width << 16);
    ASSERT_EQ(frame.heightFixed, height << 16);
    ASSERT_EQ(frame.handlerMask, 7);
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(frame.ditherRowX[i], kDitherX[(viewportX & 7) + i]) << i;
      ASSERT_EQ(frame.ditherRowY[i], kDitherY[(viewportY & 7) + i]) << i;
      ASSERT_EQ(frame.ditherRowX2[i], kDitherX2[(viewportX & 7) + i]) << i;
      ASSERT_EQ(frame.ditherRowY2[i], kDitherY[(viewportY & 7) + i]) << i;
    }
    // The perspective spans' tables, built once for the process as open would.
    if (!gSpanTables.exp2Table) {
      EXPECT_EQ(BuildSpanTables(), 1);
    }
  }

  // Changes one part of the frame camera begin loaded (a test of what reads it).
  template <typename Change>
  static void ChangeFrame(Change change) {
    DrawFrame frame = CurrentDrawTarget().frame;
    change(frame);
    SetDrawFrame(frame);
  }

  uint8_t& Pixel(int x, int y) { return rows[y][x]; }
  uint32_t& Depth(int x, int y) { return depth[static_cast<size_t>(depthWords) * (y + kGuardRows) + kGuard + x]; }

  void Clear(uint8_t value = kFrameFill, uint32_t depthValue = 0) {
    for (int y = 0; y < height; ++y) {
      std::memset(rows[y], value, static_cast<size_t>(width));
      for (int x = 0; x < width; ++x) Depth(x, y) = depthValue;
    }
  }

  // Every frame byte and depth entry outside the camera's rows is untouched.
  bool GuardsIntact() const {
    for (int y = 0; y < height + 2 * kGuardRows; ++y) {
      const bool rowInside = y >= kGuardRows && y < height + kGuardRows;
      for (int x = 0; x < pitch; ++x) {
        if (rowInside && x >= kGuard && x < width + kGuard) continue;
        if (frame[static_cast<size_t>(pitch) * y + x] != kFrameGuard) return false;
      }
      for (int x = 0; x < depthWords; ++x) {
        if (rowInside && x >= kGuard && x < width + kGuard) continue;
        if (depth[static_cast<size_t>(depthWords) * y + x] != kDepthGuard) return false;
      }
    }
    return true;
  }

  // Columns [first, last] of row y that differ from the fill value, as a pair;
  // {-1, -1} for an untouched row. Coverage tests use textures with no 0.
  std::pair<int, int> RowExtent(int y, uint8_t fill = kFrameFill) const {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      if (rows[y][x] != fill) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
};

// A polygon record with up to 8 vertices, its material and texture.
struct Polygon {
  static constexpr int kMaxVertices = 8;
  alignas(4) uint8_t storage[sizeof(PolygonRecord) + (kMaxVertices - 1) * sizeof(VertexRecord*)] = {};
  VertexRecord vertices[kMaxVertices] = {};
  MaterialRecord material = {};
  TextureRecord texture = {};

  Polygon(const Polygon&) = delete;
  Polygon& operator=(const Polygon&) = delete;

  // Whole-pixel vertices; u, v, z and shade default to 0, cameraZ to 1.
  Polygon(std::initializer_list<std::pair<int, int>> points, const uint8_t* texels = nullptr) {
    for (VertexRecord& v : vertices) v.cameraZ = 1.0f;
    PolygonRecord* p = record();
    p->material = &material;
    material.texture = &texture;
    texture.texels = const_cast<uint8_t*>(texels);
    int i = 0;
    for (auto [x, y] : points) {
      vertices[i].screenX = x << 16;
      vertices[i].screenY = y << 16;
      p->vertices[i] = &vertices[i];
      ++i;
    }
    p->vertexCount = static_cast<uint8_t>(i);
  }
  PolygonRecord* record() { return reinterpret_cast<PolygonRecord*>(storage); }
  VertexRecord& operator[](int i) { return vertices[i]; }
};

// A texture of 256 x 256 texels (the 128 x 128 families read its first 16 KiB).
struct Texture {
  std::vector<uint8_t> texels = std::vector<uint8_t>(256 * 256, 1);
  uint8_t* data() { return texels.data(); }
};

}  // namespace textured_test
