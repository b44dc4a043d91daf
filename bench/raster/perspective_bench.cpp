// The perspective handlers on full-screen and 50 x 50 triangles whose depth
// runs from 1 at their left to 3 at their right (every span perspective),
// each timed in turn with its affine twin (same lighting, translucency and
// depth) on the same triangles; and the unlit depth-tested family against a
// minimal loop doing the same per-pixel work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "raster/handlers.h"
#include "screen.h"

namespace {

using namespace bench_raster;

// Triangles nearer on their left: 50 x 50 ones with cameraZ 2 at the top, 1
// bottom left and 3 bottom right; the full screen with 1 at x = 0 and 3 at
// x = 640.
Batch Receding50() {
  Batch b = Small50();
  b.Depths(2, 1, 3);
  return b;
}

Batch RecedingFullScreen() {
  Batch b = FullScreen();
  const float z[2][3] = {{1, 1, 3}, {1, 3, 3}};
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 3; ++i) b.triangles[t].v[i].cameraZ = z[t][i];
  return b;
}

// Megapixels per second of a perspective handler and its affine twin on the
// same batch, alternating, and their ratio. Screen-door handlers count the
// pixels they consider (the triangles' area).
void PerspectiveAgainstAffine(benchmark::State& state, const HandlerInfo* perspective, Batch (*make)()) {
  HandlerFeatures twinFeatures = perspective->features;
  twinFeatures.perspective = false;
  const HandlerInfo* twin = FindHandler(twinFeatures);
  Batch batch = make();
  const int area = PixelsOf(batch, AffineUnlit);
  int32_t z = 2;
  const auto [perspectiveRate, affineRate] = AlternatingRates(
      state, [&] { batch.Draw(perspective->handler, z++); }, area, [&] { batch.Draw(twin->handler, z++); }, area);
  state.counters["perspective_Mpx/s"] = perspectiveRate;
  state.counters["affine_Mpx/s"] = affineRate;
  state.counters["ratio"] = perspectiveRate / affineRate;
}

// The per-pixel work of texFamilyDepth with nothing around it, over full
// 640-pixel rows: two step-table reads and additions, the denominator step
// and its renormalisation test, the index lookup, the texel fetch and test,
// the 16-bit depth test and the stores.
void __attribute__((noinline)) PerspectiveReferenceLoop(uint8_t* const* rows, uint32_t* depth, const uint8_t* texels) {
  const int32_t* const exp2 = gSpanTables.exp2Table;
  const uint16_t* const stepIndex = gSpanTables.stepIndex;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* out = rows[y];
    uint32_t* d = depth + y * kWidth;
    uint32_t v = 0, u = 0, z = 0x100000u;
    uint32_t denom = 0xC0000000u, step = 0x00400000u;
    const uint32_t step2 = 0x1000u;
    const int32_t* vSteps = exp2 + 1500;
    const int32_t* uSteps = exp2 + 1600;
    int index = 300;
    for (int x = 0; x < kWidth; ++x) {
      v += static_cast<uint32_t>(vSteps[index]);
      u += static_cast<uint32_t>(uSteps[index]);
      denom -= step;
      if (static_cast<int32_t>(denom) >= 0) {
        denom <<= 1;
        step <<= 1;
        vSteps -= 256;
        uSteps -= 256;
      }
      step -= step2;
      index = stepIndex[denom >> 23];
      const uint8_t t = texels[((v >> 25) << 7) | (u >> 25)];
      if (t != 0 && (d[x] >> 16) <= (z >> 16)) {
        d[x] = z;
        out[x] = t;
      }
      z += 0x100;
    }
  }
}

void PerspectiveDepthAgainstReference(benchmark::State& state) {
  Screen& s = TheScreen();
  Batch batch = Receding50();
  const int pixels = PixelsOf(batch, PerspectiveUnlitDepth);
  int32_t z = 2;
  const auto [handlerRate, referenceRate] = AlternatingRates(
      state, [&] { batch.Draw(PerspectiveUnlitDepth, z++); }, pixels,
      [&] {
        std::memset(s.depth.data(), 0, s.depth.size() * 4);
        PerspectiveReferenceLoop(s.rows.data(), s.depth.data(), s.texels.data());
      },
      double(kWidth) * kHeight);
  state.counters["handler_Mpx/s"] = handlerRate;
  state.counters["reference_Mpx/s"] = referenceRate;
  state.counters["ratio"] = handlerRate / referenceRate;
}
BENCHMARK(PerspectiveDepthAgainstReference)->Name("PerspectiveDepthVsReference/Triangles50")->MinTime(0.5);

int RegisterPerspective() {
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective) continue;
    benchmark::RegisterBenchmark((std::string("PerspectiveVsAffine/FullScreen/") + h.name).c_str(),
                                 PerspectiveAgainstAffine, &h, RecedingFullScreen)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark((std::string("PerspectiveVsAffine/Triangles50/") + h.name).c_str(),
                                 PerspectiveAgainstAffine, &h, Receding50)
        ->MinTime(0.2);
  }
  return 0;
}
const int kRegistered = RegisterPerspective();

}  // namespace
