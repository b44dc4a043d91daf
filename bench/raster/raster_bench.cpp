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
#include "screen.h"
#include "raster/raster.h"

namespace {

using namespace bench_raster;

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
