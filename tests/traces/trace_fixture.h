// Shared by the trace tests: the libraries of this build, scratch files, and
// recording a host session through the tracing shim in this process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/loader.h"

std::string ShimLibrary();     // libramp8_trace.so / ramp8_trace.dll beside the test program
std::string PlantedLibrary();  // libramp8_planted.so / ramp8_planted.dll
std::string SourceFile(const char* relative);  // a file of the source tree
std::string ScratchFile(const std::string& name);  // in the build folder, this process's own, removed at exit
void SetEnvironment(const char* name, const char* value);

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct ReplayReport;
// The trace replayed through this build's driver, with the default options.
ReplayReport ReplayThroughOurDriver(const std::string& trace);
// A line of the report holds text.
bool Says(const ReplayReport& report, const std::string& text);
// A scratch folder holding the shim under the driver's name and the driver
// renamed beside it, as a host that loads the driver by name would trace;
// answers the shim's path, or empty when a copy failed.
std::string ShimInDriversPlace(const std::string& name);

// Loads the shim, which loads the driver beside it, runs host with it and
// unloads it, recording into path. False when the shim does not load.
bool RecordThroughShim(const std::string& path, const std::function<void(LoadedDriver)>& host);

struct HostSession;
struct HostCamera;
// Bootstrap, open and one perspective camera of this size: false when a step fails.
bool OpenWithCamera(LoadedDriver driver, HostSession* session, HostCamera* camera, int width, int height);

// A short host session: one camera of 96 x 64, a textured and lit cube, a
// smooth fill, dots and a polyline, frames shown into a window. Keeps the
// frames it showed (3-byte RGB rows) when frames is not NULL.
void SmallSession(LoadedDriver driver, int frameCount, std::vector<std::vector<uint8_t>>* frames);
