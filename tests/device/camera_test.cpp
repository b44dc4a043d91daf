/*
 * Checks what BeginCamera hands to the drawing code through Target().frame: row table, pitch,
 * fixed-point size, handler mask and dither rows. It also covers rebuilding the camera's row table
 * from its raster. The last test pins the dither tables themselves, whose repeated entries let a
 * row pointer start at any phase.
 */
#include "device_fixture.h"

namespace {

using CameraTest = DeviceTest;

TEST_F(CameraTest, RowTableRebuiltWhenFlagged) {
  struct Case {
    int stride;
    bool flagged;
  } const cases[] = {{-40, true}, {40, true}, {-40, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> memory(40 * 5);
    uint8_t* rows[5] = {};
    CameraRecord camera{};
    RasterRecord raster{};
    raster.height = 5;
    raster.stride = c.stride;
    // With stride -40 the top row is the last 40 bytes of memory, and row 4 ends up at its start.
    raster.pixels = c.stride < 0 ? memory.data() + 4 * 40 : memory.data();  // top row
    raster.flags = (c.flagged ? kRasterRebuildRows : 0) | kRasterConverted | kRasterBottomUp;
    camera.raster = &raster;
    camera.rowTable = rows;
    BeginCamera(&camera, 0);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(rows[i], c.flagged ? raster.pixels + i * c.stride : nullptr) << "stride " << c.stride << " row " << i;
    EXPECT_EQ(raster.flags, kRasterConverted | kRasterBottomUp);  // only bit 3 cleared
    EXPECT_EQ(Target().frame.rows, rows);
    EXPECT_EQ(Target().frame.pitch, c.stride);
  }
}

// The phase is the viewport position modulo 8, also for negative positions: 13 gives 5, -1 gives 7
// and -8 gives 0. A plain % would give -1 and point before the table. Projections 0 and 1 expect
// mask 7, the others 5.
TEST_F(CameraTest, DrawingState) {
  struct Case {
    int projection;
    int viewportX, viewportY;
    int handlerMask;
    int phaseX, phaseY;
  } const cases[] = {
      {1, 13, 6, 7, 5, 6}, {2, 0, 0, 5, 0, 0}, {3, 7, 15, 5, 7, 7}, {0, -1, -8, 7, 7, 0}, {0x102, 8, 9, 5, 0, 1},
  };
  for (const Case& c : cases) {
    TestCamera t(30, 20, 1, 0, 0);
    t.camera.projection = c.projection;
    t.camera.viewportX = c.viewportX;
    t.camera.viewportY = c.viewportY;
    // A field the begin forgets keeps this.
    static const uint32_t kStale[16] = {};
    static uint8_t* staleRows[1] = {};
    SetDrawFrame(DrawFrame{staleRows, -1, -1, -1, -1, kStale, kStale, kStale, kStale});
    BeginCamera(&t.camera, 0);
    EXPECT_EQ(Target().frame.rows, t.camera.rowTable);
    EXPECT_EQ(Target().frame.pitch, t.raster.stride);
    EXPECT_EQ(Target().frame.handlerMask, c.handlerMask) << "projection " << c.projection;
    EXPECT_EQ(Target().frame.ditherRowX, ditherTableX + c.phaseX);
    EXPECT_EQ(Target().frame.ditherRowX2, ditherTableX2 + c.phaseX);
    EXPECT_EQ(Target().frame.ditherRowY, ditherTableY + c.phaseY);
    EXPECT_EQ(Target().frame.ditherRowY2, ditherTableY2 + c.phaseY);
    EXPECT_EQ(Target().frame.widthFixed, 30 << 16);
    EXPECT_EQ(Target().frame.heightFixed, 20 << 16);
  }
}

// Phase 7 reads up to index 14, so each table must repeat its first seven entries after the
// eighth. Y2 holds the same pattern as Y, while X2 has its own.
TEST(DitherTables, RowsReadEightEntriesFromAnyPhase) {
  const uint32_t x[8] = {0x08022002, 0x08222882, 0x0802A020, 0x0822AAA0, 0x0802200A, 0x0822288A, 0x0802A028, 0x0822AAA8};
  const uint32_t y[8] = {0x0C033003, 0x0C333CC3, 0x0C03F030, 0x0C33FFF0, 0x0C03300F, 0x0C333CCF, 0x0C03F03C, 0x0C33FFFC};
  const uint32_t x2[8] = {0x080220A8, 0x0822AA02, 0x0802A082, 0x08222820, 0x080220A0, 0x0822AA0A, 0x0802A08A, 0x08222828};
  for (int phase = 0; phase < 8; ++phase) {
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(ditherTableX[phase + i], x[(phase + i) & 7]);
      EXPECT_EQ(ditherTableY[phase + i], y[(phase + i) & 7]);
      EXPECT_EQ(ditherTableY2[phase + i], y[(phase + i) & 7]);
      EXPECT_EQ(ditherTableX2[phase + i], x2[(phase + i) & 7]);
    }
  }
}

}  // namespace
