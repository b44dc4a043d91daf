/*
 * Checks the base device's query and control calls by code, and the refresh of a camera's
 * background index. For each code the tests pin the answer, the required data size, the accepted
 * value range and what is written back, and they read the colour state to confirm that a refused
 * call changed nothing. Most controls are tried at 8 bits, the depth SetUp installs; a test that
 * moves to 16 must install 8 again before using them.
 */
#include <cstring>

#include "colour/colour.h"
#include "device_fixture.h"

namespace {

using QueryTest = DeviceTest;

constexpr uint32_t kUntouched = 0xCAFEF00D;

TEST_F(QueryTest, Queries) {
  struct Case {
    int depth, code, outSize;
    int answer;
    uint32_t value;  // kUntouched: out not written
  } const cases[] = {
      {8, 1, 4, 1, 8},          {8, 2, 4, 1, 1},          {8, 3, 4, 1, 1},
      {8, 5, 4, 1, 256},        {8, 5, 2, 0, kUntouched}, {8, 5, 0, 0, kUntouched},
      {8, 8, 4, 1, 0x41F80000}, {8, 9, 8, 1, 0x7FFFFF00}, {8, 10, 4, 1, 255},
      {8, 11, 4, 1, 32},        {8, 13, 4, 1, 0},         {8, 17, 4, 1, 0},
      {8, 18, 4, 1, 0x3F400000},  // the initial knee 0.75
      {8, 4, 4, 0, kUntouched}, {8, 12, 4, 0, kUntouched}, {8, 16, 4, 0, kUntouched},
      {8, 19, 4, 0, kUntouched}, {8, 0, 4, 0, kUntouched}, {8, -1, 4, 0, kUntouched},
      {16, 1, 4, 1, 16},        {16, 2, 4, 1, 0},         {16, 3, 4, 1, 0},
      {16, 5, 4, 0, kUntouched}, {16, 11, 4, 0, kUntouched}, {16, 17, 4, 0, kUntouched},
      {16, 18, 4, 0, kUntouched}, {16, 8, 4, 1, 0x41F80000}, {16, 10, 3, 0, kUntouched},
  };
  for (const Case& c : cases) {
    InstallAt(c.depth);
    // The second word catches a write past the first, even for code 9, where 8 bytes are offered
    // and only 4 may be filled. A refused query leaves both words alone.
    uint32_t out[2] = {kUntouched, kUntouched};
    EXPECT_EQ(device().query(c.code, out, c.outSize), c.answer) << "depth " << c.depth << " code " << c.code;
    EXPECT_EQ(out[0], c.value) << "depth " << c.depth << " code " << c.code;
    EXPECT_EQ(out[1], kUntouched);
  }
  // The last case above left depth 16 installed, where the ramp controls answer 0.
  InstallAt(8);
  EXPECT_EQ(device().query(1, nullptr, 4), 0);
  ASSERT_EQ(device().control(kBaseControlRampSine, 1, nullptr, 0), 1);
  uint32_t sine = 0;
  EXPECT_EQ(device().query(17, &sine, 4), 1);
  EXPECT_EQ(sine, 1u);
}

TEST_F(QueryTest, ControlSlotForShade) {
  float colour[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(device().control(1, 10, colour, 12), 117);
  EXPECT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 0.0f);
  float negative[3] = {-0.5f, 0.0f, 0.0f};
  device().control(1, 10, negative, 12);
  // Compared as bits because -0.0f == 0.0f: a result of 0x80000000 would pass a float comparison.
  uint32_t bits;
  std::memcpy(&bits, &negative[0], 4);
  EXPECT_EQ(bits, 0u);  // rewritten as 0.0 in the caller's array
  EXPECT_EQ(device().control(1, 10, colour, 8), 0);
  EXPECT_EQ(device().control(1, 10, nullptr, 12), 0);
}

TEST_F(QueryTest, ControlRampMapEntry) {
  ASSERT_NE(RampMap(), nullptr);
  struct Case {
    int value, dataSize, answer;
  } const cases[] = {{0, 4, 1}, {4639, 4, 1}, {4640, 4, 0}, {-1, 4, 0}, {7, 3, 0}};
  for (const Case& c : cases) {
    // Clears what the previous case stored, so after a refused call every entry must read 0. An
    // accepted call stores only the first data byte, 0x9D, at index value.
    for (int i = 0; i < kRampSlots; ++i) SetRampMapEntry(i, 0);
    uint8_t data[4] = {0x9D, 1, 2, 3};
    EXPECT_EQ(device().control(2, c.value, data, c.dataSize), c.answer) << c.value;
    for (int i = 0; i < kRampSlots; ++i)
      ASSERT_EQ(RampMap()[i], c.answer && i == c.value ? 0x9D : 0) << "value " << c.value << " entry " << i;
  }
}

TEST_F(QueryTest, ControlRampOptions) {
  EXPECT_EQ(device().control(8, 5, nullptr, 0), 1);
  EXPECT_EQ(RampSine(), 1);
  EXPECT_EQ(device().control(8, 0, nullptr, 0), 1);
  EXPECT_EQ(RampSine(), 0);

  float knee = 0.5f;
  EXPECT_EQ(device().control(9, 0, &knee, 4), 1);
  EXPECT_EQ(RampKnee(), 0.5f);
  // Values outside the open range 0 to 1 are still answered with 1, but the knee that results must
  // lie strictly between the bounds, which are themselves excluded.
  for (float outside : {0.0f, -2.0f, 1.0f, 7.5f}) {
    EXPECT_EQ(device().control(9, 0, &outside, 4), 1) << outside;
    EXPECT_GT(RampKnee(), 0.0f) << outside;
    EXPECT_LT(RampKnee(), 1.0f) << outside;
  }
  knee = 0.25f;
  EXPECT_EQ(device().control(9, 0, &knee, 2), 0);
  EXPECT_NE(RampKnee(), 0.25f);
  EXPECT_EQ(device().control(12, 0, nullptr, 0), 1);
}

TEST_F(QueryTest, ControlPaletteAndMatchEntries) {
  const uint8_t set[4] = {10, 20, 30, 40};
  EXPECT_EQ(device().control(10, 200, const_cast<uint8_t*>(set), 4), 1);
  // Reading an entry back fills three bytes; the fourth belongs to the caller and keeps 0x77.
  uint8_t got[4] = {0, 0, 0, 0x77};
  EXPECT_EQ(device().control(11, 200, got, 4), 1);
  EXPECT_EQ(got[0], 10);
  EXPECT_EQ(got[1], 20);
  EXPECT_EQ(got[2], 30);
  EXPECT_EQ(got[3], 0x77);
  for (int code : {10, 11, 13, 14}) {
    uint8_t data[4] = {};
    EXPECT_EQ(device().control(code, 256, data, 4), 0) << code;
    EXPECT_EQ(device().control(code, -1, data, 4), 0) << code;
    EXPECT_EQ(device().control(code, 5, data, 3), 0) << code;
  }
  // Code 14 sets the flag and code 13 reads it back as 0 or 1, so 9 comes back as 1. The sequence
  // flips the flag at each step, and -5 would reveal a state never written.
  for (int32_t taking : {1, 0, 9}) {
    EXPECT_EQ(device().control(14, 40, &taking, 4), 1);
    int32_t state = -5;
    EXPECT_EQ(device().control(13, 40, &state, 4), 1);
    EXPECT_EQ(state, taking != 0) << taking;
  }
}

TEST_F(QueryTest, ControlsNeedEightBits) {
  // Twelve bytes is the largest size a control here asks for, so no refusal below is due to short
  // data.
  uint8_t data[12] = {};
  for (int code : {0, 3, 4, 5, 6, 7, 15, 100, -1}) EXPECT_EQ(device().control(code, 1, data, 12), 0) << code;
  InstallAt(16);
  for (int code = 1; code <= 14; ++code) EXPECT_EQ(device().control(code, 1, data, 12), 0) << code;
}

// The slots are plain function pointers and carry no state, so the replacements below exchange
// values with the test through these globals.
RgbRecord gHostUnpacked;
uint8_t gNearestAsked[3];
void SLOT HostUnpack(PackedColour, RgbRecord* out) { *out = gHostUnpacked; }
int SLOT HostNearest(const uint8_t* rgb) {
  std::memcpy(gNearestAsked, rgb, 3);
  return 77;
}

// The refresh goes through the host's record, so a host's own slots are used.
TEST_F(QueryTest, RefreshBackground) {
  device().nearestColour = HostNearest;
  TestCamera t(4, 4, 1, 0, 0);
  RgbRecord white{0xFFFF, 0xFFFF, 0xFFFF};
  t.camera.backgroundColour = device().packColour(&white);
  device().refreshBackground(&t.camera);
  EXPECT_EQ(t.camera.backgroundIndex, 77);
  EXPECT_EQ(gNearestAsked[0], 255);
  EXPECT_EQ(gNearestAsked[1], 255);
  EXPECT_EQ(gNearestAsked[2], 255);

  device().unpackColour = HostUnpack;
  gHostUnpacked = {0x1234, 0x5678, 0x9ABC};
  device().refreshBackground(&t.camera);
  // Not the plain high bytes 0x12, 0x56, 0x9A. Cut to 5, 6 and 5 bits the channels are 2, 21 and
  // 19, which widen back to 16, 85 and 156.
  EXPECT_EQ(gNearestAsked[0], 0x10);
  EXPECT_EQ(gNearestAsked[1], 0x55);
  EXPECT_EQ(gNearestAsked[2], 0x9C);

  // The depth is read from the record at each refresh; at 16 the index must be left as it was.
  device().pixelDepth = 16;
  t.camera.backgroundIndex = -3;
  device().refreshBackground(&t.camera);
  EXPECT_EQ(t.camera.backgroundIndex, -3);
}

}  // namespace
