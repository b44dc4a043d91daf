// The camera, tables and triangle batches the raster benchmarks draw with.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "colour/colour.h"
#include "device/device.h"
#include "raster/perspective/tables.h"
#include "raster/raster.h"
#include "raster/state.h"

namespace bench_raster {

constexpr int kWidth = 640, kHeight = 480;

// A 640 x 480 camera with depth, the tables the spans read and a texture
// without transparent texels (every pixel takes the full path).
struct Screen {
  std::vector<uint8_t> frame = std::vector<uint8_t>(kWidth * kHeight);
  std::vector<uint8_t*> rows;
  std::vector<uint32_t> depth = std::vector<uint32_t>(kWidth * kHeight);
  std::vector<uint8_t> shadeBlock = std::vector<uint8_t>(32 * 256 + 256);
  std::vector<uint8_t> texels = std::vector<uint8_t>(256 * 256);
  int32_t division[65 * 32] = {};
  RasterRecord raster{};
  CameraRecord camera{};

  Screen() {
    for (int y = 0; y < kHeight; ++y) rows.push_back(&frame[y * kWidth]);
    for (int k = -32; k <= 32; ++k)
      for (int j = 1; j < 32; ++j) division[(k + 32) * 32 + j] = (k * 65536) / j;
    std::mt19937 random(7);
    for (uint8_t& t : texels) t = static_cast<uint8_t>(random() % 255 + 1);
    uint8_t* shade = ShadeTable();
    for (int i = 0; i < 32 * 256; ++i) shade[i] = static_cast<uint8_t>(i * 13);
    raster.pixels = frame.data();
    raster.width = kWidth;
    raster.height = kHeight;
    raster.stride = kWidth;
    camera.raster = &raster;
    camera.rowTable = rows.data();
    camera.width = kWidth;
    camera.height = kHeight;
    camera.projection = 1;
    BeginCamera(&camera, 0);
    SetDrawDepth(DrawDepth{reinterpret_cast<uint8_t*>(depth.data()), kWidth * 4, kHeight});
    SetDrawTables(DrawTables{division + 32 * 32, shade, nullptr, nullptr, kGreyRampBlock});
    if (!gSpanTables.exp2Table) BuildSpanTables();
  }
  uint8_t* ShadeTable() {
    uintptr_t p = reinterpret_cast<uintptr_t>(shadeBlock.data());
    return shadeBlock.data() + ((256 - (p & 255)) & 255);
  }
  int CountChanged(uint8_t background) const {
    int n = 0;
    for (uint8_t b : frame) n += b != background;
    return n;
  }
};

inline Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// Triangles with their own polygon records; u, v at half a texel per pixel.
struct Batch {
  struct Triangle {
    alignas(4) uint8_t storage[sizeof(PolygonRecord) + 2 * sizeof(VertexRecord*)] = {};
    VertexRecord v[3] = {};
    PolygonRecord* record() { return reinterpret_cast<PolygonRecord*>(storage); }
  };
  MaterialRecord material{};
  TextureRecord texture{};
  std::vector<Triangle> triangles;

  explicit Batch(uint8_t style = 0) {
    material.opacity = 160;
    material.styleFlags = style;
    material.texture = &texture;
    texture.texels = TheScreen().texels.data();
  }
  void Add(int x0, int y0, int x1, int y1, int x2, int y2) {
    Triangle& t = triangles.emplace_back();
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i) {
      t.v[i].screenX = xs[i] << 16;
      t.v[i].screenY = ys[i] << 16;
      t.v[i].u = xs[i] * 128;
      t.v[i].v = ys[i] * 128;
      t.v[i].shade = (4 + 9 * i) << 16;
      t.v[i].cameraZ = 1.0f;
    }
  }
  // cameraZ of every triangle's three vertices, in the order added.
  Batch& Depths(float a, float b, float c) {
    for (Triangle& t : triangles) {
      t.v[0].cameraZ = a;
      t.v[1].cameraZ = b;
      t.v[2].cameraZ = c;
    }
    return *this;
  }
  // Records hold pointers into the vector: link them once it stops growing.
  void Link() {
    for (Triangle& t : triangles) {
      PolygonRecord* p = t.record();
      p->material = &material;
      p->shade = 12 << 16;
      p->vertexCount = 3;
      for (int i = 0; i < 3; ++i) p->vertices[i] = &t.v[i];
    }
  }
  // Depth rises by one per pass so the depth-tested handlers keep drawing.
  void Draw(TriangleHandler handler, int32_t z) {
    for (Triangle& t : triangles) {
      for (VertexRecord& v : t.v) v.screenZ = z;
      handler(t.record(), &t.v[0], &t.v[1], &t.v[2]);
    }
  }
};

// screenZ for successive passes over a batch: every pass nearer than the
// last and than anything the minimal loops leave in the depth buffer (below
// 2^25), so the depth-tested handlers draw every pixel, under the 16-bit rule
// as under the 32-bit one.
struct DepthPasses {
  uint32_t next = 0x40000000u;
  int32_t Next() {
    next = next >= 0xFFFF0000u ? 0x40000000u : next + 0x10000u;
    return static_cast<int32_t>(next);
  }
};

inline Batch FullScreen() {
  Batch b;
  b.Add(0, 0, 0, kHeight, kWidth, kHeight);
  b.Add(0, 0, kWidth, kHeight, kWidth, 0);
  b.Link();
  return b;
}

inline Batch Small50() {
  Batch b;
  for (int y = 0; y + 50 <= kHeight; y += 53)
    for (int x = 25; x + 25 <= kWidth; x += 61) b.Add(x, y, x - 25, y + 50, x + 25, y + 50);
  b.Link();
  return b;
}

inline int PixelsOf(Batch& batch, TriangleHandler handler) {
  Screen& s = TheScreen();
  std::fill(s.frame.begin(), s.frame.end(), 0);
  std::fill(s.depth.begin(), s.depth.end(), 0);
  batch.Draw(handler, 1);
  return s.CountChanged(0);
}

// Runs a and b alternately for the benchmark's iterations and answers the
// rates of each in megapixels per second (a covers pixelsA, b pixelsB).
template <typename A, typename B>
std::pair<double, double> AlternatingRates(benchmark::State& state, A a, double pixelsA, B b, double pixelsB) {
  using Clock = std::chrono::steady_clock;
  Clock::duration inA{}, inB{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    a();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    b();
    benchmark::ClobberMemory();
    inB += Clock::now() - t1;
    inA += t1 - t0;
  }
  const double n = double(state.iterations()) / 1e6;
  return {pixelsA * n / std::chrono::duration<double>(inA).count(),
          pixelsB * n / std::chrono::duration<double>(inB).count()};
}

}  // namespace bench_raster
