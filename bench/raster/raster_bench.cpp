// Rasterizer throughput: every affine handler on full-screen 640 x 480 and on
// 50 x 50 triangles against a minimal loop doing its per-pixel work over full
// rows, 8-pixel triangles through polygon slot 144 against a plain scanline
// rasterizer, and the flat untextured fill against memset.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "colour/colour.h"
#include "device/device.h"
#include "raster/handlers.h"
#include "../report.h"
#include "minimal.h"
#include "screen.h"
#include "raster/raster.h"

namespace {

using namespace bench_raster;

// The minimal loop of an affine handler.
template <Lighting kLight, bool kJitter, bool kScreenDoor, bool kDepth>
void MinimalFor(Screen& s) {
  if constexpr (!kJitter && !kScreenDoor && kLight != Lighting::kSmooth) {
    MinimalFast<kLight, kDepth>(s, 0x00800000, 0x00000080);
  } else {
    MinimalNoise<kLight, kJitter, kScreenDoor, kDepth>(s, 0x00000080);
  }
}

MinimalLoop MinimalOf(const Features& f) {
  constexpr Lighting U = Lighting::kUnlit, F = Lighting::kFlat, S = Lighting::kSmooth;
  // Indexed by lighting, jitter, screen door, depth.
  static const MinimalLoop loops[3][2][2][2] = {
      {{{MinimalFor<U, false, false, false>, MinimalFor<U, false, false, true>},
        {MinimalFor<U, false, true, false>, MinimalFor<U, false, true, true>}},
       {{MinimalFor<U, true, false, false>, MinimalFor<U, true, false, true>}, {nullptr, nullptr}}},
      {{{MinimalFor<F, false, false, false>, MinimalFor<F, false, false, true>},
        {MinimalFor<F, false, true, false>, MinimalFor<F, false, true, true>}},
       {{MinimalFor<F, true, false, false>, MinimalFor<F, true, false, true>}, {nullptr, nullptr}}},
      {{{MinimalFor<S, false, false, false>, MinimalFor<S, false, false, true>},
        {MinimalFor<S, false, true, false>, MinimalFor<S, false, true, true>}},
       {{nullptr, nullptr}, {nullptr, nullptr}}},
  };
  return loops[static_cast<int>(f.lighting)][f.jitter()][f.screenDoor][f.depth];
}

// 8-pixel triangles (rows of 3 and 5) through polygon slot 144, flat-lit,
// against the plain rasterizer drawing the same triangles: 0.9 of it and 13
// M triangles/s, and against an earlier run 1.3 times its figure.
void SmallTrianglesThroughSlot144(benchmark::State& state) {
  Screen& s = TheScreen();
  Batch batch(1);
  for (int y = 0; y + 2 <= kHeight; y += 3)
    for (int x = 1; x + 4 <= kWidth; x += 6) batch.Add(x, y, x - 1, y + 2, x + 4, y + 2);
  batch.Link();
  const PrimitiveSlot slot = kPlainPrimitives[PrimitiveNumber(kSlotTextured)];
  const uint8_t* shadeRow = s.ShadeTable() + 12 * 256;
  const double count = double(batch.triangles.size());
  const auto [slotRate, plainRate] = AlternatingRates(
      state,
      [&] {
        for (Batch::Triangle& t : batch.triangles) slot(t.record(), 0);
      },
      count,
      [&] {
        for (Batch::Triangle& t : batch.triangles)
          PlainTriangle(s.rows.data(), s.texels.data(), shadeRow, &t.v[0], &t.v[1], &t.v[2]);
      },
      count);
  Report(state,
         {"M triangles/s", "plain rasterizer", 0.9, 13, 1.3,
          "459 instructions a triangle against the plain rasterizer's 383 (callgrind): the ratio moves between "
          "0.89 and 0.94 with where the code lands, the plain loop's own speed moving with it"},
         slotRate, plainRate);
}
BENCHMARK(SmallTrianglesThroughSlot144)->MinTime(0.5);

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
  DrawTables tables = CurrentDrawTarget().tables;
  tables.rampMap = rampBlock.data() + ((256 - (reinterpret_cast<uintptr_t>(rampBlock.data()) & 255)) & 255);
  SetDrawTables(tables);
  auto* polygon = reinterpret_cast<PolygonRecord*>(storage);
  polygon->material = &material;
  polygon->shade = 5 << 16;
  polygon->vertexCount = 4;
  for (int i = 0; i < 4; ++i) {
    v[i].screenX = xs[i] << 16;
    v[i].screenY = ys[i] << 16;
    polygon->vertices[i] = &v[i];
  }
  const PrimitiveSlot fill = kPlainPrimitives[PrimitiveNumber(kSlotFill)];
  std::fill(s.frame.begin(), s.frame.end(), 0);
  fill(polygon, 0);
  const int pixels = s.CountChanged(0);
  const auto [fillRate, memsetRate] = AlternatingRates(
      state, [&] { fill(polygon, 0); }, pixels,
      [&] {
        for (int y = 0; y < kHeight; ++y) std::memset(s.rows[y], 0x33, kWidth);
      },
      double(kWidth) * kHeight);
  Report(state, {"Mpx/s", "memset of the rows"}, fillRate, memsetRate);
}
BENCHMARK(FlatFillAgainstMemset)->MinTime(0.5);

int RegisterHandlers() {
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (h.features.perspective()) continue;
    // Unlit and flat fast spans: 0.9 of their loop on the full screen, 0.85 on
    // 50 x 50 triangles; the jittered, screen-door and smooth ones 0.8.
    const Features& f = h.features;
    const bool fastFamily = !f.jitter() && !f.screenDoor && f.lighting != Lighting::kSmooth;
    const double fullTarget = fastFamily ? (f.depth ? 0 : 0.9) : 0.8;
    const double smallTarget = fastFamily && !f.depth ? 0.85 : 0;
    benchmark::RegisterBenchmark((std::string("Minimal/FullScreen/") + h.name).c_str(), HandlerAgainstMinimal,
                                 h.handler, FullScreen, MinimalOf(f), ReportRow{"Mpx/s", "minimal loop", fullTarget})
        ->MinTime(0.2);
    benchmark::RegisterBenchmark((std::string("Minimal/Triangles50/") + h.name).c_str(), HandlerAgainstMinimal,
                                 h.handler, Small50, MinimalOf(f), ReportRow{"Mpx/s", "minimal loop", smallTarget})
        ->MinTime(0.2);
  }
  return 0;
}
const int kRegistered = RegisterHandlers();

}  // namespace
