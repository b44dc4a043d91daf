// The perspective handlers on full-screen and 50 x 50 triangles whose depth
// runs from 1 at their left to 3 at their right (every span perspective):
// each timed in turn with its affine twin (same lighting, translucency and
// depth) on the same triangles, and with a minimal loop doing its family's
// per-pixel work over full rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "raster/handlers.h"
#include "../report.h"
#include "minimal.h"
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
  Features twinFeatures = perspective->features;
  twinFeatures.projection = Projection::kAffine;
  const HandlerInfo* twin = FindHandler(twinFeatures);
  Batch batch = make();
  const int area = PixelsOf(batch, AffineUnlit);
  DepthPasses z;
  const auto [perspectiveRate, affineRate] = AlternatingRates(
      state, [&] { batch.Draw(perspective->handler, z.Next()); }, area, [&] { batch.Draw(twin->handler, z.Next()); }, area);
  Report(state, {"Mpx/s", "affine twin", 0.7}, perspectiveRate, affineRate);
}

// The minimal loop of each perspective handler's family.
struct FamilyLoop {
  Features features;
  MinimalLoop loop;
};
#define RAMP8_MINIMAL_LOOP(name, ...) {features::name, [](Screen& s) { MinimalPerspective<features::name>(s); }},
const FamilyLoop kFamilyLoops[16] = {RAMP8_PERSPECTIVE_HANDLERS(RAMP8_MINIMAL_LOOP)};
#undef RAMP8_MINIMAL_LOOP

MinimalLoop MinimalOf(const Features& f) {
  for (const FamilyLoop& l : kFamilyLoops)
    if (l.features == f) return l.loop;
  return nullptr;
}

int RegisterPerspective() {
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    benchmark::RegisterBenchmark((std::string("Minimal/FullScreen/") + h.name).c_str(), HandlerAgainstMinimal,
                                 h.handler, RecedingFullScreen, MinimalOf(h.features), ReportRow{"Mpx/s", "minimal loop", 0.8})
        ->MinTime(0.2);
    // The unlit depth-tested family on 50 x 50 triangles: 350 Mpx/s and 0.8
    // of its loop.
    const bool unlitDepth = h.handler == PerspectiveUnlitDepth;
    benchmark::RegisterBenchmark((std::string("Minimal/Triangles50/") + h.name).c_str(), HandlerAgainstMinimal,
                                 h.handler, Receding50, MinimalOf(h.features),
                                 unlitDepth ? ReportRow{"Mpx/s", "minimal loop", 0.8, 350} : ReportRow{"Mpx/s", "minimal loop"})
        ->MinTime(0.2);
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
