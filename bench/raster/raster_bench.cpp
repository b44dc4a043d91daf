// Rasterizer throughput: every affine handler on full-screen 640 x 480 and on
// 50 x 50 triangles, the fast spans against a minimal loop doing the same
// per-pixel work, 8-pixel triangles through polygon slot 144, and the flat
// untextured fill against memset.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "colour/colour.h"
#include "device/device.h"
#include "raster/handlers.h"
#include "raster/raster.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Position of a primitive offset in the slot tables.
constexpr int SlotIndex(int offset) {
  int i = 0;
  while (kPrimitiveOffsets[i] != offset) ++i;
  return i;
}

// A 640 x 480 camera with depth, the tables the spans read and a texture
// without transparent texels (every pixel takes the full path).
struct Screen {
  std::vector<uint8_t> frame = std::vector<uint8_t>(kWidth * kHeight);
  std::vector<uint8_t*> rows;
  std::vector<uint32_t> depth = std::vector<uint32_t>(kWidth * kHeight);
  std::vector<uint8_t> shadeBlock = std::vector<uint8_t>(32 * 256 + 256);
  std::vector<uint8_t> texels = std::vector<uint8_t>(256 * 256);
  int32_t division[65 * 32] = {};

  Screen() {
    for (int y = 0; y < kHeight; ++y) rows.push_back(&frame[y * kWidth]);
    for (int k = -32; k <= 32; ++k)
      for (int j = 1; j < 32; ++j) division[(k + 32) * 32 + j] = (k * 65536) / j;
    std::mt19937 random(7);
    for (uint8_t& t : texels) t = static_cast<uint8_t>(random() % 255 + 1);
    uint8_t* shade = ShadeTable();
    for (int i = 0; i < 32 * 256; ++i) shade[i] = static_cast<uint8_t>(i * 13);
    gDevice.currentRowTable = rows.data();
    gDevice.currentPitch = kWidth;
    gDevice.cameraWidthFixed = kWidth << 16;
    gDevice.cameraHeightFixed = kHeight << 16;
    gDevice.handlerMask = 7;
    gDevice.depthBuffer = reinterpret_cast<uint8_t*>(depth.data());
    gDevice.depthPitch = kWidth * 4;
    gDevice.depthRows = kHeight;
    gDevice.divisionRow0 = division + 32 * 32;
    gDevice.ditherRowX = gSpan.ditherRowX = ditherTableX;
    gDevice.ditherRowY = ditherTableY;
    gDevice.ditherRowX2 = gSpan.ditherRowX2 = ditherTableX2;
    gDevice.ditherRowY2 = ditherTableY2;
    gSpan.fillPitch = kWidth;
    gColour.shadeTable = shade;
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

Screen& TheScreen() {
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
    }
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

Batch FullScreen() {
  Batch b;
  b.Add(0, 0, 0, kHeight, kWidth, kHeight);
  b.Add(0, 0, kWidth, kHeight, kWidth, 0);
  b.Link();
  return b;
}

Batch Small50() {
  Batch b;
  for (int y = 0; y + 50 <= kHeight; y += 53)
    for (int x = 25; x + 25 <= kWidth; x += 61) b.Add(x, y, x - 25, y + 50, x + 25, y + 50);
  b.Link();
  return b;
}

int PixelsOf(Batch& batch, TriangleHandler handler) {
  Screen& s = TheScreen();
  std::fill(s.frame.begin(), s.frame.end(), 0);
  std::fill(s.depth.begin(), s.depth.end(), 0);
  batch.Draw(handler, 1);
  return s.CountChanged(0);
}

// Megapixels per second of one handler over a batch. Screen-door handlers
// are counted by the pixels they consider (the triangle's area).
void HandlerThroughput(benchmark::State& state, TriangleHandler handler, Batch (*make)()) {
  Batch batch = make();
  const int area = PixelsOf(batch, AffineUnlit);
  int32_t z = 2;
  for (auto _ : state) {
    batch.Draw(handler, z++);
    benchmark::ClobberMemory();
  }
  state.counters["Mpx"] = benchmark::Counter(area / 1e6, benchmark::Counter::kIsIterationInvariantRate);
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

// The per-pixel work of the fast spans with nothing else: packed step and
// mask, texel fetch, transparency test, optional shade lookup, store.
template <bool kLit>
void __attribute__((noinline)) ReferenceLoop(uint8_t* const* rows, const uint8_t* texels, const uint8_t* shadeRow,
                                             uint32_t uvStep, uint32_t uvDx) {
  uint32_t uv = 0;
  for (int y = 0; y < kHeight; ++y) {
    uv = (uv + uvStep) & 0x7FFF7FFFu;
    uint8_t* out = rows[y];
    uint32_t w = uv;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t t = texels[((w >> 17) & 0x3F80u) | ((w >> 8) & 0x7Fu)];
      if (t != 0) out[x] = kLit ? shadeRow[t] : t;
      w = (w + uvDx) & 0x7FFF7FFFu;
    }
  }
}

// Runs the handler and the reference alternately and reports both rates and
// handler / reference.
template <bool kLit>
void FastSpanAgainstReference(benchmark::State& state) {
  Screen& s = TheScreen();
  Batch batch = FullScreen();
  const TriangleHandler handler = kLit ? AffineFlat : AffineUnlit;
  const int pixels = PixelsOf(batch, handler);
  const uint8_t* shadeRow = s.ShadeTable() + 12 * 256;
  const auto [handlerRate, referenceRate] = AlternatingRates(
      state, [&] { batch.Draw(handler, 1); }, pixels,
      [&] { ReferenceLoop<kLit>(s.rows.data(), s.texels.data(), shadeRow, 0x00800000, 0x00000080); },
      double(kWidth) * kHeight);
  state.counters["handler_Mpx/s"] = handlerRate;
  state.counters["reference_Mpx/s"] = referenceRate;
  state.counters["ratio"] = handlerRate / referenceRate;
}
BENCHMARK_TEMPLATE(FastSpanAgainstReference, false)->Name("FastSpanVsReference/unlit")->MinTime(0.5);
BENCHMARK_TEMPLATE(FastSpanAgainstReference, true)->Name("FastSpanVsReference/flat")->MinTime(0.5);

// 8-pixel triangles (rows of 3 and 5) through polygon slot 144, flat-lit.
void SmallTrianglesThroughSlot144(benchmark::State& state) {
  TheScreen();
  Batch batch(1);
  for (int y = 0; y + 2 <= kHeight; y += 3)
    for (int x = 1; x + 4 <= kWidth; x += 6) batch.Add(x, y, x - 1, y + 2, x + 4, y + 2);
  batch.Link();
  const int pixels = PixelsOf(batch, AffineFlat);
  const PrimitiveSlot slot = kPlainPrimitives[SlotIndex(144)];
  for (auto _ : state) {
    for (Batch::Triangle& t : batch.triangles) slot(t.record(), 0);
    benchmark::ClobberMemory();
  }
  const double count = double(batch.triangles.size());
  state.counters["triangles"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pixels/triangle"] = pixels / count;
}
BENCHMARK(SmallTrianglesThroughSlot144);

// The flat untextured fill (slot 112) over the whole screen against memset
// of the same pixels; both alternate inside one loop.
void FlatFillAgainstMemset(benchmark::State& state) {
  Screen& s = TheScreen();
  static uint8_t storage[sizeof(PolygonRecord) + 3 * sizeof(VertexRecord*)];
  VertexRecord v[4] = {};
  const int xs[4] = {0, 0, kWidth, kWidth}, ys[4] = {0, kHeight, kHeight, 0};
  MaterialRecord material{};
  material.colour = 0x40;
  std::vector<uint8_t> rampBlock(kRampSlots + 512, 1);
  gColour.rampMap = rampBlock.data() + ((256 - (reinterpret_cast<uintptr_t>(rampBlock.data()) & 255)) & 255);
  auto* polygon = reinterpret_cast<PolygonRecord*>(storage);
  polygon->material = &material;
  polygon->shade = 5 << 16;
  polygon->vertexCount = 4;
  for (int i = 0; i < 4; ++i) {
    v[i].screenX = xs[i] << 16;
    v[i].screenY = ys[i] << 16;
    polygon->vertices[i] = &v[i];
  }
  const PrimitiveSlot fill = kPlainPrimitives[SlotIndex(112)];
  std::fill(s.frame.begin(), s.frame.end(), 0);
  fill(polygon, 0);
  const int pixels = s.CountChanged(0);
  const auto [fillRate, memsetRate] = AlternatingRates(
      state, [&] { fill(polygon, 0); }, pixels,
      [&] {
        for (int y = 0; y < kHeight; ++y) std::memset(s.rows[y], 0x33, kWidth);
      },
      double(kWidth) * kHeight);
  state.counters["fill_Mpx/s"] = fillRate;
  state.counters["memset_Mpx/s"] = memsetRate;
  state.counters["ratio"] = fillRate / memsetRate;
}
BENCHMARK(FlatFillAgainstMemset)->MinTime(0.5);

int RegisterHandlers() {
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (h.features.perspective) continue;
    benchmark::RegisterBenchmark((std::string("FullScreen/") + h.name).c_str(), HandlerThroughput, h.handler,
                                 FullScreen);
    benchmark::RegisterBenchmark((std::string("Triangles50/") + h.name).c_str(), HandlerThroughput, h.handler,
                                 Small50);
  }
  return 0;
}
const int kRegistered = RegisterHandlers();

}  // namespace
