/*
 * Watches replayed calls and writes what they drew as script files for a web page. Before makes
 * sure there is a shadow copy of the target camera's pixels, After notes how the buffer and the
 * palette differ from the last known state, and a showCamera call makes WriteFrame pack the
 * frame's notes into a chunk. Shadows live on from frame to frame, while notes and drafts are
 * dropped. Lane 0 supplies the texts and thumbnails, and must write a frame before lane 1 is
 * counted against it. Finish comes last, with the page and the index.
 */
#include "inspector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hash.h"
#include "slots.h"

// The page's sources, built into the program from trace/inspector/ (page.cmake).
struct PageFile {
  const char* name;
  const char* text;
};
extern const PageFile kPageFiles[];
extern const int kPageFileCount;

namespace {

// The red, green and blue of every entry, as the driver's getPaletteEntries
// gives them (zeros before it is there).
void ReadPalette(const ObservedCall& call, uint8_t* rgb) {
  // The driver gives four bytes per entry and the fourth is dropped, so rgb needs room for 768
  // bytes.
  uint8_t entries[1024];
  ReadDriverPalette(call.routines[kIdGetPaletteEntries], entries);
  for (int i = 0; i < 256; ++i) std::memcpy(rgb + 3 * i, entries + 4 * i, 3);
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end count as zero in the 24-bit group and show as '=' in the text. A lone
    // last byte 0x4D makes 0x4D0000, whose first two digits are 19 and 16, so the text is "TQ==".
    const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    text += kDigits[n >> 18];
    text += kDigits[(n >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return text;
}


// A JSON string. The texts come from a trace, which is untrusted: quotes,
// backslashes, control characters and '<' are escaped, and the page shows
// every text as text, never as markup.
std::string Json(const std::string& text) {
  std::string out = "\"";
  // The unsigned type keeps bytes above 0x7F from looking like control characters; they pass
  // through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

Inspector::Inspector(std::string folder, int firstFrame, int lastFrame)
    : folder_(std::move(folder)), firstFrame_(firstFrame), lastFrame_(lastFrame) {}

// Runs at the first observed call of a lane's frame. From Before, it reads the palette as it was
// ahead of that call.
void Inspector::Start(Lane& lane, const ObservedCall& call) {
  lane.started = true;
  lane.firstCall = call.index;
  ReadPalette(call, lane.palette);
  // palette moves on with the calls while startPalette stays, because the chunk stores the
  // starting palette and then each call's change to it.
  std::memcpy(lane.startPalette, lane.palette, sizeof lane.palette);
}

// The camera's shadow, made when the camera is new or has another size:
// from its pixels before a call, or from nothing (zeros) after the call that
// made its buffer. A camera met for the first time in a frame also gets its
// part of the frame, starting from the shadow.
Inspector::Shadow& Inspector::ShadowOf(Lane& lane, const ObservedFrame& frame, bool fromPixels) {
  Shadow& shadow = lane.shadows[frame.camera];
  if (shadow.width != frame.width || shadow.height != frame.height) {
    shadow.width = frame.width;
    shadow.height = frame.height;
    // Rows are stored without the stride, so pixel (x, y) is at y * width + x: with a width of
    // 320, pixel (5, 2) is at 645. Runs and writers use the same offsets.
    shadow.pixels.assign(size_t(frame.width) * frame.height, 0);
    for (int y = 0; fromPixels && y < frame.height; ++y)
      std::memcpy(&shadow.pixels[size_t(y) * frame.width], frame.at(0, y), frame.width);
    // Calls of this frame before the new size drew into another buffer.
    lane.drafts.erase(frame.camera);
    // The runs of these notes are offsets into the old size and mean nothing in the new one. The
    // notes stay in the list, with their text and palette, so that call numbers do not shift.
    for (CallNote& note : lane.calls)
      if (note.camera == frame.camera) note.camera = nullptr, note.runs.clear(), note.bytes.clear();
  }
  if (!lane.drafts.count(frame.camera)) {
    Draft& draft = lane.drafts[frame.camera];
    // The key is the picture that the frame's runs are applied to. In writers, 0 means that no
    // call of this frame has changed the pixel.
    draft.key = shadow.pixels;
    draft.writers.assign(shadow.pixels.size(), 0);
  }
  return shadow;
}

// The pixels the call changed, as runs, into the note, the shadow and the
// last-writer map. Primitives are looked for in their box; other calls in
// the whole frame, but for the colour queries and the vertex transform,
// which reach no buffer (the transform comes many times a frame).
void Inspector::Diff(Lane& lane, const ObservedCall& call, CallNote& note) {
  const ObservedFrame& frame = call.target;
  const size_t offset = kSlots[call.slot].offset;
  for (size_t colour : {offsetof(DeviceRecord, packColour), offsetof(DeviceRecord, unpackColour),
                        offsetof(DeviceRecord, shiftAddColour), offsetof(DeviceRecord, nearestColour),
                        offsetof(DeviceRecord, transformVertices)})
    if (offset == colour) return;
  // The call has already drawn, so a shadow made at this point has to start from zeros. Copied
  // from the pixels, it would hide everything the call did.
  Shadow& shadow = ShadowOf(lane, frame, false);
  Draft& draft = lane.drafts[frame.camera];
  int left = 0, top = 0, right = frame.width - 1, bottom = frame.height - 1;
  if (kSlots[call.slot].primitive != PrimitiveKind::kNone && DrawnBox(call, &left, &top, &right, &bottom)) {
    // The box may reach past the frame, and clamping keeps the reads and writes below inside the
    // rows. A box wholly outside ends up with crossed edges, so that no pixel is visited.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame.width - 1);
    bottom = std::min(bottom, frame.height - 1);
  }
  // After adds the note to the list only when this is done, so the size plus one is this call's
  // number counted from 1. WriteFrame relies on that when it compares writers with c + 1.
  const uint32_t writer = static_cast<uint32_t>(lane.calls.size()) + 1;
  for (int y = top; y <= bottom && left <= right; ++y) {
    const uint8_t* now = frame.at(0, y);
    uint8_t* old = &shadow.pixels[size_t(y) * frame.width];
    if (std::memcmp(now + left, old + left, right - left + 1) == 0) continue;
    for (int x = left; x <= right;) {
      if (now[x] == old[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x <= right && now[x] != old[x]) ++x;
      // A run is an offset and a length and never crosses a row. With a width of 320, changed
      // pixels 10 to 14 of row 2 give 650 and 5.
      note.runs.push_back(static_cast<uint32_t>(y * frame.width + start));
      note.runs.push_back(static_cast<uint32_t>(x - start));
      note.bytes.insert(note.bytes.end(), now + start, now + x);
      // Bringing the shadow up to date here leaves the next call with only its own changes.
      std::memcpy(old + start, now + start, x - start);
      std::fill_n(&draft.writers[size_t(y) * frame.width + start], x - start, writer);
    }
  }
  // Set even when nothing changed, so that WriteFrame can tell which camera the call was aimed at.
  note.camera = frame.camera;
}

void Inspector::Before(const ObservedCall& call) {
  if (call.frame < firstFrame_ || call.frame > lastFrame_) return;
  Lane& lane = lanes_[call.lane];
  if (!lane.started) Start(lane, call);
  // The copy has to be taken ahead of the call; afterwards, old pixels could not be told from new
  // ones.
  if (!call.target.empty()) ShadowOf(lane, call.target, true);
}

void Inspector::After(const ObservedCall& call) {
  // Once a write has failed, nothing more is gathered.
  if (call.frame < firstFrame_ || call.frame > lastFrame_ || !error_.empty()) return;
  Lane& lane = lanes_[call.lane];
  if (!lane.started) Start(lane, call);
  CallNote note;
  if (call.lane == 0) note.text = *call.text;
  if (!call.target.empty()) Diff(lane, call, note);
  // Slots marked kPerFrame skip the palette query, so a change made during such a call is noted at
  // the next call of another slot.
  if (!kSlots[call.slot].Has(SlotFeature::kPerFrame)) {
    uint8_t palette[768];
    ReadPalette(call, palette);
    if (std::memcmp(palette, lane.palette, sizeof palette) != 0) {
      // Any change stores the whole palette; an empty one in the note means that no change was
      // seen.
      note.palette.assign(palette, palette + sizeof palette);
      std::memcpy(lane.palette, palette, sizeof palette);
    }
  }
  lane.calls.push_back(std::move(note));
  if (call.slot != kIdShowCamera) return;
  WriteFrame(lane, call);
  // The next call begins a new frame with its own first call number and starting palette. The
  // shadows are kept, since the cameras' buffers carry over.
  lane.calls.clear();
  lane.drafts.clear();
  lane.started = false;
}

// The pixels of a second driver's shown frame whose entry or colour are not
// the first driver's (all of them when the sizes differ).
long Inspector::Differing(const Lane& first, const std::vector<uint8_t>& pixels, const uint8_t* palette) {
  if (first.shown.size() != pixels.size()) return static_cast<long>(std::max(first.shown.size(), pixels.size()));
  long count = 0;
  for (size_t q = 0; q < pixels.size(); ++q)
    count += first.shown[q] != pixels[q] || std::memcmp(first.palette + 3 * first.shown[q], palette + 3 * pixels[q], 3);
  return count;
}

void Inspector::WriteFrame(Lane& lane, const ObservedCall& call) {
  const CameraRecord* shown = call.target.camera;
  static const Shadow kNone;
  static const Draft kNothing;
  const Shadow& shadow = shown ? lane.shadows[shown] : kNone;
  const Draft& draft = shown ? lane.drafts[shown] : kNothing;
  const int width = shadow.width, height = shadow.height;
  // Two streams, because the pixel part may be shared with an earlier chunk while the texts are
  // written every time.
  ByteWriter texts, pixels;
  texts.Var(call.lane == 0 ? static_cast<uint32_t>(lane.calls.size()) : 0);
  pixels.Var(width);
  pixels.Var(height);
  pixels.Var(static_cast<uint32_t>(lane.calls.size()));
  pixels.Raw(lane.startPalette, sizeof lane.startPalette);
  // The starting picture is often the one this lane showed last. It is then left out, and the
  // index names the chunk that holds it; -1 there means that this chunk carries its own.
  const bool keyShownBefore = lane.shownChunk >= 0 && width == lane.shownWidth && height == lane.shownHeight &&
                              draft.key == lane.shown;
  pixels.U8(keyShownBefore ? 0 : 1);
  if (!keyShownBefore) pixels.Raw(draft.key.data(), draft.key.size());
  pixels.Raw(shadow.pixels.data(), shadow.pixels.size());
  for (size_t c = 0; c < lane.calls.size(); ++c) {
    const CallNote& note = lane.calls[c];
    if (call.lane == 0) {
      texts.Var(static_cast<uint32_t>(note.text.size()));
      texts.Raw(note.text.data(), note.text.size());
    }
    const bool here = shown && note.camera == shown;
    // Bit 0 says that a palette of 768 bytes follows, bit 1 that the call was aimed at a camera
    // other than the shown one.
    pixels.U8(static_cast<uint8_t>((note.palette.empty() ? 0 : 1) | (note.camera && !here ? 2 : 0)));
    pixels.Raw(note.palette.data(), note.palette.size());
    if (!here) {
      pixels.Var(0);  // no runs
      pixels.Var(0);  // no bytes
      continue;
    }
    pixels.Var(static_cast<uint32_t>(note.runs.size() / 2));
    uint32_t end = 0;
    for (size_t i = 0; i < note.runs.size(); i += 2) {
      // Each offset is written as the gap from the end of the run before. Runs were gathered by
      // row and then from left to right, so the gap is never negative: 650, 5 and 970, 3 become
      // 650, 5, 315, 3.
      pixels.Var(note.runs[i] - end);
      pixels.Var(note.runs[i + 1]);
      end = note.runs[i] + note.runs[i + 1];
    }
    // Only the bytes a later call draws over: the last writer's are the shown frame's.
    std::vector<uint8_t> over;
    // Moves along with p over every pixel of every run, since the bytes lie end to end in the same
    // order; skipping one would shift all the rest.
    const uint8_t* next = note.bytes.data();
    for (size_t i = 0; i < note.runs.size(); i += 2)
      for (uint32_t p = note.runs[i]; p < note.runs[i] + note.runs[i + 1]; ++p, ++next)
        if (draft.writers[p] != c + 1) over.push_back(*next);
    pixels.Var(static_cast<uint32_t>(over.size()));
    pixels.Raw(over.data(), over.size());
  }
  FrameEntry& entry = frames_[call.frame];
  entry.frame = call.frame;
  entry.keys[call.lane] = keyShownBefore ? lane.shownChunk : -1;
  entry.chunks[call.lane] = chunkCount_;
  if (call.lane == 1) entry.differing = Differing(lanes_[0], shadow.pixels, lane.palette);
  // An entry already there is left alone, so known is the first chunk with the same hash and
  // length.
  const auto [known, added] = pixelsOf_.emplace(
      std::pair{Hash64(pixels.bytes.data(), pixels.bytes.size()), pixels.bytes.size()}, chunkCount_);
  // 0 says that the pixel stream follows; any other value is the number of the chunk holding it
  // plus one, so chunk 7 is written as 8.
  texts.Var(added ? 0 : known->second + 1);
  if (added) texts.Raw(pixels.bytes.data(), pixels.bytes.size());
  ByteWriter packed;
  packer_.Pack(texts.bytes.data(), texts.bytes.size(), &packed);
  char name[48];
  std::snprintf(name, sizeof name, "data/chunk%04d.js", chunkCount_);
  WriteFile(name, "inspectorChunk(" + std::to_string(chunkCount_) + ", \"" + Base64(packed.bytes) + "\");\n");
  ++chunkCount_;
  // Kept for the key test of this lane's next frame and, from lane 0, for counting the pixels
  // where lane 1 differs.
  lane.shown = shadow.pixels;
  lane.shownWidth = width;
  lane.shownHeight = height;
  lane.shownChunk = entry.chunks[call.lane];
  if (call.lane != 0) return;
  entry.width = width;
  entry.height = height;
  entry.firstCall = lane.firstCall;
  entry.calls = static_cast<long>(lane.calls.size());
  // A thumbnail of at most 112 pixels across, every step-th pixel.
  const int step = std::max(1, (width + 111) / 112);
  // A width of 320 gives (320 + 111) / 112 = 3 as the step and 320 / 3 = 106 columns. The loops
  // leave out a last partial step, so they write exactly the size stored here.
  ByteWriter& thumbnail = entry.thumbnail;
  thumbnail.Var(width / step);
  thumbnail.Var(height / step);
  thumbnail.Raw(lane.palette, sizeof lane.palette);
  for (int y = 0; y + step <= height; y += step)
    for (int x = 0; x + step <= width; x += step) thumbnail.U8(shadow.pixels[size_t(y) * width + x]);
}

bool Inspector::WriteFile(const std::string& name, const std::string& text) {
  // The first failure is kept and turns later writes into no-ops, so callers may ignore the result
  // and look at error_ once at the end.
  if (!error_.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(folder_) / name;
  // The result is not needed: if the folder could not be made, opening the file fails and is
  // reported.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  FILE* file = std::fopen(path.string().c_str(), "wb");
  const bool written =
      file && std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fclose(file) == 0;
  if (file && !written) std::fclose(file);
  if (!written) {
    error_ = "writing " + path.string() + " failed";
    return false;
  }
  bytesWritten_ += static_cast<long>(text.size());
  return true;
}

bool Inspector::Finish(const std::vector<std::string>& report, const std::string& driver, const std::string& compare,
                       std::string* error) {
  // The page itself is renamed to index.html; the other files keep their names.
  for (int i = 0; i < kPageFileCount; ++i)
    WriteFile(std::strcmp(kPageFiles[i].name, "inspector.html") == 0 ? "index.html" : kPageFiles[i].name,
              kPageFiles[i].text);
  std::string index = "inspectorIndex({\"driver\": " + Json(driver) + ", \"compare\": " + Json(compare) +
                      ",\n\"report\": [";
  for (size_t i = 0; i < report.size(); ++i) index += (i ? ",\n  " : "\n  ") + Json(report[i]);
  // The thumbnails, one stream of their own.
  LzPacker packer;
  index += "],\n\"chunks\": " + std::to_string(chunkCount_) + ",\n\"frames\": [";
  bool first = true;
  for (const auto& [number, f] : frames_) {
    ByteWriter thumbnail;
    packer.Pack(f.thumbnail.bytes.data(), f.thumbnail.bytes.size(), &thumbnail);
    index += std::string(first ? "\n" : ",\n") + "  {\"frame\": " + std::to_string(number) +
             ", \"width\": " + std::to_string(f.width) + ", \"height\": " + std::to_string(f.height) +
             ", \"calls\": " + std::to_string(f.calls) + ", \"firstCall\": " + std::to_string(f.firstCall) +
             ", \"chunks\": [" + std::to_string(f.chunks[0]) + ", " + std::to_string(f.chunks[1]) +
             "], \"keys\": [" + std::to_string(f.keys[0]) + ", " + std::to_string(f.keys[1]) +
             "], \"differing\": " + std::to_string(f.differing) + ", \"thumbnail\": \"" +
             Base64(thumbnail.bytes) + "\"}";
    first = false;
  }
  index += "]});\n";
  // Written after all frames are in, because it holds the final chunk count and every frame's
  // entry.
  WriteFile("data/index.js", index);
  *error = error_;
  // Covers the chunks written during the replay as well as the files written here.
  return error_.empty();
}
