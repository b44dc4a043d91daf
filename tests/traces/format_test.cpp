// The pieces of the trace format on their own: the packing of the event
// stream, the event reader's checks and the block deltas.
#include <gtest/gtest.h>

#include <cstring>

#include "format.h"
#include "hash.h"
#include "lz.h"
#include "reader.h"
#include "seeded.h"
#include "slots.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Chunks packed one after another unpack to the same stream, copies across
// chunk boundaries included.
TEST(Lz, ChunksUnpackToTheStream) {
  Random random(7);
  std::vector<std::vector<uint8_t>> chunks;
  chunks.push_back({});                                   // empty
  chunks.push_back(Bytes({1, 2, 3}));                     // shorter than a copy
  chunks.push_back(std::vector<uint8_t>(5000, 0xAB));     // one long run
  std::vector<uint8_t> noise(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(random.Word());
  chunks.push_back(noise);                                // nothing to copy
  chunks.push_back(noise);                                // all of it from the chunk before
  std::vector<uint8_t> mixed;
  for (int i = 0; i < 300; ++i) {
    mixed.insert(mixed.end(), noise.begin() + (i * 37) % 1000, noise.begin() + (i * 37) % 1000 + 40);
    mixed.push_back(static_cast<uint8_t>(i));
  }
  chunks.push_back(mixed);
  LzPacker packer;
  std::vector<uint8_t> stream, expected;
  size_t packedTotal = 0;
  for (const auto& chunk : chunks) {
    ByteWriter packed;
    packer.Pack(chunk.data(), chunk.size(), &packed);
    packedTotal += packed.bytes.size();
    ASSERT_TRUE(LzUnpack(ByteReader(packed.bytes.data(), packed.bytes.size()), chunk.size(), &stream));
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    ASSERT_EQ(stream, expected);
  }
  // The repeated chunk and the runs cost a few bytes each.
  EXPECT_LT(packedTotal, noise.size() + 2000);
}

struct BadTokens {
  const char* name;
  std::vector<uint8_t> tokens;
  size_t rawSize;
};

// Tokens that would read past the input, copy from before the stream or
// make another size than the chunk header says.
TEST(Lz, RejectsMalformedTokens) {
  const BadTokens cases[] = {
      {"literalsPastTheInput", Bytes({5, 1, 2}), 5},
      {"moreLiteralsThanTheChunk", Bytes({3, 1, 2, 3, 0}), 2},
      {"copyFromBeforeTheStream", Bytes({1, 9, 4, 2}), 5},
      {"copyDistanceZero", Bytes({1, 9, 4, 0}), 5},
      {"copyPastTheChunk", Bytes({1, 9, 10, 1}), 5},
      {"tooFewBytes", Bytes({2, 1, 2, 0}), 3},
      {"varintTooLong", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 3},
      {"truncatedDistance", Bytes({1, 7, 3}), 4},
  };
  for (const BadTokens& c : cases) {
    std::vector<uint8_t> stream;
    EXPECT_FALSE(LzUnpack(ByteReader(c.tokens.data(), c.tokens.size()), c.rawSize, &stream)) << c.name;
  }
  // An overlapping copy is fine: one byte repeated.
  std::vector<uint8_t> stream;
  const std::vector<uint8_t> run = Bytes({1, 7, 5, 1});
  ASSERT_TRUE(LzUnpack(ByteReader(run.data(), run.size()), 6, &stream));
  EXPECT_EQ(stream, std::vector<uint8_t>(6, 7));
}

// An event stream of whole events; each case breaks one of them.
std::vector<uint8_t> Stream(std::initializer_list<std::vector<uint8_t>> events) {
  std::vector<uint8_t> s;
  for (const auto& e : events) s.insert(s.end(), e.begin(), e.end());
  return s;
}

struct BadStream {
  const char* name;
  std::vector<uint8_t> events;
};

TEST(EventReader, StopsAtTheFirstMalformedEvent) {
  const std::vector<uint8_t> query = Bytes({kEventCall, kIdQuery, 6, 0, 8});  // query(3, NULL, 4)
  const std::vector<uint8_t> answer = Bytes({kEventResult, 2, 1, 2, 3, 4});      // 1, digest
  const BadStream cases[] = {
      {"unknownTag", Bytes({99})},
      {"unknownSlot", Bytes({kEventCall, kIdCount})},
      {"callWithoutResult", Stream({query, Bytes({kEventEnd})})},
      {"resultWithoutCall", Stream({answer})},
      {"writeOfNoBytes", Bytes({kEventWrite, 8, 0})},
      {"writeLongerThanTheStream", Bytes({kEventWrite, 8, 10, 1, 2})},
      {"reserveBeyondTheLimit", Bytes({kEventReserve, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"blockOfUnknownForm", Stream({Bytes({kEventBlock, 4}), std::vector<uint8_t>(8, 0), Bytes({7})})},
      {"deltaRunsPastTheBlock", Stream({Bytes({kEventBlock, 8}), std::vector<uint8_t>(8, 0), Bytes({1, 0, 1, 2})})},
      {"deltaRunsThatNeverEnd", Stream({Bytes({kEventBlock, 8}), std::vector<uint8_t>(8, 0), Bytes({1, 0, 0, 0})})},
      {"bitmapOfOddDepth", Bytes({kEventBitmap, 8, 4, 4, 3, 0, 0})},
      {"hostSlotOfAnotherSlot", Bytes({kEventHostSlot, 36, 1})},  // fillRect's offset
      {"nestedOfAnotherSlot", Bytes({kEventNested, kIdQuery})},
      {"entryNameTooLong", Bytes({kEventCall, kIdEntry, 1, 0x80, 0x02})},
      {"truncatedDigest", Stream({query, Bytes({kEventResult, 2, 1})})},
      {"pointerListOfNone", Bytes({kEventPointers, 8, 0})},
      {"pointerListTooLong", Bytes({kEventPointers, 8, 0x81, 0x02})},
      {"pointerListCutShort", Bytes({kEventPointers, 8, 3, 2, 4})},
  };
  for (const BadStream& c : cases) {
    EventReader reader(c.events);
    Event e;
    while (reader.Next(&e)) {
    }
    EXPECT_FALSE(reader.AtEnd()) << c.name;
    EXPECT_NE(reader.error().find("at byte"), std::string::npos) << c.name << ": " << reader.error();
  }
  // The whole pair reads, with the call's arguments and the digest.
  const std::vector<uint8_t> good = Stream({query, answer});
  EventReader reader(good);
  Event call, result;
  ASSERT_TRUE(reader.Next(&call));
  ASSERT_TRUE(reader.Next(&result));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(call.args[0], 3u);
  EXPECT_EQ(call.args[1], 0u);
  EXPECT_EQ(call.args[2], 4u);
  EXPECT_EQ(result.answer, 1);
  EXPECT_EQ(result.digest, 0x04030201u);
}

// A delta block is its base with the changed words replaced, the short tail too.
TEST(Blocks, DeltaAppliesToItsBase) {
  const std::vector<uint8_t> base = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  // Skip 1 word, change 1 word; skip 1, change the tail (2 bytes).
  const std::vector<uint8_t> runs = {1, 1, 50, 60, 70, 80, 1, 1, 90, 91};
  std::vector<uint8_t> events = {kEventBlock, static_cast<uint8_t>(base.size())};
  for (int i = 0; i < 8; ++i) events.push_back(0);  // hash
  events.push_back(kBlockDelta);
  events.push_back(0);  // base block 0
  events.insert(events.end(), runs.begin(), runs.end());
  EventReader reader(events);
  Event e;
  ASSERT_TRUE(reader.Next(&e)) << reader.error();
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeBlock(e, {base}, &out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 50, 60, 70, 80, 9, 10, 11, 12, 90, 91}));
  // A base of another size, or none, is refused.
  EXPECT_FALSE(DecodeBlock(e, {std::vector<uint8_t>(16)}, &out));
  EXPECT_FALSE(DecodeBlock(e, {}, &out));
}

}  // namespace
