// The trace inspector: an observer of a replay that writes a static page of
// the trace (HTML, CSS and plain JavaScript, nothing fetched from anywhere)
// into a folder: a strip of the shown frames; for each frame its calls, the
// frame after any of them, the palette, and for every pixel the call that
// last changed it; with a second driver, both drivers' frames and the pixels
// in which they differ.
//
// The folder holds index.html, inspector.css and inspector.js, the page's
// sources as they stand in trace/inspector/, and data/: index.js (the frames,
// their thumbnails, the replay's report) and one frameNNNN.js per frame and
// driver (frameNNNN-2.js the second's), loaded when the frame is looked at.
// A frame file is one packed block, the trace format's packing (lz.h) of
//
//   frame, lane, width, height, call count, first call   varints
//   palette at the frame's start                         768 bytes, RGB
//   the frame's pixels before its first call             width * height bytes
//   per call: flags (1: a palette follows, 2: drew into another camera,
//     4: text follows), [text: varint length, bytes], [palette: 768 bytes],
//     the pixels it changed: varint run count, then per run the varint skip
//     from the end of the run before (pixels counted row by row), the varint
//     length and the new bytes
//   the last-writer map: per pixel 1 + the number in the frame of the last
//     call that changed it, or 0                          4 bytes each
//
// in base64 inside a script that hands it to the page (scripts load from a
// file:// URL, where a page may fetch nothing).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "observer.h"

class Inspector final : public CallObserver {
 public:
  Inspector(std::string folder, int firstFrame, int lastFrame);
  void Before(const ObservedCall& call) override;
  void After(const ObservedCall& call) override;

  // Writes the page and the index of the frames written; the report's lines
  // are the replay's. False when a file cannot be written, with the reason.
  bool Finish(const std::vector<std::string>& report, const std::string& driver, const std::string& compare,
              std::string* error);
  long bytesWritten() const { return bytesWritten_; }

 private:
  struct Shadow {  // a camera's pixels as this observer last saw them
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
  };
  struct Draft {  // a camera's part of the frame being gathered
    std::vector<uint8_t> key;          // its pixels before the frame's first call
    std::vector<uint32_t> writers;     // 1 + the call that last changed each pixel
  };
  struct CallNote {
    const CameraRecord* camera = nullptr;  // drawn into
    std::vector<uint8_t> palette;          // after the call, when it changed
    std::string text;
    ByteWriter delta;
  };
  struct Lane {
    std::map<const CameraRecord*, Shadow> shadows;
    std::map<const CameraRecord*, Draft> drafts;
    std::vector<CallNote> calls;  // of the frame being gathered
    long firstCall = -1;
    uint8_t startPalette[768] = {}, palette[768] = {};
    bool started = false;
  };
  struct FrameEntry {
    int frame, width, height;
    long firstCall, calls;
    bool lanes[2];
    ByteWriter thumbnail;  // width, height, palette, pixels
  };

  void Start(Lane& lane, const ObservedCall& call);
  Shadow& ShadowOf(Lane& lane, const ObservedFrame& frame, bool fromPixels);
  void Diff(Lane& lane, const ObservedCall& call, CallNote& note);
  void WriteFrame(Lane& lane, const ObservedCall& call);
  bool WriteFile(const std::string& name, const std::string& text);

  std::string folder_;
  int firstFrame_, lastFrame_;
  Lane lanes_[2];
  std::map<int, FrameEntry> frames_;
  std::string error_;
  long bytesWritten_ = 0;
};
