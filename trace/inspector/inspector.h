// The trace inspector: an observer of a replay that writes a static page of
// the trace (HTML, CSS and plain JavaScript, nothing fetched from anywhere)
// into a folder: a strip of the shown frames; for each frame its calls, the
// frame after any of them, the palette, and for every pixel the call that
// last changed it; with a second driver, both drivers' frames and the pixels
// in which they differ.
//
// The folder holds index.html, inspector.css, format.js and inspector.js, the
// page's sources as they stand in trace/inspector/, and data/: index.js (the
// frames, their thumbnails, the replay's report) and chunk0000.js,
// chunk0001.js, ..., one per shown frame and driver, in the order they were
// shown. The chunks are one stream packed as a trace's events are (lz.h): a
// copy may reach back into earlier chunks, and the page unpacks them in order
// up to the one it shows. Each is base64 inside a script that hands it to the
// page (scripts load from a file:// URL, where a page may fetch nothing), and
// holds, unpacked:
//
//   the calls' texts: a varint count (0 for the second driver's chunks), then
//     per call a varint length and the bytes
//   a varint: 0 when the frame's pixels follow; 1 + an earlier chunk's number
//     when they are the same bytes as that chunk's (a frame drawn again alike)
//   the pixels:
//     width, height, call count                           varints
//     the palette at the frame's start                    768 bytes, RGB
//     1 and the pixels before the frame's first call, or 0 when they are the
//       shown frame of the chunk the index names as the frame's key
//     the shown frame                                     width * height bytes
//     per call: flags (1: the palette after the call follows, 2: the call
//       drew into another camera), [768 bytes], the pixels it changed as a
//       varint run count and per run the varint skip from the end of the run
//       before (pixels counted row by row) and the varint length, then a
//       varint count and the new bytes of those of its pixels that a later
//       call of the frame changes again
//
// The last writer of a pixel, the call that changed it last in the frame,
// is found during the replay: its new byte is the shown frame's, so the
// chunk leaves it out; the page finds the same map from the runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "lz.h"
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
    std::vector<uint8_t> key;       // its pixels before the frame's first call
    std::vector<uint32_t> writers;  // 1 + the call that last changed each pixel
  };
  struct CallNote {
    const CameraRecord* camera = nullptr;  // drawn into
    std::vector<uint8_t> palette;          // after the call, when it changed
    std::string text;
    std::vector<uint32_t> runs;            // start, length
    std::vector<uint8_t> bytes;            // the runs' new bytes
  };
  struct Lane {
    std::map<const CameraRecord*, Shadow> shadows;
    std::map<const CameraRecord*, Draft> drafts;
    std::vector<CallNote> calls;  // of the frame being gathered
    long firstCall = -1;
    uint8_t startPalette[768] = {}, palette[768] = {};
    bool started = false;
    std::vector<uint8_t> shown;  // the frame shown last, its size and chunk
    int shownWidth = 0, shownHeight = 0, shownChunk = -1;
  };
  struct FrameEntry {
    int frame, width, height;
    long firstCall, calls;
    int chunks[2] = {-1, -1};  // per driver
    int keys[2] = {-1, -1};    // the chunk whose shown frame it starts from, or -1
    long differing = 0;        // pixels of the second driver's unlike the first's
    ByteWriter thumbnail;  // width, height, palette, pixels
  };

  void Start(Lane& lane, const ObservedCall& call);
  Shadow& ShadowOf(Lane& lane, const ObservedFrame& frame, bool fromPixels);
  void Diff(Lane& lane, const ObservedCall& call, CallNote& note);
  void WriteFrame(Lane& lane, const ObservedCall& call);
  static long Differing(const Lane& first, const std::vector<uint8_t>& pixels, const uint8_t* palette);
  bool WriteFile(const std::string& name, const std::string& text);

  std::string folder_;
  int firstFrame_, lastFrame_;
  Lane lanes_[2];
  std::map<int, FrameEntry> frames_;
  LzPacker packer_;  // the chunks' stream
  int chunkCount_ = 0;
  std::map<std::pair<uint64_t, size_t>, int> pixelsOf_;  // the chunk, by the hash and size of its pixels
  std::string error_;
  long bytesWritten_ = 0;
};
