// The replay's model of the host contract: what the calls so far let the
// next ones do (the device open, the camera buffers the driver made, the
// camera begun, the depth buffer, the images it made), the breaches that
// would make the driver write outside its buffers, and what each call
// changes. Every slot has one row of rules; the drawing slots' rules follow
// from what their row in the contract says they draw.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "entry/records.h"

struct ModelCamera {
  int width, height;  // as created
  bool live;
};

struct HostModel {
  std::map<const CameraRecord*, ModelCamera> cameras;
  const CameraRecord* current = nullptr;
  int currentWidth = 0, currentHeight = 0;
  bool opened = false;
  // The driver's depth buffer, by the driver's rule: sizes reset at open; a
  // buffer made at camera creation whenever there is none (or it is too
  // small), over the sizes held; made again over the camera buffers the
  // driver made when the switch turns on; gone when it turns off and at
  // close, its sizes kept. The depth-tested routines and the clear are
  // installed only while the switch is on and a buffer exists.
  bool depthOn = true, depthMade = false;
  int depthWidth = 0, depthHeight = 0;
  std::set<const uint8_t*> images;  // pixels the driver made for images and the replay has not released
};

constexpr int kMaxCameraSide = 8192;

// Why the call of slot id with these arguments (the replay's pointers) may
// not be made; empty when it may. handlerMask is the camera last begun's.
std::string ContractProblem(const HostModel& model, int id, const uint32_t* args, int handlerMask);
// After the call: what it changed. freed is what the call released (the
// slot's freed column, read before the call).
void TrackCall(HostModel* model, int id, const uint32_t* args, uint32_t answer, const void* freed);
