// Which call drew a pixel, on the demo's recorded trace: the terrace's pixels
// name the perspective polygon that drew them, the sky's the fill that
// covered it with the entry it had; a polygon behind the terrace is refused
// by the depth test; an unlit texture's texel is the entry drawn; the altered
// driver's flipped pixel is named at the showCamera that flipped it, alone
// and against ours. Drawing calls again to tell all that leaves the replay as
// recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/image.h"
#include "pixel_history.h"
#include "replay.h"
#include "slots.h"
#include "trace_fixture.h"

namespace {

// Several pixels' histories in one replay.
class Histories final : public CallObserver {
 public:
  void Before(const ObservedCall& call) override {
    for (auto& h : all) h->Before(call);
  }
  void After(const ObservedCall& call) override {
    for (auto& h : all) h->After(call);
  }
  std::vector<std::unique_ptr<PixelHistory>> all;
};

ReplayReport ReplayWith(CallObserver* observer, int frame, const std::string& driver, const std::string& compare,
                        const std::string& png = "") {
  ReplayOptions options;
  options.trace = SourceFile("tests/traces/demo.r8t");
  options.driver = driver;
  options.compare = compare;
  options.firstFrame = options.lastFrame = frame;
  options.observer = observer;
  options.stopAtDifference = false;
  options.pngFolder = png;
  return Replay(options);
}

// The last event of the first driver that changed the pixel, or NULL.
const PixelEvent* LastChange(const PixelHistory& history) {
  const PixelEvent* last = nullptr;
  for (const PixelEvent& e : history.events())
    if (e.lane == 0 && e.kind == PixelEvent::kChanged) last = &e;
  return last;
}

std::string Slot(const PixelEvent& e) { return kSlots[e.slot].name; }

TEST(PixelHistory, NamesTheCallThatDrewEachPixel) {
  struct Pixel {
    int x, y;
  };
  // The terrace's checks, the sky, and the sampler's unlit textured cubes.
  const std::vector<Pixel> terrace = {{80, 320}, {560, 340}}, sky = {{300, 20}, {600, 15}};
  const std::vector<Pixel> unlit = {{70, 55}, {140, 55}, {210, 55}, {280, 55}, {350, 55}, {420, 55}, {490, 55}};
  const std::vector<Pixel> hidden = {{160, 300}};  // a polygon drawn after the terrace, behind it
  Histories histories;
  for (const auto* set : {&terrace, &sky, &unlit, &hidden})
    for (const Pixel& p : *set) histories.all.push_back(std::make_unique<PixelHistory>(p.x, p.y, 1, 1));
  const std::string png = ScratchFile("pixel-history-png");
  const ReplayReport report = ReplayWith(&histories, 1, DriverPathBesideProgram(), "", png);
  ASSERT_TRUE(report.loaded) << (report.lines.empty() ? "" : report.lines[0]);
  EXPECT_EQ(report.mismatches, 0) << report.lines.back();  // drawing calls again changed nothing
  EXPECT_FALSE(report.stopped);
  Image frame;
  ASSERT_TRUE(ImageLoadPng((png + "/frame0001.png").c_str(), &frame));
  std::filesystem::remove_all(png);

  size_t at = 0;
  for (const Pixel& p : terrace) {
    SCOPED_TRACE(testing::Message() << "terrace (" << p.x << ", " << p.y << ")");
    const PixelHistory& h = *histories.all[at++];
    const PixelEvent* last = LastChange(h);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Slot(*last), "setB.textured");
    EXPECT_NE(last->material.find("style 3: lit, perspective;"), std::string::npos) << last->material;
    EXPECT_NE(last->sample.find("shade row "), std::string::npos) << last->sample;
    EXPECT_GT(last->texel, 0);
    // The colour the replay's frame shows.
    const uint8_t* shown = &frame.rgba[4 * (size_t(p.y) * frame.width + p.x)];
    EXPECT_EQ(std::vector<int>(last->rgbAfter, last->rgbAfter + 3), std::vector<int>(shown, shown + 3));
    ASSERT_EQ(h.events().back().kind, PixelEvent::kShown);
    EXPECT_EQ(h.events().back().after, last->after);
  }
  for (const Pixel& p : sky) {
    SCOPED_TRACE(testing::Message() << "sky (" << p.x << ", " << p.y << ")");
    const PixelHistory& h = *histories.all[at++];
    // The frame before ended in the same sky: the fill draws the entry the pixel had.
    ASSERT_EQ(h.events().size(), 2u);
    EXPECT_EQ(Slot(h.events()[0]), "fillRect");
    EXPECT_EQ(h.events()[0].kind, PixelEvent::kSame);
    EXPECT_EQ(h.events()[0].after, h.events()[0].before);
    const std::vector<std::string> lines = h.Lines(1);
    EXPECT_NE(lines[1].find("fillRect(camera h2, rect h"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("covered it with the entry it had"), std::string::npos) << lines[1];
  }
  for (const Pixel& p : unlit) {
    SCOPED_TRACE(testing::Message() << "unlit (" << p.x << ", " << p.y << ")");
    const PixelEvent* last = LastChange(*histories.all[at++]);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->sample.find("unlit"), std::string::npos) << last->sample;
    // Found by transparency alone, without looking at the entries: unlit, the texel is the entry.
    EXPECT_EQ(last->texel, last->after) << last->sample;
  }
  for (const Pixel& p : hidden) {
    SCOPED_TRACE(testing::Message() << "hidden (" << p.x << ", " << p.y << ")");
    const PixelHistory& h = *histories.all[at++];
    auto refused = std::find_if(h.events().begin(), h.events().end(),
                                [](const PixelEvent& e) { return e.kind == PixelEvent::kRefused; });
    ASSERT_NE(refused, h.events().end());
    EXPECT_EQ(Slot(*refused), "setB.textured");
    // Without the test it draws another entry; the pixel keeps the terrace's.
    EXPECT_NE(refused->would, refused->after);
    EXPECT_EQ(refused->after, LastChange(h)->after);
    EXPECT_LT(LastChange(h)->index, refused->index);
    EXPECT_GT(refused->texel, 0) << refused->sample;
  }
}

// The altered driver flips the lowest bit of pixel (123, 45) of frame 2 as
// it shows it: alone, and against ours.
TEST(PixelHistory, FindsTheFlippedPixelAtTheShowThatFlippedIt) {
  SetEnvironment("RAMP8_PLANT", "2,123,45");
  PixelHistory alone(123, 45, 2, 2);
  const ReplayReport planted = ReplayWith(&alone, 2, PlantedLibrary(), "");
  ASSERT_TRUE(planted.loaded);
  const PixelEvent* flip = LastChange(alone);
  ASSERT_NE(flip, nullptr);
  EXPECT_EQ(flip->slot, kIdShowCamera);
  EXPECT_EQ(flip->after, flip->before ^ 1);

  PixelHistory both(123, 45, 2, 2);
  const ReplayReport compared = ReplayWith(&both, 2, DriverPathBesideProgram(), PlantedLibrary());
  ASSERT_TRUE(compared.loaded);
  EXPECT_EQ(compared.mismatches, 0);
  EXPECT_TRUE(compared.driversDiffer);
  const std::vector<std::string> lines = both.Lines(2);
  // The show: ours shows the pixel, the second driver changes it.
  auto show = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("showCamera(camera h2") != std::string::npos; });
  ASSERT_NE(show, lines.end());
  ASSERT_NE(show + 1, lines.end());
  char changed[64];
  std::snprintf(changed, sizeof changed, "  second driver: %d (", flip->before);
  EXPECT_EQ(show[1].rfind(changed, 0), 0u) << show[1];
  EXPECT_NE(show[1].find(" -> " + std::to_string(flip->after) + " ("), std::string::npos) << show[1];
}

}  // namespace
