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

// Why targets of the perspective rows are out of reach on i386.
constexpr const char* kPerspectivePixel =
    "a perspective pixel adds to the affine one two step-table reads, the denominator's two differences and "
    "its renormalisation test: the unlit loop is 25 instructions a pixel against its twin's 12, and these "
    "twins are the fastest affine loops";
constexpr const char* kPerspectiveRows =
    "every row of a 25-pixel span also pays four 32-bit divisions (u and v at both ends) and a span setup of "
    "about 160 instructions around eight dependent x87 products: about 11 instructions a pixel the affine rows "
    "do not have";

constexpr const char* kJitteredPixel =
    "the jittered sample adds ten instructions a pixel (the noise byte into v and u before the texel address) "
    "to the loop's 25, so the loop gains about 1.2 over the C++ span, from 1.19 to 1.21 between runs";

// Unlit or flat, fast sampling, no screen door.
bool Plain(const Features& f) { return !f.jitter() && !f.screenDoor && !f.smooth(); }

// The families whose full-screen ratio to the affine twin misses its target:
// unlit and flat (0.6), the screen-door ones but the smooth depth-tested one
// (0.7).
bool MissesTwinOnFullScreen(const Features& f) {
  if (Plain(f) && !f.depth) return true;
  return f.screenDoor && !(f.smooth() && f.depth);
}

// The targets of a PerspectiveVsAffine row: the ratio to the twin (0.6 for
// the unlit and flat families on the full screen, 0.7 otherwise); against an
// earlier run, 1.2 times its figure on the full screen for every family and
// 1.3 on 50 x 50 triangles for the depth-tested unlit and flat ones.
ReportRow TwinRow(const Features& f, bool fullScreen) {
  const bool plain = Plain(f);
  ReportRow row{"Mpx/s", "affine twin", fullScreen && plain && !f.depth ? 0.6 : 0.7};
  row.changeTarget = fullScreen ? 1.2 : plain && f.depth ? 1.3 : 0;
  row.expectedMiss = !fullScreen                 ? kPerspectiveRows
                     : MissesTwinOnFullScreen(f) ? kPerspectivePixel
                     : f.jitter() && !f.depth    ? kJitteredPixel
                                                 : "";
  return row;
}

// Megapixels per second of a perspective handler and its affine twin on the
// same batch, alternating, and their ratio. Screen-door handlers count the
// pixels they consider (the triangles' area).
void PerspectiveAgainstAffine(benchmark::State& state, const HandlerInfo* perspective, Batch (*make)(),
                              bool fullScreen) {
  Features twinFeatures = perspective->features;
  twinFeatures.projection = Projection::kAffine;
  const HandlerInfo* twin = FindHandler(twinFeatures);
  Batch batch = make();
  const int area = PixelsOf(batch, AffineUnlit);
  DepthPasses z;
  const auto [perspectiveRate, affineRate] = AlternatingRates(
      state, [&] { batch.Draw(perspective->handler, z.Next()); }, area, [&] { batch.Draw(twin->handler, z.Next()); }, area);
  Report(state, TwinRow(perspective->features, fullScreen), perspectiveRate, affineRate);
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
                                 h.handler, RecedingFullScreen, MinimalOf(h.features),
                                 ReportRow{"Mpx/s", "minimal loop", 0.8})
        ->MinTime(0.2);
    // The unlit depth-tested family on 50 x 50 triangles: 350 Mpx/s and 0.8
    // of its loop.
    ReportRow small{"Mpx/s", "minimal loop"};
    if (h.features == features::PerspectiveUnlitDepth) small = {"Mpx/s", "minimal loop", 0.8, 350, 0, kPerspectiveRows};
    benchmark::RegisterBenchmark((std::string("Minimal/Triangles50/") + h.name).c_str(), HandlerAgainstMinimal,
                                 h.handler, Receding50, MinimalOf(h.features), small)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark((std::string("PerspectiveVsAffine/FullScreen/") + h.name).c_str(),
                                 PerspectiveAgainstAffine, &h, RecedingFullScreen, true)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark((std::string("PerspectiveVsAffine/Triangles50/") + h.name).c_str(),
                                 PerspectiveAgainstAffine, &h, Receding50, false)
        ->MinTime(0.2);
  }
  return 0;
}
const int kRegistered = RegisterPerspective();

}  // namespace
