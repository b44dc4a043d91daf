/*
 * Checks the base table that InstallBaseTable puts into a device record: which slots it fills,
 * which lookup tables it allocates at each pixel depth, how it fails and is released, and what its
 * colour and image routines return. The BaseTest cases start from the fixture's installation and
 * switch depth with InstallAt or a direct InstallBaseTable. BaseInstall does without the fixture
 * and owns its HostContext, so it can compare the whole context byte by byte. The tables live in
 * globals and the allocation hooks are shared too, so a test that sets hooks resets them before it
 * goes on.
 */
#include <cstring>

#include "colour/internal.h"
#include "device_fixture.h"

namespace {

using BaseTest = DeviceTest;

// An entry is k / j in 16.16, truncated towards zero: 5 / 3 * 65536 is 109226.67 and gives 109226,
// and -5 / 3 gives -109226, where rounding down would give -109227.
TEST_F(BaseTest, DivisionTableEntries) {
  ASSERT_EQ(installed_, 1);
  struct Case {
    int k, j;
    int32_t expected;
  } const cases[] = {
      {32, 1, 0x200000}, {-32, 1, -0x200000}, {5, 3, 109226}, {-5, 3, -109226},
      {-1, 3, -21845},   {0, 17, 0},          {31, 31, 65536}, {-7, 2, -229376},
      {1, 31, 2114},     {-32, 31, -67650},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Target().tables.divisionRow0[c.k * 32 + c.j], c.expected) << "k " << c.k << " j " << c.j;
  // Row 0 sits 32 rows into the block, so a negative k indexes backwards and stays inside: k -32,
  // j 1 is divisionRow0[-1023], element 1 of the block.
  EXPECT_EQ(Target().tables.divisionRow0 - gDevice.divisionTableBlock, 32 * 32);
}

// Every slot the base table owns, and not one byte more of the record.
TEST(BaseInstall, WritesItsSlotsAndNothingElse) {
  HostContext context;
  // A non-zero fill makes a stray write of 0 show up in the final comparison.
  std::memset(&context, 0xA5, sizeof context);
  SetHostContext(&context);
  // Copied after SetHostContext, so a difference found later comes from the installation and not
  // from registering the context.
  HostContext before = context;
  ASSERT_EQ(InstallBaseTable(&context.device, 640, 480, 8, 0), 1);
  DeviceRecord& d = context.device;
  EXPECT_EQ(d.beginCamera, BaseBeginCamera);
  EXPECT_EQ(d.fillRect, FillRect);
  EXPECT_EQ(d.copyBackdropRect, CopyBackdropRect);
  EXPECT_EQ(d.clearDepthRect, ClearDepthRect);
  EXPECT_EQ(d.packColour, PackColour);
  EXPECT_EQ(d.unpackColour, UnpackColour);
  EXPECT_EQ(d.shiftAddColour, ShiftAddColour);
  EXPECT_EQ(d.convertImage, ConvertImage);
  EXPECT_EQ(d.importBitmap, ImportBitmapNothing);
  EXPECT_EQ(d.copyCameraToRaster, CopyCameraToRaster);
  EXPECT_EQ(d.query, BaseQuery);
  EXPECT_EQ(d.control, BaseControl);
  EXPECT_EQ(d.releaseImagePixels, ReleaseImagePixels);
  EXPECT_EQ(d.closeBase, ReleaseBaseTable);
  EXPECT_EQ(d.refreshBackground, BaseRefreshBackground);
  EXPECT_EQ(d.nearestColour, NearestColourRgb);
  EXPECT_EQ(d.transformVertices, TransformVertices);
  EXPECT_EQ(d.shadeLevels, 32);
  EXPECT_EQ(d.pixelDepth, 8);
  EXPECT_EQ(d.importBitmap(nullptr, 0, nullptr), 0);
  // One index serves both sets; set B's slots lie 256 above set A's, hence the offset in the
  // second message.
  for (int offset : kPrimitiveOffsets) {
    EXPECT_EQ(d.setA[PrimitiveIndex(offset)], EmptyPrimitive) << offset;
    EXPECT_EQ(d.setB[PrimitiveIndex(offset)], EmptyPrimitive) << offset + 256;
  }
  EXPECT_EQ(EmptyPrimitive(nullptr, 0), 0);

  // Put back every word the base table owns; what is left must be as it was.
  const DeviceRecord& b = before.device;
  // A slot added to the base table needs a line here as well as an expectation above, or the
  // memcmp below fails.
  d.pixelDepth = b.pixelDepth;
  d.shadeLevels = b.shadeLevels;
  d.beginCamera = b.beginCamera;
  d.fillRect = b.fillRect;
  d.copyBackdropRect = b.copyBackdropRect;
  d.clearDepthRect = b.clearDepthRect;
  d.convertImage = b.convertImage;
  d.importBitmap = b.importBitmap;
  d.copyCameraToRaster = b.copyCameraToRaster;
  for (int offset : kPrimitiveOffsets) {
    d.setA[PrimitiveIndex(offset)] = b.setA[PrimitiveIndex(offset)];
    d.setB[PrimitiveIndex(offset)] = b.setB[PrimitiveIndex(offset)];
  }
  d.closeBase = b.closeBase;
  d.packColour = b.packColour;
  d.unpackColour = b.unpackColour;
  d.shiftAddColour = b.shiftAddColour;
  d.query = b.query;
  d.control = b.control;
  d.releaseImagePixels = b.releaseImagePixels;
  d.refreshBackground = b.refreshBackground;
  d.nearestColour = b.nearestColour;
  d.transformVertices = b.transformVertices;
  EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0);
  // No fixture cleans up here, so the global tables are freed by hand, and the host pointer is
  // cleared before the local context goes out of scope.
  ReleaseBaseTable();
  SetHostContext(nullptr);
}

// Tables start on a 256-byte boundary strictly inside their blocks, also when
// the block itself is aligned; the whole table is written (the sanitizer
// catches a block too small).
TEST_F(BaseTest, PerDepthTables) {
  struct Case {
    int depth;
    int shadeBytes;  // 0: no shade table
    bool rampMap;
  } const cases[] = {{8, 8192, true}, {16, 1024, false}, {15, 1024, false}, {1, 0, false}, {2, 0, false}};
  // The placement hook varies where a block falls relative to a 256-byte boundary; it is reset
  // straight after the installation.
  for (int placement : {-1, 0, 16, 128}) {
    for (const Case& c : cases) {
      ReleaseBaseTable();
      AllocSetHooks({0, 0, placement});
      ASSERT_EQ(InstallBaseTable(&device(), 0, 0, c.depth, 0), 1) << c.depth;
      AllocResetHooks();
      if (c.shadeBytes == 0) {
        // Depth 1 follows depths that do have a shade table, so a pointer left over from them
        // would fail here.
        EXPECT_EQ(gColour.shadeTable, nullptr) << c.depth;
      } else {
        ASSERT_NE(gColour.shadeTable, nullptr) << c.depth;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(gColour.shadeTable) & 255, 0u);
        // With the next check this leaves one valid address: for a block 16 bytes past a boundary
        // the table is at block + 240, and for an aligned block at block + 256, never at the block
        // itself.
        EXPECT_GT(gColour.shadeTable, gColour.shadeTableBlock);
        EXPECT_LE(gColour.shadeTable, gColour.shadeTableBlock + 256);
        std::memset(gColour.shadeTable, 0x11, c.shadeBytes);
      }
      if (c.rampMap) {
        ASSERT_NE(gColour.rampMap, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(gColour.rampMap) & 255, 0u);
        EXPECT_GT(gColour.rampMap, gColour.rampMapBlock);
        EXPECT_LE(gColour.rampMap, gColour.rampMapBlock + 256);
        std::memset(gColour.rampMap, 0x22, kRampSlots);
      } else {
        EXPECT_EQ(gColour.rampMap, nullptr) << c.depth;
      }
      EXPECT_EQ(device().pixelDepth, c.depth);
    }
  }
  ReleaseBaseTable();
  for (int depth : {0, 3, 24, 32}) EXPECT_EQ(InstallBaseTable(&device(), 0, 0, depth, 0), 0) << depth;
}

// Each allocation of the installation failing in turn answers 0; the release
// then frees what was made, and a repeated installation leaks nothing either.
TEST_F(BaseTest, AllocationFailures) {
  // Drops the fixture's own installation, so that the live count can be compared with baseline_
  // directly.
  ReleaseBaseTable();
  ASSERT_EQ(AllocLiveBlocks(), baseline_);
  // Depth 8 allocates a ramp map besides the shade table and depth 16 does not, so the two take
  // different allocation paths.
  for (int depth : {8, 16}) {
    AllocResetHooks();
    ASSERT_EQ(InstallBaseTable(&device(), 0, 0, depth, 0), 1);
    // A successful run measures how many failure points there are. The count must match what one
    // installation makes: were it larger, the last failAt would never trigger and the installation
    // would answer 1.
    const long allocations = AllocCount();
    ReleaseBaseTable();
    for (long failAt = 1; failAt <= allocations; ++failAt) {
      AllocSetHooks({failAt, 0, -1});
      EXPECT_EQ(InstallBaseTable(&device(), 0, 0, depth, 0), 0) << "depth " << depth << " failAt " << failAt;
      AllocResetHooks();
      ReleaseBaseTable();
      EXPECT_EQ(AllocLiveBlocks(), baseline_) << "depth " << depth << " failAt " << failAt;
    }
  }
  ASSERT_EQ(InstallBaseTable(&device(), 0, 0, 8, 0), 1);
  const long live = AllocLiveBlocks();
  ASSERT_EQ(InstallBaseTable(&device(), 0, 0, 8, 0), 1);
  EXPECT_EQ(AllocLiveBlocks(), live);
}

// The depth buffer is grown first so that the release has to free it along with the tables. The
// pointers must end up null too, since a stale one would still look like a usable table.
TEST_F(BaseTest, ReleaseFreesAndClears) {
  ASSERT_EQ(GrowDepthBuffer(16, 16), 1);
  EXPECT_GT(AllocLiveBlocks(), baseline_);
  ReleaseBaseTable();
  EXPECT_EQ(AllocLiveBlocks(), baseline_);
  EXPECT_EQ(Target().depth.buffer, nullptr);
  EXPECT_EQ(gDevice.divisionTableBlock, nullptr);
  EXPECT_EQ(gColour.shadeTable, nullptr);
  EXPECT_EQ(gColour.rampMap, nullptr);
}

// Packing keeps the top bits of each component. At 16 bits {0x8421, 0x4210, 0x2108} becomes 16, 16
// and 4, so 16 << 11 | 16 << 5 | 4 = 0x8204; at 15 bits green has five bits and becomes 8, giving
// 0x4104. At 8 bits the low half is a ramp slot: 0x68 is 104, in ramp 3, the fully saturated ramp
// of hue 0.
TEST_F(BaseTest, PackAndUnpack) {
  struct Case {
    int depth;
    RgbRecord colour;
    PackedColour packed;
    RgbRecord unpacked;  // as unpackColour gives it back
  } const cases[] = {
      {8, {0xFFFF, 0, 0}, 0xF8000068, {0xF800, 0, 0}},
      {16, {0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, {0xF800, 0xFC00, 0xF800}},
      {16, {0x8421, 0x4210, 0x2108}, 0x8204, {0x8000, 0x4000, 0x2000}},
      {15, {0xFFFF, 0xFFFF, 0xFFFF}, 0x7FFF, {0xF800, 0xF800, 0xF800}},
      {15, {0x8421, 0x4210, 0x2108}, 0x4104, {0x8000, 0x4000, 0x2000}},
  };
  for (const Case& c : cases) {
    InstallAt(c.depth);
    RgbRecord colour = c.colour;
    EXPECT_EQ(device().packColour(&colour), c.packed) << "depth " << c.depth;
    RgbRecord out{-1, -1, -1};
    device().unpackColour(c.packed, &out);
    EXPECT_EQ(out.red, c.unpacked.red) << "depth " << c.depth;
    EXPECT_EQ(out.green, c.unpacked.green) << "depth " << c.depth;
    EXPECT_EQ(out.blue, c.unpacked.blue) << "depth " << c.depth;
  }
  // 5:6:5 above the slot at 8 bits: the slot bits do not leak into the colour.
  InstallAt(8);
  RgbRecord out{};
  // 0x8410 splits into 16, 32 and 16, and each moves back to the top of its 16-bit component as
  // 0x8000.
  device().unpackColour(0x8410FFFF, &out);
  EXPECT_EQ(out.red, 0x8000);
  EXPECT_EQ(out.green, 0x8000);
  EXPECT_EQ(out.blue, 0x8000);

  // Byte depths keep the top byte of each component; no unpacking there.
  for (int depth : {1, 2, 4, 24}) {
    InstallAt(depth);
    RgbRecord colour{0x1234, 0xABCD, 0xFF00};
    // Red, green and blue fill the upper three bytes and the lowest stays 0; depth 24 packs to 0
    // instead.
    EXPECT_EQ(device().packColour(&colour), depth == 24 ? 0u : 0x12ABFF00u) << depth;
    RgbRecord untouched{7, 8, 9};
    device().unpackColour(0xFFFFFFFF, &untouched);
    EXPECT_EQ(untouched.red, 7) << depth;
    EXPECT_EQ(untouched.green, 8) << depth;
    EXPECT_EQ(untouched.blue, 9) << depth;
  }
}

// The result is a * 256 + b, wrapped to 32 bits: 0x01000000 shifts out entirely and leaves 5, and
// 0x7F00 - 1 is 0x7EFF.
TEST_F(BaseTest, ShiftAddWraps) {
  struct Case {
    int a, b, expected;
  } const cases[] = {{1, 2, 258}, {0x01000000, 5, 5}, {-1, 0, -256}, {0x00800000, 0, INT32_MIN}, {0x7F, -1, 0x7EFF}};
  for (const Case& c : cases) EXPECT_EQ(device().shiftAddColour(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// The record stops describing the block, so a second release or a new
// import into it finds it empty; the palette and flags are the host's.
TEST_F(BaseTest, ReleaseImagePixels) {
  uint8_t palette[768];
  RasterRecord image{};
  // The pixels come from DriverAlloc because the release gives them back to the driver's
  // allocator, as the live count shows.
  image.pixels = static_cast<uint8_t*>(DriverAlloc(64));
  image.width = 4, image.height = 4, image.stride = 16, image.depth = 8, image.flags = 3;
  image.palette = palette;
  const long live = AllocLiveBlocks();
  device().releaseImagePixels(&image);
  EXPECT_EQ(AllocLiveBlocks(), live - 1);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.stride, 0);
  EXPECT_EQ(image.depth, 0);
  EXPECT_EQ(image.flags, 3);
  EXPECT_EQ(image.palette, palette);
  // Neither an emptied record nor a null one may free anything, so the live count stays at one
  // less.
  device().releaseImagePixels(&image);
  device().releaseImagePixels(nullptr);
  EXPECT_EQ(AllocLiveBlocks(), live - 1);
}

}  // namespace
