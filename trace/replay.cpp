// The replay's loop: the plan made, a lane per driver, every event applied to
// each lane's memory, and each call made on every lane, checked, compared
// and reported (MakeCall). The plan, the mirror, the contract rules, the
// call on one lane and the comparison are rooms of their own (plan.h,
// mirror.h, rules.h, lane.h, compare.h).
#include "replay.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "compare.h"
#include "host/image.h"
#include "lane.h"
#include "names.h"
#include "observer.h"
#include "plan.h"
#include "reader.h"
#include "text.h"

namespace {

class Replayer {
 public:
  Replayer(const ReplayOptions& options, ReplayReport* report) : options_(options), report_(*report) {}
  void Run();

 private:
  void Say(const std::string& line) { report_.lines.push_back(line); }
  bool LoadLanes();
  void Apply(const Event& e);
  bool MakeCall(const Event& call, const std::vector<Event>& nested, const Event& result);
  void WriteFrame(Lane& lane, int frame, const char* suffix);
  void WindDown();
  void SayVerdict(EventReader& reader, bool going);
  std::string NameOf(const Lane& lane, const void* p);

  const ReplayOptions& options_;
  ReplayReport& report_;
  Plan plan_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  long call_ = 0;
  int frame_ = 0;
  long frameStart_ = 0;  // the first call of the frame
  std::string name_;
  TraceNames names_;  // as the dump names them
};

bool Replayer::LoadLanes() {
  std::vector<std::string> paths = {options_.driver};
  if (!options_.compare.empty()) paths.push_back(options_.compare);
  for (const std::string& path : paths) {
    auto lane = std::make_unique<Lane>();
    lane->path = path;
    if (!LoadDriver(path.c_str(), &lane->driver)) {
      Say("cannot load the driver " + path);
      return false;
    }
    for (const auto& other : lanes_) {
      if (other->driver.entry == lane->driver.entry) {
        Say(path + " is the library already loaded as " + other->path +
            ": copy it under another name to compare a build with itself");
        UnloadDriver(&lane->driver);
        return false;
      }
    }
    MirrorAllocate(&lane->mirror, plan_);
    lanes_.push_back(std::move(lane));
  }
  return true;
}

// Host memory to each lane's mirror; a host's own routine put into a
// callback slot (or taken out) to each lane's record, as its player.
void Replayer::Apply(const Event& e) {
  for (auto& lane : lanes_) {
    if (e.tag != kEventHostSlot) {
      MirrorApply(&lane->mirror, e);
      continue;
    }
    LaneHostSlot(*lane, e);
  }
}

void Replayer::WriteFrame(Lane& lane, int frame, const char* suffix) {
  // Frame 7 becomes frame0007.png, and frame0007-2.png for the second driver. After one failure no
  // more are tried.
  if (options_.pngFolder.empty() || report_.writeFailed || !lane.hasWindow) return;
  std::vector<uint8_t> rgb;
  const std::string path = options_.pngFolder + Format("/frame%04d%s.png", frame, suffix);
  if (!WindowReadRgb(&lane.window, &rgb) ||
      !WritePngRgb(path.c_str(), lane.window.width, lane.window.height, rgb.data())) {
    Say("writing " + path + " failed; no further frames are written");
    report_.writeFailed = true;
  }
}

// Memory of a lane's named as the dump names it, by the recorded address it
// stands for; "?" for memory the trace did not name.
std::string Replayer::NameOf(const Lane& lane, const void* p) {
  if (!p) return "NULL";
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::string name;
  for (const auto& [recorded, block] : lane.mirror.driverBlocks) {
    const auto low = reinterpret_cast<uintptr_t>(block.low);
    if (at >= low && at <= low + block.extent) name = names_.Known(recorded + static_cast<uint32_t>(at - low));
  }
  for (size_t i = 0; name.empty() && i < plan_.regions.size(); ++i) {
    const auto base = reinterpret_cast<uintptr_t>(lane.mirror.base[i]);
    if (at >= base && at - base < plan_.regions[i].size)
      name = names_.Known(plan_.regions[i].start + static_cast<uint32_t>(at - base));
  }
  return name.empty() ? "?" : name;
}

// One recorded call: made on every lane (the observer, if any, sees it on
// each), then the first lane's outcome compared with the recording, the
// frame written, and the two lanes' outcomes compared. False stops the
// replay.
bool Replayer::MakeCall(const Event& call, const std::vector<Event>& nested, const Event& result) {
  const int id = call.slot;
  const int frame = frame_;
  const std::string described = DescribeCall(call, name_, &names_);
  const std::string what = Format("call %ld (frame %d) ", call_, frame) + described;
  std::vector<Outcome> outcomes;
  for (auto& lane : lanes_) {
    ObservedCall seen;
    if (options_.observer) {
      seen.index = call_;
      seen.indexInFrame = call_ - frameStart_;
      seen.frame = frame;
      seen.lane = static_cast<int>(outcomes.size());
      seen.slot = id;
      seen.text = &described;
      seen.name = [this, &lane](const void* p) { return NameOf(*lane, p); };
    }
    outcomes.push_back(RunLane(*lane, options_, call, name_, nested, options_.observer ? &seen : nullptr));
    MirrorDropBitmaps(&lane->mirror);
    const Outcome& o = outcomes.back();
    if (!o.made && o.traceFault) {
      Say(what + " is not replayed: " + o.refused + (options_.unchecked ? "" : " (see --unchecked)"));
      report_.stopped = true;
      return false;
    }
  }
  ++call_;
  ++report_.calls;
  const bool show = id == kIdShowCamera;
  if (show) {
    ++frame_;
    frameStart_ = call_;
  }
  const bool inRange = frame >= options_.firstFrame && frame <= options_.lastFrame;

  if (const std::string unlike = UnlikeTheRecording(outcomes[0], call, result); !unlike.empty()) {
    if (report_.mismatches < options_.maxReports) Say(what + " " + unlike);
    ++report_.mismatches;
  }
  if (show && inRange) {
    WriteFrame(*lanes_[0], frame, "");
    if (lanes_.size() > 1) WriteFrame(*lanes_[1], frame, "-2");
  }
  if (lanes_.size() > 1) {
    int x = -1, y = -1;
    const std::string difference = DriversDiffer(*lanes_[0], outcomes[0], *lanes_[1], outcomes[1], id, &x, &y);
    if (!difference.empty() && !report_.driversDiffer) {
      report_.driversDiffer = true;
      report_.differenceCall = call_ - 1;
      report_.differenceFrame = frame;
      report_.differenceX = x;
      report_.differenceY = y;
      Say("first difference between the drivers: " + what + ": " + difference);
      if (options_.stopAtDifference) return false;
    }
  }
  return !(show && frame >= options_.lastFrame);
}

// A host's shutdown for a replay that stops early: images released,
// buffers destroyed, device closed, each through the routine the driver put
// into its slot.
void Replayer::WindDown() {
  for (auto& lanePointer : lanes_) {
    Lane& lane = *lanePointer;
    HostModel& model = lane.model;
    if (!lane.walk.context) continue;
    // Only while the device is open: after the host's own close they are
    // the host's leak, as recorded.
    const void* release = lane.driverSlot[IdOf(offsetof(DeviceRecord, releaseImagePixels))];
    if (model.opened && release) {
      for (const uint8_t* pixels : model.images) {
        RasterRecord image{};
        image.pixels = const_cast<uint8_t*>(pixels);
        const uint32_t a[1] = {WordOf(&image)};
        CallSlot(release, 1, a);
      }
    }
    model.images.clear();
    for (auto& [camera, state] : model.cameras) {
      if (!state.live) continue;
      const void* destroy = lane.driverSlot[IdOf(offsetof(DeviceRecord, destroyCameraBuffer))];
      const uint32_t a[1] = {WordOf(camera)};
      if (destroy) CallSlot(destroy, 1, a);
      state.live = false;
    }
    if (model.opened) {
      const void* close = lane.driverSlot[kIdClose];
      const uint32_t a[1] = {0};
      if (close) CallSlot(close, 1, a);
      model.opened = false;
    }
  }
}

// Replaying through the tracing shim (in the driver's place) is no session
// to record: the shim is told so while the replay runs.
class TracingOff {
 public:
  TracingOff() {
    const char* was = std::getenv(kName);
    had_ = was != nullptr;
    if (had_) saved_ = was;
    Set("off");
  }
  ~TracingOff() { Set(had_ ? saved_.c_str() : nullptr); }

 private:
  static constexpr const char* kName = "RAMP8_TRACE";
  static void Set(const char* value) {
#if defined(_WIN32)
    _putenv_s(kName, value ? value : "");
#else
    if (value)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
#endif
  }
  bool had_;
  std::string saved_;
};

void Replayer::Run() {
  const TracingOff tracingOff;
  TraceStream stream;
  std::string error;
  if (!LoadTrace(options_.trace, &stream, &error)) {
    Say(error);
    return;
  }
  plan_ = MakePlan(stream);
  // Frames asked for that the trace does not show are said, not skipped.
  const bool framesAsked = options_.firstFrame > 0 || options_.lastFrame < INT_MAX;
  if (framesAsked && options_.firstFrame >= plan_.frames) {
    report_.framesPastTheEnd = true;
    Say(plan_.frames ? Format("no frame %d: the trace shows frames 0 to %d", options_.firstFrame, plan_.frames - 1)
                     : Format("no frame %d: the trace shows none", options_.firstFrame));
    return;
  }
  if (!LoadLanes()) {
    for (auto& lane : lanes_) UnloadDriver(&lane->driver);
    return;
  }
  report_.loaded = true;
  if (!plan_.info.empty()) Say("trace recorded by " + plan_.info);
  if (!options_.pngFolder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options_.pngFolder, ignored);
  }

  EventReader reader(stream.events);
  Event e;
  bool going = true;
  while (going && reader.Position() < plan_.usableEnd && reader.Next(&e)) {
    names_.See(e);
    if (e.tag == kEventCall) {
      if (e.slot == kIdEntry) name_.assign(reinterpret_cast<const char*>(e.bytes), e.size);
      const Event call = e;
      std::vector<Event> nested;
      while (reader.Next(&e) && e.tag == kEventNested) nested.push_back(e);
      going = e.tag == kEventResult && MakeCall(call, nested, e);
      continue;
    }
    Apply(e);
  }
  report_.frames = frame_;
  report_.complete = plan_.complete;
  WindDown();
  for (auto& lane : lanes_) {
    if (lane->hasWindow) WindowDestroy(&lane->window);
    UnloadDriver(&lane->driver);
  }
  SayVerdict(reader, going);
}

void Replayer::SayVerdict(EventReader& reader, bool going) {
  if (report_.mismatches > options_.maxReports)
    Say(Format("... and %ld more differences from the recording", report_.mismatches - options_.maxReports));
  if (!plan_.fault.empty() && going) {
    Say("the trace stops early: " + plan_.fault);
    report_.stopped = true;
  } else if (!report_.complete && going) {
    // A host that crashed in a call leaves the call without its answer.
    Event e;
    if (reader.Next(&e) && e.tag == kEventCall)
      Say(Format("the trace has no end event: the recording was cut short in call %ld (frame %d) ", call_, frame_) +
          DescribeCall(e, name_, &names_) + ", which has no answer (its host may have crashed in it)");
    else
      Say("the trace has no end event: the recording was cut short (its host may have crashed)");
  }
  // After a failed write (said where it happened) the count alone; a replay
  // stopped at a difference between the drivers did not see the rest.
  const char* verdict = ": differences from the recording";
  if (report_.writeFailed)
    verdict = "";
  else if (report_.driversDiffer)
    verdict = options_.stopAtDifference ? ": stopped at the first difference between the drivers"
                                        : ": the drivers differ";
  else if (report_.mismatches == 0 && !report_.stopped)
    verdict = ": answers and frames as recorded";
  Say(Format("%ld calls, %d frames replayed through %s%s", report_.calls, report_.frames, options_.driver.c_str(),
             verdict));
  if (lanes_.size() > 1 && !report_.driversDiffer && !report_.stopped && !report_.writeFailed)
    Say("the two drivers answered alike and showed the same frames");
}

}  // namespace

ReplayReport Replay(const ReplayOptions& options) {
  ReplayReport report;
  Replayer(options, &report).Run();
  return report;
}
