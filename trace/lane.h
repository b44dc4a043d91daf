// One driver of a replay: the library, the host memory it is given, what
// the host contract lets its next calls do, the slots it filled, and the
// window it shows frames in; and one call made on it.
#pragma once

#include <string>
#include <vector>

#include "host/loader.h"
#include "reader.h"
#include "host/window.h"
#include "mirror.h"
#include "rules.h"
#include "slots.h"

struct Lane {
  std::string path;
  LoadedDriver driver{};
  Mirror mirror;
  HostModel model;
  WalkState walk;
  const void* driverSlot[kIdCount] = {};      // what this driver last put into each slot
  const void* callbackDriver[kIdCount] = {};  // the driver's routine behind a host's that plays
  std::vector<BootstrapRoutine> bootstraps;   // per entry call
  HostWindow window{};
  bool hasWindow = false;
};

// What one call did on one lane.
struct Outcome {
  bool made = false;
  std::string refused;      // why the call was not made
  bool traceFault = false;  // the refusal is the trace's fault, not the driver's
  uint32_t args[5] = {};    // as the lane's driver was given them
  uint32_t answer = 0, normalized = 0;
  bool hasDigest = false;
  uint32_t digest = 0;
  int nestedMissing = 0;  // recorded host-routine calls the driver did not make, or made beyond
};

struct ReplayOptions;
struct ObservedCall;

// One recorded call (with the host-routine calls recorded inside it) made on
// the lane: its arguments translated to the lane's memory, the walk and the
// contract rules checked, the routine the driver put into the slot called,
// its answer and outputs taken, and what it changed tracked. entryName is
// the name the last entry call gave. With seen, the options' observer sees
// the call just before and just after the driver runs it.
Outcome RunLane(Lane& lane, const ReplayOptions& options, const Event& call, const std::string& entryName,
                const std::vector<Event>& nested, ObservedCall* seen);
// A host's own routine put into a callback slot, or taken out: its player
// (the recorded answers) stands in the lane's record meanwhile.
void LaneHostSlot(Lane& lane, const Event& e);
// The driver's palette, 256 entries of 4 bytes (zeros without one).
void ReadPalette(const Lane& lane, uint8_t* palette);
