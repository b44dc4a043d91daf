// Replaying a trace: the host memory the trace describes is rebuilt in this
// process, every call is made again through a driver, and its answer and
// outputs, and each shown frame, are checked against the recording; with a
// second driver, against each other, down to the first frame, pixel, vertex
// or answer in which they differ.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

class CallObserver;

struct ReplayOptions {
  std::string trace;
  std::string driver;   // the library to replay through
  std::string compare;  // a second library; empty: none
  std::string pngFolder;  // empty: no pictures
  int firstFrame = 0, lastFrame = INT_MAX;  // frames to write and check; replay stops after lastFrame
  bool unchecked = false;  // make calls that break the host contract too
  int maxReports = 10;     // differences from the recording reported one by one
  bool stopAtDifference = true;     // with a second driver: stop at the first difference between the two
  CallObserver* observer = nullptr;  // sees every call made (trace/observer.h)
};

struct ReplayReport {
  bool loaded = false;      // the trace was read and the drivers loaded
  bool complete = false;    // the trace ended with its end event
  bool stopped = false;     // a fault in the trace or a call refused stopped the replay
  long calls = 0;           // calls made
  int frames = 0;           // frames shown
  long mismatches = 0;      // answers, outputs or frames unlike the recording (first driver)
  bool driversDiffer = false;
  // With a second driver, the first difference between the two.
  long differenceCall = -1;
  int differenceFrame = -1;
  int differenceX = -1, differenceY = -1;  // a pixel, when the difference is one
  std::vector<std::string> lines;          // the report, one line each
  bool writeFailed = false;
  bool framesPastTheEnd = false;  // none of the frames asked for is in the trace
};

ReplayReport Replay(const ReplayOptions& options);

// The calls of a trace as text, one per line; false when the trace cannot be
// read (lines then says why).
bool DumpTrace(const std::string& path, std::vector<std::string>* lines);
