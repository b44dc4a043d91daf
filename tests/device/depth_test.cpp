#include <cstring>

#include "device_fixture.h"
#include "raster/raster.h"

namespace {

class DepthTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(installed_, 1);
    ASSERT_EQ(InstallPrimitiveSlots(&device(), 1), 1);
  }

  // Chains the cameras into the host's list.
  void List(std::initializer_list<TestCamera*> cameras) {
    CameraRecord** link = &context_.cameraList;
    for (TestCamera* t : cameras) {
      *link = &t->camera;
      link = &t->camera.next;
    }
    *link = nullptr;
  }

  void ExpectSets(bool depthOn) {
    for (int i = 0; i < 14; ++i) {
      const int index = PrimitiveIndex(kPrimitiveOffsets[i]);
      EXPECT_EQ(device().setA[index], kPlainPrimitives[i]) << kPrimitiveOffsets[i];
      EXPECT_EQ(device().setB[index], depthOn ? kDepthPrimitives[i] : kPlainPrimitives[i])
          << kPrimitiveOffsets[i] + 256;
      // Every depth-tested routine is a routine of its own.
      EXPECT_EQ(device().setB[index] != device().setA[index], depthOn) << kPrimitiveOffsets[i] + 256;
    }
    EXPECT_EQ(device().clearDepthRect, depthOn ? ClearDepthRect : ClearDepthNothing);
  }
};

TEST_F(DepthTest, OnAtLoadAndTheSameStateIsANoOp) {
  EXPECT_EQ(gDevice.depthBufferOn, 1);
  ASSERT_EQ(GrowDepthBuffer(8, 8), 1);
  uint8_t* buffer = gDevice.depthBuffer;
  device().setB[PrimitiveIndex(144)] = nullptr;
  const long allocations = AllocCount();
  EXPECT_EQ(DepthControl(5), 1);
  EXPECT_EQ(gDevice.depthBuffer, buffer);
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], nullptr);  // nothing reinstalled
  EXPECT_EQ(AllocCount(), allocations);
}

TEST_F(DepthTest, SwitchInstallsTheSets) {
  TestCamera a(320, 100, 1, 0, 0), b(100, 240, 1, 0, 0);
  List({&a, &b});
  ExpectSets(true);
  EXPECT_EQ(DepthControl(0), 1);
  EXPECT_EQ(gDevice.depthBufferOn, 0);
  EXPECT_EQ(gDevice.depthBuffer, nullptr);
  ExpectSets(false);
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], device().setA[PrimitiveIndex(144)]);  // slots 400 and 144

  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(gDevice.depthBufferOn, 1);
  EXPECT_EQ(gDevice.depthPitch, 1280);
  EXPECT_EQ(gDevice.depthRows, 240);
  ASSERT_NE(gDevice.depthBuffer, nullptr);
  std::memset(gDevice.depthBuffer, 0, 1280 * 240);  // the whole block is there
  ExpectSets(true);
}

TEST_F(DepthTest, SlotInstallationByDepth) {
  for (int depth : {1, 16, 15, 4}) {
    gDevice.renderDepth = depth;
    device().setA[PrimitiveIndex(64)] = nullptr;
    device().setB[PrimitiveIndex(64)] = nullptr;
    EXPECT_EQ(InstallPrimitiveSlots(&device(), 0), depth == 1 ? 1 : 0) << depth;
    EXPECT_EQ(device().clearDepthRect, ClearDepthNothing);
    EXPECT_EQ(device().setA[PrimitiveIndex(64)], nullptr) << depth;
    EXPECT_EQ(device().setB[PrimitiveIndex(64)], nullptr) << depth;
  }
  gDevice.renderDepth = 8;
  EXPECT_EQ(InstallPrimitiveSlots(&device(), 0), 1);
  ExpectSets(false);
}

TEST_F(DepthTest, GrowthAtCameraCreation) {
  ASSERT_EQ(GrowDepthBuffer(400, 100), 1);
  EXPECT_EQ(gDevice.depthPitch, 1600);
  ASSERT_EQ(GrowDepthBuffer(300, 200), 1);
  EXPECT_EQ(gDevice.depthPitch, 1600);
  EXPECT_EQ(gDevice.depthRows, 200);
  std::memset(gDevice.depthBuffer, 0, 1600 * 200);
  uint8_t* buffer = gDevice.depthBuffer;
  const long allocations = AllocCount();
  EXPECT_EQ(GrowDepthBuffer(400, 200), 1);
  EXPECT_EQ(GrowDepthBuffer(10, 10), 1);
  EXPECT_EQ(gDevice.depthBuffer, buffer);
  EXPECT_EQ(AllocCount(), allocations);

  // Turned off and on with no camera listed: the sizes stay, the buffer is
  // gone, and the next camera gets a buffer although it fits the old sizes.
  EXPECT_EQ(DepthControl(0), 1);
  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(gDevice.depthBuffer, nullptr);
  EXPECT_EQ(gDevice.depthPitch, 1600);
  ASSERT_EQ(GrowDepthBuffer(50, 50), 1);
  ASSERT_NE(gDevice.depthBuffer, nullptr);
  EXPECT_EQ(gDevice.depthPitch, 1600);
  EXPECT_EQ(gDevice.depthRows, 200);
}

// A failed allocation answers 0 and leaves the old buffer, its sizes and the slots.
TEST_F(DepthTest, AllocationFailureKeepsTheOldBuffer) {
  ASSERT_EQ(GrowDepthBuffer(64, 32), 1);
  uint8_t* buffer = gDevice.depthBuffer;
  AllocSetHooks({1, 0, -1});
  EXPECT_EQ(GrowDepthBuffer(128, 32), 0);
  AllocResetHooks();
  EXPECT_EQ(gDevice.depthBuffer, buffer);
  EXPECT_EQ(gDevice.depthPitch, 256);
  EXPECT_EQ(gDevice.depthRows, 32);

  TestCamera a(200, 50, 1, 0, 0);
  List({&a});
  ASSERT_EQ(DepthControl(0), 1);
  ASSERT_EQ(GrowDepthBuffer(64, 32), 1);  // a camera created while off
  buffer = gDevice.depthBuffer;
  const long live = AllocLiveBlocks();
  AllocSetHooks({1, 0, -1});
  EXPECT_EQ(DepthControl(1), 0);
  AllocResetHooks();
  EXPECT_EQ(gDevice.depthBufferOn, 0);
  EXPECT_EQ(gDevice.depthBuffer, buffer);
  EXPECT_EQ(AllocLiveBlocks(), live);
  ExpectSets(false);

  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(AllocLiveBlocks(), live);  // the new buffer replaced the old one
  EXPECT_EQ(gDevice.depthPitch, 800);
  EXPECT_EQ(gDevice.depthRows, 50);
  ExpectSets(true);
}

TEST_F(DepthTest, CamerasWithoutRastersAreSkipped) {
  TestCamera a(30, 20, 1, 0, 0), b(60, 10, 1, 0, 0);
  b.camera.raster = nullptr;
  List({&a, &b});
  ASSERT_EQ(DepthControl(0), 1);
  ASSERT_EQ(DepthControl(1), 1);
  EXPECT_EQ(gDevice.depthPitch, 120);
  EXPECT_EQ(gDevice.depthRows, 20);
}

}  // namespace
