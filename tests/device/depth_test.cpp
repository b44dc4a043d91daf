#include <cstring>
#include <list>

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

  void TearDown() override {
    while (CameraEntries()) RemoveCameraEntry(FindCameraEntry(CameraEntries()->camera));
    DeviceTest::TearDown();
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

  // A camera that outlives the test body, so TearDown can drop its entry.
  TestCamera& Camera(int width, int height) { return cameras_.emplace_back(width, height, 1, 0, 0); }

  // Lists the cameras and gives each the entry createCameraBuffer makes,
  // with the camera's size.
  void Create(std::initializer_list<TestCamera*> cameras) {
    List(cameras);
    for (TestCamera* t : cameras) ASSERT_NE(AddCameraEntry(&t->camera, t->camera.width, t->camera.height), nullptr);
  }

  std::list<TestCamera> cameras_;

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
  EXPECT_EQ(DepthBufferOn(), 1);
  ASSERT_EQ(GrowDepthBuffer(8, 8), 1);
  uint8_t* buffer = Target().depth.buffer;
  device().setB[PrimitiveIndex(144)] = nullptr;
  const long allocations = AllocCount();
  EXPECT_EQ(DepthControl(5), 1);
  EXPECT_EQ(Target().depth.buffer, buffer);
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], nullptr);  // nothing reinstalled
  EXPECT_EQ(AllocCount(), allocations);
}

TEST_F(DepthTest, SwitchInstallsTheSets) {
  TestCamera &a = Camera(320, 100), &b = Camera(100, 240);
  Create({&a, &b});
  ExpectSets(true);
  EXPECT_EQ(DepthControl(0), 1);
  EXPECT_EQ(DepthBufferOn(), 0);
  EXPECT_EQ(Target().depth.buffer, nullptr);
  ExpectSets(false);
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], device().setA[PrimitiveIndex(144)]);  // slots 400 and 144

  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(DepthBufferOn(), 1);
  EXPECT_EQ(Target().depth.pitch, 1280);
  EXPECT_EQ(Target().depth.rows, 240);
  ASSERT_NE(Target().depth.buffer, nullptr);
  std::memset(Target().depth.buffer, 0, 1280 * 240);  // the whole block is there
  ExpectSets(true);
}

TEST_F(DepthTest, SlotInstallationByDepth) {
  for (int depth : {1, 16, 15, 4}) {
    InstallAt(depth);
    device().setA[PrimitiveIndex(64)] = nullptr;
    device().setB[PrimitiveIndex(64)] = nullptr;
    EXPECT_EQ(InstallPrimitiveSlots(&device(), 0), depth == 1 ? 1 : 0) << depth;
    EXPECT_EQ(device().clearDepthRect, ClearDepthNothing);
    EXPECT_EQ(device().setA[PrimitiveIndex(64)], nullptr) << depth;
    EXPECT_EQ(device().setB[PrimitiveIndex(64)], nullptr) << depth;
  }
  InstallAt(8);
  EXPECT_EQ(InstallPrimitiveSlots(&device(), 0), 1);
  ExpectSets(false);
}

TEST_F(DepthTest, GrowthAtCameraCreation) {
  ASSERT_EQ(GrowDepthBuffer(400, 100), 1);
  EXPECT_EQ(Target().depth.pitch, 1600);
  ASSERT_EQ(GrowDepthBuffer(300, 200), 1);
  EXPECT_EQ(Target().depth.pitch, 1600);
  EXPECT_EQ(Target().depth.rows, 200);
  std::memset(Target().depth.buffer, 0, 1600 * 200);
  uint8_t* buffer = Target().depth.buffer;
  const long allocations = AllocCount();
  EXPECT_EQ(GrowDepthBuffer(400, 200), 1);
  EXPECT_EQ(GrowDepthBuffer(10, 10), 1);
  EXPECT_EQ(Target().depth.buffer, buffer);
  EXPECT_EQ(AllocCount(), allocations);

  // Turned off and on with no camera listed: the sizes stay, the buffer is
  // gone, and the next camera gets a buffer although it fits the old sizes.
  EXPECT_EQ(DepthControl(0), 1);
  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(Target().depth.buffer, nullptr);
  EXPECT_EQ(Target().depth.pitch, 1600);
  ASSERT_EQ(GrowDepthBuffer(50, 50), 1);
  ASSERT_NE(Target().depth.buffer, nullptr);
  EXPECT_EQ(Target().depth.pitch, 1600);
  EXPECT_EQ(Target().depth.rows, 200);
}

// A failed allocation answers 0 and leaves the old buffer, its sizes and the slots.
TEST_F(DepthTest, AllocationFailureKeepsTheOldBuffer) {
  ASSERT_EQ(GrowDepthBuffer(64, 32), 1);
  uint8_t* buffer = Target().depth.buffer;
  AllocSetHooks({1, 0, -1});
  EXPECT_EQ(GrowDepthBuffer(128, 32), 0);
  AllocResetHooks();
  EXPECT_EQ(Target().depth.buffer, buffer);
  EXPECT_EQ(Target().depth.pitch, 256);
  EXPECT_EQ(Target().depth.rows, 32);

  TestCamera& a = Camera(200, 50);
  Create({&a});
  ASSERT_EQ(DepthControl(0), 1);
  ASSERT_EQ(GrowDepthBuffer(64, 32), 1);  // a camera created while off
  buffer = Target().depth.buffer;
  const long live = AllocLiveBlocks();
  AllocSetHooks({1, 0, -1});
  EXPECT_EQ(DepthControl(1), 0);
  AllocResetHooks();
  EXPECT_EQ(DepthBufferOn(), 0);
  EXPECT_EQ(Target().depth.buffer, buffer);
  EXPECT_EQ(AllocLiveBlocks(), live);
  ExpectSets(false);

  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(AllocLiveBlocks(), live);  // the new buffer replaced the old one
  EXPECT_EQ(Target().depth.pitch, 800);
  EXPECT_EQ(Target().depth.rows, 50);
  ExpectSets(true);
}

// The sizes are those the camera buffers were made with. The raster fields
// are the host's: a host-owned camera need not set its raster's width, and
// a listed camera without a buffer cannot be drawn into.
TEST_F(DepthTest, SizedFromTheCameraBuffersNotTheRasters) {
  TestCamera &a = Camera(64, 48), &b = Camera(60, 10), &unmade = Camera(500, 400);
  a.raster.width = 0;
  b.camera.raster = nullptr;
  Create({&a, &b});
  List({&a, &b, &unmade});
  ASSERT_EQ(DepthControl(0), 1);
  ASSERT_EQ(DepthControl(1), 1);
  EXPECT_EQ(Target().depth.pitch, 4 * 64);
  EXPECT_EQ(Target().depth.rows, 48);
  ASSERT_NE(Target().depth.buffer, nullptr);
  std::memset(Target().depth.buffer, 0, 4 * 64 * 48);  // the whole block is there
  ExpectSets(true);
}

// With no camera buffer there is nothing to size a depth buffer for: the
// switch is on, set B waits without depth tests, and the first buffer made
// brings the depth-tested routines.
TEST_F(DepthTest, OnWithoutCamerasWaitsForTheFirstBuffer) {
  ASSERT_EQ(DepthControl(0), 1);
  EXPECT_EQ(DepthControl(1), 1);
  EXPECT_EQ(DepthBufferOn(), 1);
  EXPECT_EQ(Target().depth.buffer, nullptr);
  ExpectSets(false);
  RectRecord whole{0, 0, 16, 16};
  device().clearDepthRect(&whole);  // nothing to clear, nothing written
  ASSERT_EQ(GrowDepthBuffer(16, 16), 1);
  ExpectSets(true);

  // A buffer that cannot be allocated at the switch keeps set B untested.
  TestCamera& a = Camera(32, 32);
  Create({&a});
  ASSERT_EQ(DepthControl(0), 1);
  AllocSetHooks({1, 0, -1});
  EXPECT_EQ(DepthControl(1), 0);
  AllocResetHooks();
  EXPECT_EQ(DepthBufferOn(), 0);
  ExpectSets(false);
}

}  // namespace
