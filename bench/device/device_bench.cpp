// Fills against memset of the same bytes, timed in turn in one run so the
// ratio compares like with like; and the clipping perspective transform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "device/device.h"
#include "entry/alloc.h"
#include "raster/raster.h"
#include "../report.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// The base table at 8 bits, as open installs it, once for the process.
void InstallEightBits() {
  static DeviceRecord device;
  static const int installed = InstallBaseTable(&device, kWidth, kHeight, 8, 0);
  (void)installed;
}

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight + 64);
  std::vector<uint8_t*> rows = std::vector<uint8_t*>(kHeight);
  RasterRecord raster{};
  CameraRecord camera{};

  Frame() {
    uint8_t* top = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pixels.data()) + 63) & ~uintptr_t{63});
    raster.pixels = top;
    raster.width = kWidth;
    raster.height = kHeight;
    raster.stride = kWidth;
    for (int y = 0; y < kHeight; ++y) rows[y] = top + y * kWidth;
    camera.raster = &raster;
    camera.rowTable = rows.data();
    camera.width = kWidth;
    camera.height = kHeight;
    camera.backgroundIndex = 0x37;
    InstallEightBits();
    BeginCamera(&camera, 0);
  }
};

using Clock = std::chrono::steady_clock;

// Counter ratio = memset time / routine time over the same bytes: 1.0 is
// memset's speed. Each iteration times a block of routine calls and then a
// block of memsets, so both see the same cache state and clock overhead; the
// reported time and bytes per second are the routine's alone.
template <typename Routine>
void Alternate(benchmark::State& state, uint8_t* target, size_t bytes, int value, Routine routine) {
  constexpr int kBlock = 16;
  Clock::duration routineTime{}, memsetTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      routine();
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      std::memset(target, value, bytes);
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    routineTime += t1 - t0;
    memsetTime += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock * bytes));
  const double total = double(state.iterations()) * kBlock * double(bytes) / 1e9;
  Report(state, {"GB/s", "memset", 0.9}, total / std::chrono::duration<double>(routineTime).count(),
         total / std::chrono::duration<double>(memsetTime).count());
}

void BM_FillRectVsMemset(benchmark::State& state) {
  Frame frame;
  RectRecord rect{0, 0, kWidth, kHeight};
  Alternate(state, frame.raster.pixels, kWidth * kHeight, 0x37, [&] { FillRect(&frame.camera, &rect); });
}
BENCHMARK(BM_FillRectVsMemset)->UseManualTime();

void BM_ClearDepthRectVsMemset(benchmark::State& state) {
  InstallEightBits();
  if (!GrowDepthBuffer(kWidth, kHeight)) {
    state.SkipWithError("no depth buffer");
    return;
  }
  RectRecord rect{0, 0, kWidth, kHeight};
  Alternate(state, CurrentDrawTarget().depth.buffer, 4 * kWidth * kHeight, 0, [&] { ClearDepthRect(&rect); });
}
BENCHMARK(BM_ClearDepthRectVsMemset)->UseManualTime();

void BM_TransformPerspectiveClip(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<VertexRecord> vertices(count);
  for (int i = 0; i < count; ++i) {
    // A spread over the view with some outside, so both paths run.
    vertices[i].position[0] = static_cast<float>((i * 37) % 200 - 100) * 0.01f;
    vertices[i].position[1] = static_cast<float>((i * 53) % 200 - 100) * 0.01f;
    vertices[i].position[2] = static_cast<float>((i * 29) % 100) * 0.05f;
  }
  MatrixRecord m{};
  m.axis[0][0] = 0.8f;
  m.axis[0][2] = 0.6f;
  m.axis[1][1] = 1.0f;
  m.axis[2][0] = -0.6f;
  m.axis[2][2] = 0.8f;
  m.translation[2] = 4.0f;
  CameraRecord camera{};
  camera.projection = 1;
  camera.scaleX = camera.scaleY = 320.0f * 65536.0f;
  camera.nearZ = 1.0f;
  camera.farZ = 100.0f;
  camera.depthOffset = 1.0f;
  camera.depthScale = 65536.0f;
  const auto start = Clock::now();
  for (auto _ : state) {
    TransformVertices(vertices.data(), count, &m, &camera, 2);
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * count);
  Report(state, {"M vertices/s", "", 0, 200}, double(state.iterations()) * count / seconds / 1e6);
}
BENCHMARK(BM_TransformPerspectiveClip)->Arg(1000);

}  // namespace
