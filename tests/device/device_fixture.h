// A host context with the base table installed, torn down with a leak check.
#pragma once

#include <gtest/gtest.h>

#include "colour/colour.h"
#include "device/internal.h"
#include "entry/alloc.h"
#include "entry/entry.h"
#include "raster/raster.h"

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(8); }

  void Install(int depth) {
    AllocResetHooks();
    ResetDevice();
    ResetColour();
    baseline_ = AllocLiveBlocks();
    context_ = HostContext{};
    SetHostContext(&context_);
    installed_ = InstallBaseTable(&context_.device, 640, 480, depth, 0);
  }

  // The render depth is the one the base installation records: a case at
  // another depth installs again (which starts the depth buffer afresh).
  void InstallAt(int depth) {
    ReleaseBaseTable();
    installed_ = InstallBaseTable(&context_.device, 640, 480, depth, 0);
  }

  void TearDown() override {
    AllocResetHooks();
    ReleaseBaseTable();
    EXPECT_EQ(AllocLiveBlocks(), baseline_) << "blocks left after the release";
    ResetEntry();
  }

  DeviceRecord& device() { return context_.device; }
  static const DrawTarget& Target() { return CurrentDrawTarget(); }

  HostContext context_{};
  long baseline_ = 0;
  int installed_ = 0;
};
#include <cstring>
#include <vector>

// A camera with its own frame buffer: rows of width * bytesPerPixel bytes
// with `guard` bytes on both sides, so a write outside a row shows.
struct TestCamera {
  CameraRecord camera{};
  RasterRecord raster{};
  std::vector<uint8_t> memory;
  std::vector<uint8_t*> rows;
  int guard = 0;
  int rowBytes = 0;

  TestCamera(int width, int height, int bytesPerPixel, int guardBytes, uint8_t sentinel) {
    guard = guardBytes;
    rowBytes = width * bytesPerPixel;
    const int stride = rowBytes + 2 * guard + 2;  // rows fall on varied alignments
    memory.assign(static_cast<size_t>(stride) * height + 16, sentinel);
    rows.resize(height);
    raster.width = width;
    raster.height = height;
    raster.depth = 8 * bytesPerPixel;
    raster.stride = stride;
    raster.pixels = memory.data() + guard;
    for (int y = 0; y < height; ++y) rows[y] = raster.pixels + y * stride;
    camera.width = width;
    camera.height = height;
    camera.raster = &raster;
    camera.rowTable = rows.data();
    camera.projection = 1;
  }

  // Byte i of row y, i from -guard to rowBytes + guard - 1.
  uint8_t At(int y, int i) const { return rows[y][i]; }
};
