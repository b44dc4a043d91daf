// The 8-bit colour table rebuild through the octree against the same lookups
// answered by plain search over the candidates, timed in turn in one run; and
// image conversion with and without error diffusion.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "colour/internal.h"
#include "device/device.h"
#include "entry/alloc.h"
#include "entry/entry.h"
#include "../report.h"

namespace {

using Clock = std::chrono::steady_clock;

HostContext gContext;

// The palette and tables as an 8-bit open on a display without a palette.
void OpenColour(float gamma) {
  SetHostContext(&gContext);
  gContext.device.sizeLimitA = gContext.device.sizeLimitB = 256;
  SetPalette(DriverPalette{});
  SetGamma(gamma);
  LoadInitialPalette();
  static DeviceRecord device;
  if (!ShadeTable()) InstallBaseTable(&device, 0, 0, 8, 0);
}

// Plain search in candidate order, the earlier winning ties, as the leaves do.
struct PlainSearch {
  uint8_t linear[256][3];
  int candidates[256];
  int count = 0;

  PlainSearch() {
    for (int i = 0; i < 256; ++i) {
      uint8_t c[3] = {GammaTable()[Palette().red[i]], GammaTable()[Palette().green[i]], GammaTable()[Palette().blue[i]]};
      if (GetMatchState(i) != 2) continue;
      bool duplicate = false;
      for (int j = 0; j < count && !duplicate; ++j) duplicate = std::memcmp(linear[j], c, 3) == 0;
      if (duplicate) continue;
      std::memcpy(linear[count], c, 3);
      candidates[count++] = i;
    }
  }
  int Distance(int entry, const int* q) const {
    const uint8_t c[3] = {GammaTable()[Palette().red[entry]], GammaTable()[Palette().green[entry]],
                          GammaTable()[Palette().blue[entry]]};
    return (c[0] - q[0]) * (c[0] - q[0]) + (c[1] - q[1]) * (c[1] - q[1]) + (c[2] - q[2]) * (c[2] - q[2]);
  }
  int Nearest(int r, int g, int b) const {
    int best = 0;
    for (int i = 1; i < count; ++i) {
      const uint8_t* x = linear[best];
      const uint8_t* c = linear[i];
      int value = (2 * r - c[0] - x[0]) * (x[0] - c[0]) + (2 * g - c[1] - x[1]) * (x[1] - c[1]) +
                  (2 * b - c[2] - x[2]) * (x[2] - c[2]);
      if (value < 0) best = i;
    }
    return candidates[best];
  }
};

// The rebuild's 4640 + 8192 queries, generated the way the rebuild makes
// them, each answered by plain search.
// Queries are kept (ramp map order, then shade table order) for the check.
void PlainRebuild(const PlainSearch& search, uint8_t* rampMap, uint8_t* shadeTable, int (*queries)[3]) {
  uint8_t triples[32 * 3];
  for (int ramp = 0; ramp < kRampSlots / 32; ++ramp) {
    MakeRampShades(ramp, triples);
    for (int j = 0; j < 32; ++j) {
      const int slot = RampSlotOf(ramp, j);
      int* q = queries[slot];
      q[0] = triples[3 * j], q[1] = triples[3 * j + 1], q[2] = triples[3 * j + 2];
      rampMap[slot] = static_cast<uint8_t>(search.Nearest(q[0], q[1], q[2]));
    }
  }
  int base[3];
  RampBaseBytes(base);
  for (int p = 0; p < 256; ++p) {
    const uint8_t linear[3] = {GammaTable()[Palette().red[p]], GammaTable()[Palette().green[p]], GammaTable()[Palette().blue[p]]};
    for (int s = 0; s < 32; ++s) {
      int* lit = queries[kRampSlots + s * 256 + p];
      LitColour(linear, ShadePosition(s), RampKnee(), base, lit);
      shadeTable[s * 256 + p] = static_cast<uint8_t>(search.Nearest(lit[0], lit[1], lit[2]));
    }
  }
}

// Counter speedup = plain-search time / rebuild time. Each iteration times a
// rebuild (which starts from a reset tree) and then the plain lookups, so both
// see the same cache state; the reported time is the rebuild's alone.
void BM_RebuildColourTables8(benchmark::State& state) {
  OpenColour(state.range(0) ? std::bit_cast<float>(0x400CCCCDu) : 1.0f);
  ResetColourMatching();
  PlainSearch search;
  std::vector<uint8_t> rampMap(kRampSlots), shadeTable(8192);
  std::vector<int[3]> queries(kRampSlots + 8192);
  Clock::duration rebuildTime{}, plainTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    RebuildColourTables();
    auto t1 = Clock::now();
    PlainRebuild(search, rampMap.data(), shadeTable.data(), queries.data());
    auto t2 = Clock::now();
    rebuildTime += t1 - t0;
    plainTime += t2 - t1;
    benchmark::DoNotOptimize(shadeTable.data());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // Both answer at the smallest distance, or the comparison means nothing.
  // They may differ on ties: pruning a child keeps the candidate that is at
  // least as near everywhere in its box, not the lower index.
  int ties = 0;
  for (int i = 0; i < kRampSlots + 8192; ++i) {
    int plain = i < kRampSlots ? rampMap[i] : shadeTable[i - kRampSlots];
    int tree = i < kRampSlots ? RampMap()[i] : ShadeTable()[i - kRampSlots];
    if (plain == tree) continue;
    if (search.Distance(plain, queries[i]) != search.Distance(tree, queries[i])) {
      state.SkipWithError("plain search and the octree disagree");
      return;
    }
    ++ties;
  }
  state.counters["ties"] = ties;
  // Rebuilds per second, against the plain search's.
  Report(state, {"rebuilds/s", "plain search"}, state.iterations() / std::chrono::duration<double>(rebuildTime).count(),
         state.iterations() / std::chrono::duration<double>(plainTime).count());
}
BENCHMARK(BM_RebuildColourTables8)->ArgName("gamma22")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 256 x 256 24-bit picture: smooth gradients with a little noise.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(256 * 256 * 3);
  RasterRecord record{};
  Picture() {
    std::mt19937 random(1);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        uint8_t* p = &pixels[(y * 256 + x) * 3];
        p[0] = static_cast<uint8_t>(std::min(255u, x + (random() & 7)));
        p[1] = static_cast<uint8_t>(std::min(255u, y + (random() & 7)));
        p[2] = static_cast<uint8_t>(std::min(255u, ((x + y) >> 1) + (random() & 7)));
      }
    record.pixels = pixels.data();
    record.width = record.height = 256;
    record.stride = 256 * 3;
    record.depth = 24;
  }
};

// Arg 0: flags (0 direct, 1 diffused, 3 diffused display values);
// arg 1: 1 resets the tree before every image (a cold search).
void BM_ConvertImage24(benchmark::State& state) {
  OpenColour(1.0f);
  RebuildColourTables();
  Picture picture;
  const int flags = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (cold) ResetColourMatching();
    RasterRecord out{};
    RasterRecord* answer = ConvertImage(&picture.record, &out, flags);
    benchmark::DoNotOptimize(answer);
    DriverFree(out.pixels);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Report(state, {"Mpx/s", ""}, 256.0 * 256 * state.iterations() / 1e6 / seconds);
}
BENCHMARK(BM_ConvertImage24)
    ->ArgNames({"flags", "cold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
