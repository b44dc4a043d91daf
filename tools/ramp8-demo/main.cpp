// ramp8-demo: opens the device, renders the demo scene through every kind of
// primitive slot and shows each frame into a window, writing PNGs of it.
//
//   ramp8-demo [--device MSWindows|MSWindowsWinG] [--output section|dib|wing]
//              [--gamma 1.0|2.2] [--size WxH] [--depth on|off]
//              [--perspective on|off] [--frames N] [--out DIR] [--png FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window.h"
#include "scene.h"

namespace {

struct Options {
  std::string device = "MSWindows";
  std::string output = "section";
  bool gamma22 = false;
  int width = 640, height = 480;
  bool depth = true;
  bool perspective = true;
  int frames = 60;
  std::string sequenceFolder;  // --out: every frame as a numbered PNG
  std::string png = "out/demo.png";
};

int Usage(const char* problem) {
  std::fprintf(stderr,
               "ramp8-demo: %s\n"
               "usage: ramp8-demo [--device MSWindows|MSWindowsWinG] [--output section|dib|wing]\n"
               "                  [--gamma 1.0|2.2] [--size WxH] [--depth on|off]\n"
               "                  [--perspective on|off] [--frames N] [--out DIR] [--png FILE]\n",
               problem);
  return 2;
}

bool Parse(int argc, char** argv, Options* o, const char** problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      *problem = "every option takes a value";
      return false;
    }
    const std::string value = argv[++i];
    if (flag == "--device" && (value == "MSWindows" || value == "MSWindowsWinG")) {
      o->device = value;
    } else if (flag == "--output" && (value == "section" || value == "dib" || value == "wing")) {
      o->output = value;
    } else if (flag == "--gamma" && (value == "1.0" || value == "2.2")) {
      o->gamma22 = value == "2.2";
    } else if (flag == "--size" && std::sscanf(value.c_str(), "%dx%d", &o->width, &o->height) == 2 &&
               o->width > 0 && o->height > 0 && o->width <= 4096 && o->height <= 4096) {
    } else if (flag == "--depth" && (value == "on" || value == "off")) {
      o->depth = value == "on";
    } else if (flag == "--perspective" && (value == "on" || value == "off")) {
      o->perspective = value == "on";
    } else if (flag == "--frames" && std::atoi(value.c_str()) > 0) {
      o->frames = std::atoi(value.c_str());
    } else if (flag == "--out") {
      o->sequenceFolder = value;
    } else if (flag == "--png") {
      o->png = value;
    } else {
      *problem = "unknown option or value";
      return false;
    }
  }
  return true;
}

bool SavePng(HostWindow* window, const std::string& path) {
  std::vector<uint8_t> rgb;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  return WindowReadRgb(window, &rgb) && WritePngRgb(path.c_str(), window->width, window->height, rgb.data());
}

const char* MethodText(int method) {
  switch (method) {
    case kHostOutputDibBlit: return "dib (DIB blit with SetDIBitsToDevice)";
    case kHostOutputWinG: return "wing (WinG bitmap with WinGBitBlt)";
    default: return "section (DIB section with BitBlt)";
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const char* problem = nullptr;
  if (!Parse(argc, argv, &o, &problem)) return Usage(problem);

  const std::string library = DriverPathBesideProgram();
  LoadedDriver driver;
  if (!LoadDriver(library.c_str(), &driver)) {
    std::fprintf(stderr, "ramp8-demo: cannot load %s\n", library.c_str());
    return 1;
  }
  static HostSession session;  // the driver keeps a pointer to its context
  if (!SessionBootstrap(&session, driver, o.device.c_str())) {
    std::fprintf(stderr, "ramp8-demo: no device %s\n", o.device.c_str());
    return 1;
  }
  OpenSettings settings;
  settings.gamma22 = o.gamma22;
  settings.forceDibBlit = o.output == "dib";
  settings.preferWinG = o.output == "wing";
  if (!SessionOpen(&session, settings)) {
    std::fprintf(stderr, "ramp8-demo: open of %s failed\n", o.device.c_str());
    return 1;
  }
  if (!o.depth) SessionSetDepthBuffer(&session, false);

  static HostCamera camera;
  CameraSettings cameraSettings;
  cameraSettings.width = o.width;
  cameraSettings.height = o.height;
  cameraSettings.fovY = 0.8f;
  if (!CameraCreate(&session, &camera, cameraSettings)) {
    std::fprintf(stderr, "ramp8-demo: createCameraBuffer failed\n");
    return 1;
  }
  CameraSetBackground(&camera, {18, 24, 58});

  static DemoScene scene;
  HostWindow window;
  if (!SceneBuild(&session, &scene, o.perspective) || !WindowCreate(&window, o.width, o.height)) {
    std::fprintf(stderr, "ramp8-demo: scene or window setup failed\n");
    return 1;
  }

  const int method = SessionOutputMethod(&session);
  std::printf("ramp8-demo: device %s, output %s, %dx%d, gamma %s, depth buffer %s, %s texturing\n",
              o.device.c_str(), MethodText(method), o.width, o.height, o.gamma22 ? "2.2" : "1.0",
              o.depth ? "on" : "off", o.perspective ? "perspective" : "affine");

  double seconds = 0;
  bool saved = true;
  for (int frame = 0; frame < o.frames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    FrameBegin(&camera);
    SceneDraw(&scene, &camera, frame);
    FrameShow(&camera, WindowDC(&window));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.sequenceFolder.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "frame%04d.png", frame);
      saved &= SavePng(&window, (std::filesystem::path(o.sequenceFolder) / name).string());
    } else if (frame == 0) {
      saved &= SavePng(&window, o.png);
    }
  }
  std::printf("ramp8-demo: %d frames, %.1f frames per second\n", o.frames, o.frames / seconds);
  if (!o.sequenceFolder.empty()) {
    std::printf("ramp8-demo: wrote %s/frame0000.png .. frame%04d.png\n", o.sequenceFolder.c_str(), o.frames - 1);
  } else {
    std::printf("ramp8-demo: wrote %s (frame 0)\n", o.png.c_str());
  }

  WindowDestroy(&window);
  SceneRelease(&scene);
  CameraDestroy(&camera);
  SessionClose(&session);
  UnloadDriver(&driver);
  if (!saved) {
    std::fprintf(stderr, "ramp8-demo: writing a PNG failed\n");
    return 1;
  }
  return 0;
}
