#include "pixel_history.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "slots.h"
#include "text.h"

namespace {

bool Textured(int slot) { return kSlots[slot].primitive == PrimitiveKind::kTextured; }

// The routine that draws the call again without a depth test: set A's twin
// of a set B primitive, the slot itself for the rest.
const void* Untested(const ObservedCall& call) {
  const SlotInfo& s = kSlots[call.slot];
  return call.routines[s.Has(SlotFeature::kSetB) ? IdOf(s.offset - kSetBOffset) : call.slot];
}

// Only calls whose box reaches the pixel are drawn again.
bool MayCover(const ObservedCall& call, int x, int y) {
  int left, top, right, bottom;
  return DrawnBox(call, &left, &top, &right, &bottom) && x >= left && x <= right && y >= top && y <= bottom;
}

// The camera's frame, put back as it was when this goes.
class SavedFrame {
 public:
  explicit SavedFrame(const ObservedFrame& frame) : frame_(frame), rows_(size_t(frame.width) * frame.height) {
    for (int y = 0; y < frame_.height; ++y) std::memcpy(&rows_[size_t(y) * frame_.width], frame_.at(0, y), frame_.width);
  }
  ~SavedFrame() {
    for (int y = 0; y < frame_.height; ++y) std::memcpy(frame_.at(0, y), &rows_[size_t(y) * frame_.width], frame_.width);
  }

 private:
  const ObservedFrame& frame_;
  std::vector<uint8_t> rows_;
};

// Bytes put back as they were when this goes.
class SavedBytes {
 public:
  SavedBytes(uint8_t* at, size_t size) : at_(at), bytes_(at, at + size) {}
  ~SavedBytes() { std::memcpy(at_, bytes_.data(), bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  uint8_t* at_;
  std::vector<uint8_t> bytes_;
};

std::string Entry(int entry, const uint8_t* rgb) {
  if (entry < 0) return "no buffer";
  return Format("%d (%d, %d, %d)", entry, rgb[0], rgb[1], rgb[2]);
}

// "12", "12 to 14" or "3, 5, 9".
std::string RowList(const std::vector<int>& rows) {
  if (rows.size() > 1 && rows.back() - rows.front() == static_cast<int>(rows.size()) - 1)
    return Format("%d to %d", rows.front(), rows.back());
  std::string text;
  for (int r : rows) text += (text.empty() ? "" : ", ") + std::to_string(r);
  return text;
}

}  // namespace

PixelHistory::PixelHistory(int x, int y, int firstFrame, int lastFrame)
    : x_(x), y_(y), firstFrame_(firstFrame), lastFrame_(lastFrame) {}

bool PixelHistory::Inside(const ObservedFrame& frame) const {
  return !frame.empty() && x_ >= 0 && y_ >= 0 && x_ < frame.width && y_ < frame.height;
}

void PixelHistory::ReadPalette(const ObservedCall& call, uint8_t* palette) const {
  ReadDriverPalette(call.routines[kIdGetPaletteEntries], palette);
}

void PixelHistory::Before(const ObservedCall& call) {
  LaneState& lane = lanes_[call.lane];
  lane.before = -1;
  if (call.frame < firstFrame_ || call.frame > lastFrame_ || !Inside(call.target)) return;
  lane.before = *call.target.at(x_, y_);
  if (!lane.paletteKnown) ReadPalette(call, lane.palette);
  lane.paletteKnown = true;
}

void PixelHistory::After(const ObservedCall& call) {
  LaneState& lane = lanes_[call.lane];
  const bool drawing = kSlots[call.slot].Has(SlotFeature::kPerFrame);  // these leave the palette alone
  const bool inRange = call.frame >= firstFrame_ && call.frame <= lastFrame_;
  const int after = inRange && Inside(call.target) ? *call.target.at(x_, y_) : -1;
  if (inRange && (after >= 0 || lane.before >= 0)) {
    seen_ = true;
    PixelEvent e;
    e.index = call.index;
    e.indexInFrame = call.indexInFrame;
    e.frame = call.frame;
    e.lane = call.lane;
    e.slot = call.slot;
    e.before = lane.before;
    e.after = after;
    bool noted = after != lane.before;
    if (noted)
      e.kind = PixelEvent::kChanged;
    else if (drawing && MayCover(call, x_, y_))
      Covered(call, &e), noted = e.would >= 0;
    if (!noted && call.slot == kIdShowCamera) e.kind = PixelEvent::kShown, noted = true;
    if (noted) {
      e.call = *call.text;
      if (lane.before >= 0) std::memcpy(e.rgbBefore, lane.palette + 4 * lane.before, 3);
      uint8_t palette[1024];
      if (!drawing) ReadPalette(call, palette);
      if (after >= 0) std::memcpy(e.rgbAfter, (drawing ? lane.palette : palette) + 4 * after, 3);
      if (kSlots[call.slot].primitive != PrimitiveKind::kNone) Describe(call, &e);
      events_.push_back(std::move(e));
    }
  }
  if (!drawing) lane.paletteKnown = false;
}

int PixelHistory::DrawAgain(const ObservedCall& call, const void* routine, uint8_t mark) const {
  const SavedFrame saved(call.target);
  uint8_t* pixel = call.target.at(x_, y_);
  *pixel = mark;
  CallSlot(routine, kSlots[call.slot].argCount, call.args);
  return *pixel;
}

// The entry the routine draws at the pixel, or -1 when it draws none there:
// a drawing that comes back with the mark is tried again with another one.
int PixelHistory::DrawnEntry(const ObservedCall& call, const void* routine) const {
  if (!routine) return -1;
  const int first = DrawAgain(call, routine, 0x55);
  if (first != 0x55) return first;
  return DrawAgain(call, routine, 0xAA) == 0xAA ? -1 : 0x55;
}

// A drawing call that left the pixel as it was: would sets the entry it
// draws there, or stays -1 when it does not reach it. Drawn again through its
// own slot first: one that tests depth draws there again only where its rule
// lets an equal depth pass; else through its untested twin, which may also
// sample otherwise (the jittered perspective spans do), so that what it
// draws is said as what it draws without the test.
void PixelHistory::Covered(const ObservedCall& call, PixelEvent* e) const {
  const int own = DrawnEntry(call, call.routines[call.slot]);
  if (own == e->before) {
    e->kind = PixelEvent::kSame;
    e->would = own;
    return;
  }
  if (!call.depthTested) return;
  e->would = DrawnEntry(call, Untested(call));
  e->kind = e->would == e->before ? PixelEvent::kSameOrRefused : PixelEvent::kRefused;
}

void PixelHistory::Describe(const ObservedCall& call, PixelEvent* e) const {
  const auto* polygon = PointerOf<PolygonRecord>(call.args[0]);
  const MaterialRecord* m = polygon->material;
  const bool screenDoor = kSlots[call.slot].Has(SlotFeature::kScreenDoor);
  e->material = "material " + call.name(m);
  if (Textured(call.slot)) {
    const int style = m->styleFlags & kHandlerStyleBits;
    std::string words;
    for (const auto& [bit, word] :
         {std::pair{kStyleLit, "lit"}, {kStylePerspective, "perspective"}, {kStyleJittered, "jittered"}})
      if (style & bit) words += std::string(words.empty() ? ": " : ", ") + word;
    e->material += Format(" (style %d%s", style, words.c_str());
    if (screenDoor) e->material += Format("; opacity %d", m->opacity);
    e->material += "; texture " + call.name(m->texture) + ")";
    const int drawn = e->kind == PixelEvent::kChanged ? e->after : e->kind == PixelEvent::kRefused ? e->would : e->before;
    e->sample = Sample(call, drawn, &e->texel);
  } else {
    e->material += Format(" (colour 0x%04x", m->colour & 0xFFFF);
    if (screenDoor) e->material += Format("; opacity %d", m->opacity);
    e->material += ")";
  }
}

// The texel and the shade row behind the entry a textured primitive draws
// at the pixel, by drawing it again (see the header). The depth buffer holds
// what the call left: drawn again with fewer texels or another shade, a slot
// that tests depth writes no depth it did not write then.
std::string PixelHistory::Sample(const ObservedCall& call, int drawn, int* found) const {
  // The slot itself where it draws the entry again, else its untested twin.
  const void* routine = call.routines[call.slot];
  if (DrawnEntry(call, routine) != drawn) {
    routine = Untested(call);
    if (DrawnEntry(call, routine) != drawn) return "texel not told: drawn again, it draws another entry";
  }
  auto* polygon = PointerOf<PolygonRecord>(call.args[0]);
  const MaterialRecord* m = polygon->material;
  uint8_t* texels = m->texture->texels;
  const int handlerMask = HandlerMaskOf(call.target.camera->projection);
  const TexelLayout layout = TexelLayoutFor(kSlots[call.slot].offset, m->styleFlags, handlerMask);
  const uint32_t size = layout.bytes();
  const int side = layout.size;
  uint32_t address = 0;
  bool alone;
  {
    const SavedBytes saved(texels, size);
    const std::vector<uint8_t>& original = saved.bytes();
    for (uint32_t bit = 1; bit < size; bit <<= 1) {
      for (uint32_t a = 0; a < size; ++a) texels[a] = a & bit ? original[a] : 0;
      if (DrawnEntry(call, routine) >= 0) address |= bit;
    }
    std::memset(texels, 0, size);
    texels[address] = original[address];
    alone = DrawnEntry(call, routine) == drawn;
  }
  if (!alone) return "texel not told: no one texel alone draws this entry";
  const int texel = *found = texels[address];
  std::string text =
      Format("texel (%u, %u) = %d of %d x %d", address % side, address / side, texel, side, side);
  const TexturedStyle t = TexturedStyleOf(kSlots[call.slot].features, m->styleFlags & handlerMask);
  if (!t.lit) return text + "; unlit: the texel is the entry";
  if (!t.smooth) {
    const int32_t shade = std::clamp(polygon->shade, 0, (kShadeRows << 16) - 1);
    return text + Format("; shade row %d (the polygon's shade %.2f)", shade >> 16, polygon->shade / 65536.0);
  }
  // Smooth-lit: every vertex at one shade draws that row's entry everywhere.
  std::vector<int> rows;
  {
    std::vector<int32_t> shades;
    for (int i = 0; i < polygon->vertexCount; ++i) shades.push_back(polygon->vertices[i]->shade);
    for (int row = 0; row < kShadeRows; ++row) {
      for (int i = 0; i < polygon->vertexCount; ++i) polygon->vertices[i]->shade = row << 16;
      if (DrawnEntry(call, routine) == drawn) rows.push_back(row);
    }
    for (int i = 0; i < polygon->vertexCount; ++i) polygon->vertices[i]->shade = shades[i];
  }
  if (rows.empty()) return text + "; shade row not told: no row draws this entry";
  return text + (rows.size() == 1 ? "; shade row " : "; shade rows ") + RowList(rows) +
         (rows.size() == 1 ? "" : " (each gives this entry for the texel)");
}

std::vector<std::string> PixelHistory::Lines(int laneCount) const {
  std::vector<std::string> lines;
  if (firstFrame_ == lastFrame_)
    lines.push_back(Format("pixel (%d, %d) in frame %d:", x_, y_, firstFrame_));
  else if (lastFrame_ == INT_MAX)
    lines.push_back(firstFrame_ ? Format("pixel (%d, %d) from frame %d on:", x_, y_, firstFrame_)
                                : Format("pixel (%d, %d) in every frame:", x_, y_));
  else
    lines.push_back(Format("pixel (%d, %d) in frames %d to %d:", x_, y_, firstFrame_, lastFrame_));
  auto what = [](const PixelEvent& e) {
    std::string text;
    const std::string after = Entry(e.after, e.rgbAfter);
    switch (e.kind) {
      case PixelEvent::kChanged: text = Entry(e.before, e.rgbBefore) + " -> " + after; break;
      case PixelEvent::kSame: text = "covered it with the entry it had, " + after; break;
      case PixelEvent::kRefused:
        text = Format("refused by the depth test (without it, it draws %d); the pixel stays ", e.would) + after;
        break;
      case PixelEvent::kSameOrRefused:
        text = "covered it with the entry it had, " + after +
               ", or was refused by the depth test (not told: its depth test refuses it drawn again)";
        break;
      case PixelEvent::kShown: text = Format("frame %d shown: ", e.frame) + after; break;
    }
    if (!e.material.empty()) text += "; " + e.material;
    if (!e.sample.empty()) text += "; " + e.sample;
    return text;
  };
  long changed = 0, covered = 0;
  for (size_t i = 0; i < events_.size(); ++i) {
    const PixelEvent& e = events_[i];
    const PixelEvent* other = nullptr;  // the second driver's, at the same call
    if (laneCount > 1 && e.lane == 0 && i + 1 < events_.size() && events_[i + 1].index == e.index) other = &events_[++i];
    if (e.lane == 0) {
      changed += e.kind == PixelEvent::kChanged;
      covered += e.kind == PixelEvent::kSame || e.kind == PixelEvent::kSameOrRefused;
    }
    std::string line = Format("call %ld (frame %d, call %ld of the frame) ", e.index, e.frame, e.indexInFrame) + e.call + ": ";
    if (laneCount > 1 && e.lane == 1) {
      lines.push_back(line + "the first driver left it alone");
      lines.push_back("  second driver: " + what(e));
      continue;
    }
    lines.push_back(line + what(e));
    if (laneCount > 1 && !other) lines.push_back("  second driver: left it alone");
    if (other && what(*other) != what(e)) lines.push_back("  second driver: " + what(*other));
  }
  if (!seen_)
    lines.push_back(Format("pixel (%d, %d) lies in no frame of the frames asked for", x_, y_));
  else
    lines.push_back(Format("%ld calls changed pixel (%d, %d), %ld more covered it with the entry it had%s", changed, x_,
                           y_, covered, laneCount > 1 ? " (the first driver's)" : ""));
  return lines;
}
