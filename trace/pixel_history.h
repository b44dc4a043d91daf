// Which calls drew one pixel: an observer of a replay that notes, for every
// call of the frames asked for, the pixel's palette entry before and after,
// and for a drawing call that left it as it was, whether the call covered it.
//
// A call that changed the pixel drew it. A drawing call whose vertices (or
// rectangle) reach the pixel but left it as it was is drawn again, right
// after itself, into the same frame with the pixel set to another entry
// first, and the frame is put back: an entry that comes back is what the call
// draws there. A call that tests depth draws again only where its depth rule
// lets an equal depth pass (the opaque spans' does, the translucent spans'
// strict one does not); where it does not, it is drawn through set A's slot
// of its kind, which tests no depth: another entry there means the depth test
// refused it, the same entry cannot tell whether it drew or was refused.
// Drawing again writes no depth the call did not write: the depth buffer
// stays as the call left it.
//
// For a textured primitive that drew the pixel, the texel is found by
// drawing it again with half the texture's texels made transparent, one
// address bit at a time (16 drawings for a 256 x 256 texture), and checked
// with that texel alone left opaque; the shade row is the polygon's for the
// flat-lit slots, and for the smooth-lit ones the rows whose shade table
// entry for that texel is the one drawn, found by drawing it again with every
// vertex at one shade, row by row. Each is drawn through the slot itself when
// it draws the entry again, else through its untested twin when that does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "observer.h"

struct PixelEvent {
  enum Kind : uint8_t {
    kChanged,        // the call changed the pixel
    kSame,           // it drew the entry the pixel had
    kRefused,        // the depth test refused it; it would have drawn `would`
    kSameOrRefused,  // it drew the entry it had, or the depth test refused it
    kShown,          // the frame was shown (not a change)
  };
  long index = 0, indexInFrame = 0;
  int frame = 0, lane = 0, slot = 0;
  Kind kind = kChanged;
  int before = 0, after = 0, would = -1;
  int texel = -1;  // the texel value sampled, where it was told
  uint8_t rgbBefore[3] = {}, rgbAfter[3] = {};
  std::string call;      // slot and arguments, as --dump prints them
  std::string material;  // the material's fields, for a primitive
  std::string sample;    // the texel and the shade row, or why they are not told
};

class PixelHistory final : public CallObserver {
 public:
  PixelHistory(int x, int y, int firstFrame, int lastFrame);
  void Before(const ObservedCall& call) override;
  void After(const ObservedCall& call) override;

  const std::vector<PixelEvent>& events() const { return events_; }
  // The history as text: a heading, a line per event, with the second
  // driver's where it differs; laneCount 2 with a compared driver.
  std::vector<std::string> Lines(int laneCount) const;

 private:
  struct LaneState {
    int before = -1;  // the pixel before the call; -1 outside the frame
    bool paletteKnown = false;
    uint8_t palette[1024] = {};
  };
  bool Inside(const ObservedFrame& frame) const;
  void ReadPalette(const ObservedCall& call, uint8_t* palette) const;
  int DrawAgain(const ObservedCall& call, const void* routine, uint8_t mark) const;
  int DrawnEntry(const ObservedCall& call, const void* routine) const;
  void Covered(const ObservedCall& call, PixelEvent* event) const;
  void Describe(const ObservedCall& call, PixelEvent* event) const;
  std::string Sample(const ObservedCall& call, int drawn, int* texel) const;

  int x_, y_, firstFrame_, lastFrame_;
  LaneState lanes_[2];
  bool seen_ = false;  // the pixel lay inside a frame of the range
  std::vector<PixelEvent> events_;
};
