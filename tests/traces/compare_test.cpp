// Two drivers against each other: the altered build (one pixel of one frame
// flipped) is told apart from ours at that frame and pixel, with the demo's
// recorded trace; a build compared with a copy of itself agrees.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "replay.h"
#include "trace_fixture.h"

namespace {

std::string DemoTrace() { return SourceFile("tests/traces/demo.r8t"); }

struct Plant {
  int frame, x, y;
};

class PlantTest : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantTest, CompareNamesTheFrameAndPixel) {
  const Plant p = GetParam();
  char plant[48];
  std::snprintf(plant, sizeof plant, "%d,%d,%d", p.frame, p.x, p.y);
  SetEnvironment("RAMP8_PLANT", plant);
  ReplayOptions options;
  options.trace = DemoTrace();
  options.driver = DriverPathBesideProgram();
  options.compare = PlantedLibrary();
  const ReplayReport report = Replay(options);
  ASSERT_TRUE(report.loaded) << (report.lines.empty() ? "" : report.lines[0]);
  EXPECT_EQ(report.mismatches, 0);  // our driver is as recorded
  ASSERT_TRUE(report.driversDiffer);
  EXPECT_EQ(report.differenceFrame, p.frame);
  EXPECT_EQ(report.differenceX, p.x);
  EXPECT_EQ(report.differenceY, p.y);
  char pixel[32];
  std::snprintf(pixel, sizeof pixel, "pixel (%d, %d)", p.x, p.y);
  bool named = false;
  for (const std::string& line : report.lines) named = named || line.find(pixel) != std::string::npos;
  EXPECT_TRUE(named) << pixel;
  // The replay stopped there: the closing line does not claim the rest.
  EXPECT_NE(report.lines.back().find("stopped at the first difference between the drivers"), std::string::npos)
      << report.lines.back();

  // Alone, the altered build breaks the recording at that frame.
  options.compare.clear();
  options.driver = PlantedLibrary();
  options.lastFrame = p.frame + 1;
  const ReplayReport alone = Replay(options);
  EXPECT_EQ(alone.mismatches, 1);
  char frame[32];
  std::snprintf(frame, sizeof frame, "(frame %d)", p.frame);
  named = false;
  for (const std::string& line : alone.lines)
    named = named || (line.find(frame) != std::string::npos && line.find("another frame") != std::string::npos);
  EXPECT_TRUE(named) << frame;
}

// Corners of the 640 x 480 frame, the first and a later frame, both slot
// sets' drawing in between.
INSTANTIATE_TEST_SUITE_P(Plants, PlantTest,
                         ::testing::Values(Plant{0, 0, 0}, Plant{2, 123, 45}, Plant{5, 639, 479},
                                           Plant{13, 320, 100}));

TEST(Compare, ABuildAgreesWithACopyOfItself) {
  const std::string copy = ScratchFile(std::filesystem::path(DriverPathBesideProgram()).filename().string());
  std::error_code error;
  std::filesystem::remove(copy, error);  // mingw's copy_file does not overwrite
  std::filesystem::copy_file(DriverPathBesideProgram(), copy, error);
  ASSERT_FALSE(error) << error.message();
  ReplayOptions options;
  options.trace = DemoTrace();
  options.driver = DriverPathBesideProgram();
  options.compare = std::filesystem::absolute(copy).string();
  options.lastFrame = 7;
  const ReplayReport report = Replay(options);
  ASSERT_TRUE(report.loaded) << (report.lines.empty() ? "" : report.lines[0]);
  EXPECT_FALSE(report.driversDiffer);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_EQ(report.frames, 8);

  // The same library twice is one driver in this process: refused.
  options.compare = DriverPathBesideProgram();
  const ReplayReport same = Replay(options);
  EXPECT_FALSE(same.loaded);
  ASSERT_FALSE(same.lines.empty());
  EXPECT_NE(same.lines.back().find("already loaded"), std::string::npos) << same.lines.back();
}

}  // namespace
