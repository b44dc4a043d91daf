// Seeded random primitives through every slot of both sets and through every
// textured handler. Each case starts from a background and depth pattern of
// its own, draws a few in-bounds primitives, checks the guard bands and
// folds a hash of the frame and depth rows into its group's hash, which is
// compared with the value recorded once the worked cases passed.
//
// Replay one case: RAMP8_SEED=<case> prints that case's primitives
// and hash for every group and skips the recorded comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "raster/handlers.h"
#include "raster/perspective/families.h"
#include "raster/raster.h"
#include "checked_record.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::Polygon;

constexpr int kWidth = 61, kHeight = 43;
constexpr int kCases = 120;
constexpr int kPrimitivesPerCase = 3;

struct Fnv {
  uint64_t value = 0xCBF29CE484222325ull;
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
  }
};

enum class Kind { kSlot, kHandler };

struct Group {
  std::string name;
  Kind kind;
  PrimitiveSlot slot;
  TriangleHandler handler;
  int minVertices;
  bool coordinatesInContract = false;  // u and v in [0, 2^24), as the perspective handlers ask
  bool perspectiveSpans = false;       // may draw perspective spans
};

// A screen coordinate in [0, limit] (16.16) with a random fraction below the limit.
int32_t Coordinate(Random& r, int limit) {
  const int whole = r.Between(0, limit);
  return whole == limit ? whole << 16 : (whole << 16) | static_cast<int32_t>(r.Word() & 0xFFFF);
}

void RandomPolygon(Random& r, Polygon& p, int vertices, bool print) {
  PolygonRecord* record = p.record();
  record->vertexCount = static_cast<uint8_t>(vertices);
  record->shade = static_cast<int32_t>(r.Word() % 0x200000);
  p.material.colour = 32 * r.Between(0, kGreyRamp / 32);
  p.material.opacity = static_cast<uint8_t>(r.Word());
  p.material.styleFlags = static_cast<uint8_t>(r.Word());
  // Small triangles often, large ones sometimes, all inside the camera.
  const bool local = r.Below(3) != 0;
  const int cx = r.Between(0, kWidth), cy = r.Between(0, kHeight), reach = r.Between(1, 12);
  for (int i = 0; i < vertices; ++i) {
    VertexRecord& v = p[i];
    if (local) {
      const int x = std::clamp(cx + r.Between(-reach, reach), 0, kWidth);
      const int y = std::clamp(cy + r.Between(-reach, reach), 0, kHeight);
      v.screenX = x << 16;
      v.screenY = y << 16;
      if (x < kWidth) v.screenX |= static_cast<int32_t>(r.Word() & 0xFFFF);
      if (y < kHeight) v.screenY |= static_cast<int32_t>(r.Word() & 0xFFFF);
    } else {
      v.screenX = Coordinate(r, kWidth);
      v.screenY = Coordinate(r, kHeight);
    }
    v.screenZ = static_cast<int32_t>(r.Word());
    // 1 to 5 for the perspective handlers, from bits already drawn.
    v.cameraZ = 1.0f + static_cast<float>((static_cast<uint32_t>(v.screenZ) >> 20) & 0x3FF) / 256.0f;
    v.u = static_cast<int32_t>(r.Word());
    v.v = static_cast<int32_t>(r.Word());
    v.shade = static_cast<int32_t>(r.Word() % 0x200000);
    v.clipFlags = r.Below(4) == 0 ? static_cast<uint8_t>(r.Word()) : 0;
    record->vertices[i] = &v;
    if (print) {
      std::printf("    v%d (%d.%04x, %d.%04x) z %08x u %04x v %04x shade %06x clip %02x\n", i, v.x,
                  v.screenXFraction, v.y, v.screenYFraction, static_cast<uint32_t>(v.screenZ), v.u & 0xFFFF,
                  v.v & 0xFFFF, v.shade, v.clipFlags);
    }
  }
}

// One case: background, depth pattern, camera phase and mask, primitives.
uint64_t RunCase(const Group& group, int seed, std::vector<uint8_t>& texels, bool print) {
  Random r(static_cast<uint32_t>(seed) * 2654435761u + 17);
  Canvas canvas(kWidth, kHeight);
  canvas.Install(r.Below(8), r.Below(8));
  const int handlerMask = r.Below(2) ? 7 : 5;
  Canvas::ChangeFrame([&](DrawFrame& f) { f.handlerMask = handlerMask; });
  const uint8_t background = static_cast<uint8_t>(r.Word());
  const uint32_t depthBase = r.Word();
  const uint32_t depthSlope = r.Word() & 0xFFFF;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      canvas.Pixel(x, y) = background;
      canvas.Depth(x, y) = depthBase + depthSlope * static_cast<uint32_t>(x * 3 + y);
    }
  for (int k = 0; k < kPrimitivesPerCase; ++k) {
    Polygon p({}, texels.data());
    const int vertices = r.Between(group.minVertices, Polygon::kMaxVertices);
    const int flag = r.Below(2);
    if (print) std::printf("  primitive %d: %d vertices, flag %d\n", k, vertices, flag);
    RandomPolygon(r, p, vertices, print);
    if (group.coordinatesInContract) {
      for (int i = 0; i < vertices; ++i) {
        p[i].u &= 0xFFFFFF;
        p[i].v &= 0xFFFFFF;
      }
    }
    if (group.kind == Kind::kSlot) {
      EXPECT_EQ(group.slot(p.record(), flag), 0);
    } else {
      group.handler(p.record(), &p[0], &p[1], &p[2]);
    }
    EXPECT_TRUE(canvas.GuardsIntact()) << group.name << " case " << seed << " primitive " << k;
  }
  Fnv hash;
  for (int y = 0; y < kHeight; ++y) {
    hash.Add(canvas.rows[y], kWidth);
    hash.Add(&canvas.Depth(0, y), kWidth * 4);
  }
  if (print) std::printf("  %s case %d hash %016llx\n", group.name.c_str(), seed, (unsigned long long)hash.value);
  return hash.value;
}

// Every primitive slot of both sets (the depth-tested routines in set B),
// then every handler.
std::vector<Group> Groups() {
  std::vector<Group> groups;
  for (const DeviceSlot& s : kDeviceSlots) {
    if (s.primitive == PrimitiveKind::kNone) continue;
    const int i = PrimitiveNumber(s.offset);
    const bool polygon = s.primitive == PrimitiveKind::kFill || s.primitive == PrimitiveKind::kTextured;
    groups.push_back({s.name, Kind::kSlot, (s.Has(SlotFeature::kSetB) ? kDepthPrimitives : kPlainPrimitives)[i],
                      nullptr, polygon ? 3 : 0, false, s.primitive == PrimitiveKind::kTextured});
  }
  for (const HandlerInfo& h : kTriangleHandlers)
    groups.push_back({h.name, Kind::kHandler, nullptr, h.handler, 3, h.features.perspective(),
                      h.features.perspective()});
  return groups;
}

// Recorded group hashes, in the order of Groups().
const uint64_t kRecorded[] = {
    0x8dcabf6f3a44b3c8ull,  // setA.dots
    0xa0d31d201c745ca5ull,  // setA.dotsVertexShade
    0xfa56869d3759963bull,  // setA.outline
    0x6428119d7597247eull,  // setA.outlineVertexShade
    0xa57d7ab7f3d6ee04ull,  // setA.polyline
    0x2ac56afee791b2a9ull,  // setA.polylineVertexShade
    0xffb718e200b411c4ull,  // setA.fill
    0x427e143a6ea08854ull,  // setA.fillSmooth
    0x7c8139ec2ffed9d1ull,  // setA.fillScreenDoor
    0x545c658d5f46f418ull,  // setA.fillScreenDoorSmooth
    0x095448d78e627e2aull,  // setA.textured
    0x32b267475494b046ull,  // setA.texturedSmooth
    0x688283b958468b07ull,  // setA.texturedScreenDoor
    0xa3426992c64505ffull,  // setA.texturedScreenDoorSmooth
    0x21b71709ed02b60aull,  // setB.dots
    0xfc55d34240a6d947ull,  // setB.dotsVertexShade
    0x51bc4429e32dad65ull,  // setB.outline
    0x66bffd513cdd1331ull,  // setB.outlineVertexShade
    0x475524e8bd20e871ull,  // setB.polyline
    0x2c1c803aa45a4e44ull,  // setB.polylineVertexShade
    0x8dc9c30d2c856040ull,  // setB.fill
    0x8675ade89a00e3e1ull,  // setB.fillSmooth
    0x3272dcc4d3d7ee2dull,  // setB.fillScreenDoor
    0x995a2b01be36f956ull,  // setB.fillScreenDoorSmooth
    0x512fba3fe2793957ull,  // setB.textured
    0x4675e2bc029f9d9aull,  // setB.texturedSmooth
    0xdd582eb1b18f8890ull,  // setB.texturedScreenDoor
    0x032a541054c6a101ull,  // setB.texturedScreenDoorSmooth
    0xa40e8a6b45f90672ull,  // AffineUnlit
    0x4841e08604d62bf6ull,  // AffineFlat
    0x9451dd326a935dd9ull,  // AffineUnlitDepth
    0xec436538e7cfbd06ull,  // AffineFlatDepth
    0xbd9f50e82bee1e0aull,  // AffineJitterUnlit
    0xc15f22fea8c6b320ull,  // AffineJitterFlat
    0x9fdff230909d4abaull,  // AffineJitterUnlitDepth
    0xc2d9a9a9497c738dull,  // AffineJitterFlatDepth
    0x2c3051849466c72full,  // AffineUnlitScreenDoor
    0x6372580b1e9b4cb3ull,  // AffineFlatScreenDoor
    0x8aeb68d5449350a5ull,  // AffineUnlitScreenDoorDepth
    0x1a414b6d30aeff4dull,  // AffineFlatScreenDoorDepth
    0x5b7bdf122a75e278ull,  // AffineSmooth
    0x09851263e9eef7d3ull,  // AffineSmoothDepth
    0xbd74d17c8c6a7bfcull,  // AffineSmoothScreenDoor
    0x083c1e5774d9e732ull,  // AffineSmoothScreenDoorDepth
    0x35c1aed32f0514e4ull,  // PerspectiveUnlit
    0xf41547b3f4d0b081ull,  // PerspectiveFlat
    0x19a144b64f1abd2dull,  // PerspectiveUnlitDepth
    0x8b132b070447598dull,  // PerspectiveFlatDepth
    0x35008798f9b74381ull,  // PerspectiveJitterUnlit
    0x48dbfc4f215de423ull,  // PerspectiveJitterFlat
    0xc9c8d5ef965d82b7ull,  // PerspectiveJitterUnlitDepth
    0xb8b97ef7223d0b7full,  // PerspectiveJitterFlatDepth
    0xad468ad9f724a1c6ull,  // PerspectiveUnlitScreenDoor
    0x3cbe7c83cf6106e5ull,  // PerspectiveFlatScreenDoor
    0x62a6bcda1b6ffcfaull,  // PerspectiveUnlitScreenDoorDepth
    0xfad2feeae173e75cull,  // PerspectiveFlatScreenDoorDepth
    0xbf95a131bd00a151ull,  // PerspectiveSmooth
    0x15d06b00b8000184ull,  // PerspectiveSmoothDepth
    0xa3ff4879198c98b9ull,  // PerspectiveSmoothScreenDoor
    0xfa2da5531a287d2full,  // PerspectiveSmoothScreenDoorDepth
};

TEST(RasterRandom, EverySlotAndHandler) {
  [[maybe_unused]] const NoRangeViolations inRange;
  std::vector<uint8_t> texels(256 * 256);
  Random textureRandom(99);
  for (uint8_t& t : texels) t = textureRandom.Below(6) == 0 ? 0 : static_cast<uint8_t>(textureRandom.Word());
  const std::vector<Group> groups = Groups();
  if (Replaying()) {
    const int seed = static_cast<int>(ReplayedSeed());
    for (const Group& g : groups) {
      std::printf("%s\n", g.name.c_str());
      RunCase(g, seed, texels, true);
    }
    GTEST_SKIP() << "replayed case " << seed;
  }
  const bool recorded = sizeof kRecorded / sizeof kRecorded[0] == groups.size();
  // The perspective families draw with their pixel loops, then with the
  // plain C++ spans: both give the recorded pixels.
  for (bool plain : {false, true}) {
    UsePlainSpans(plain);
    for (size_t i = 0; i < groups.size(); ++i) {
      if (plain && !groups[i].perspectiveSpans) continue;
      Fnv total;
      for (int seed = 0; seed < kCases; ++seed) {
        const uint64_t h = RunCase(groups[i], seed, texels, false);
        total.Add(&h, sizeof h);
      }
      if (recorded) {
        EXPECT_EQ(total.value, kRecorded[i]) << groups[i].name << (plain ? ", plain spans" : "");
      } else if (!plain) {
        std::printf("    0x%016llxull,  // %s\n", (unsigned long long)total.value, groups[i].name.c_str());
      }
    }
  }
  UsePlainSpans(false);
  EXPECT_TRUE(recorded) << "no hashes recorded yet";
}

}  // namespace
