// ramp8-demo: opens the device, renders the demo scene through every kind of
// primitive slot and shows each frame into a window, writing PNGs of it.
// `ramp8-demo --help` lists the options.
#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../options.h"
#include "host/error.h"
#include "host/screen.h"
#include "host/window.h"
#include "scene.h"

namespace {

// Turns the command line into Options, then plays the scene in one driver session per output
// method and sums up what happened. Parse checks the options as a whole; main loads the driver and
// calls RunSession, which sets up session, camera, window, scene and palette in that order, then
// draws, shows, reads back, compares and saves frames. The Run record is carried through all
// sessions, holding frame numbers, timings and failure flags, and main derives the closing
// messages and the exit status from it. The driver stays loaded until the last session has ended.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct Options {
  SceneSettings scene;
  int frames = 60;
  std::string sequenceFolder;  // --out: every frame as a numbered PNG
  std::string png = "out/demo.png";
  bool window = false;                    // a real window (Windows build)
  // Parse replaces the 0 with the camera's size, so code after it can compare the two sizes
  // directly.
  int windowWidth = 0, windowHeight = 0;  // 0: the camera's size
  bool check = false;
  std::string driver;  // --driver: the library to load instead of the one beside the program
  bool tour = false;   // --tour: every output method, the depth buffer on and off, the sampler
};

constexpr const char* kHelp =
    "usage: ramp8-demo [options]\n"
    "  --device MSWindows|MSWindowsWinG   device name given to _zpdevdebug (default MSWindows)\n"
    "  --output section|dib|wing          output method asked for (default section)\n"
    "  --gamma 1.0|2.2                    gamma of the palette and matching (default 1.0)\n"
    "  --size WxH                         camera size, 1..4096 each (default 640x480)\n"
    "  --depth on|off                     the depth buffer (default on)\n"
    "  --perspective on|off               perspective-correct texturing (default on)\n"
    "  --family mixed|unlit|flat|smooth|jittered|screendoor\n"
    "                                     material family of the textured objects (default mixed)\n"
    "  --palette scene|initial            entries 10..245 chosen for the scene, or the device's own (default scene)\n"
    "  --frames N                         frames to render, 1..100000 (default 60)\n"
    "  --out DIR                          write every frame as DIR/frame0000.png, ...\n"
    "  --png FILE                         where frame 0 goes without --out (default out/demo.png)\n"
    "  --window                           show the frames in a real window (Windows build); PNGs are\n"
    "                                     read back from the screen\n"
    "  --window-size WxH                  the window's client size, at least the camera's: larger\n"
    "                                     stretches the frame (default the camera's size)\n"
    "  --check                            with --window: compare every frame read back from the screen\n"
    "                                     with the camera's buffer (on a palette display: the system\n"
    "                                     palette with the device's); exit 1 on any difference\n"
    "  --driver LIBRARY                   the driver library to load (default: $RAMP8_DRIVER, else the\n"
    "                                     one beside this program, else the installed one in ../lib);\n"
    "                                     a tracing shim records the run\n"
    "  --tour                             every output method, each with the depth buffer on and then\n"
    "                                     off, --frames frames each, with a sampler of every material\n"
    "                                     family before the wall (--output and --depth are not used)\n"
    "  --help                             this text\n"
    "  --version                          the version of ramp8 this demo is built from\n";

int Problem(const char* option, const char* value, const char* allowed) {
  return OptionProblem("ramp8-demo", option, value, allowed);
}

// Answers -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options* o) {
  // The codes start at 256, above any character, so they cannot be mistaken for the ':' and '?'
  // that getopt_long returns for errors. All scene options share kSetting and are told apart by
  // their index in the table.
  enum { kSetting = 256, kFrames, kOut, kPng, kWindow, kWindowSize, kCheck, kDriver, kTour, kHelpOption, kVersion };
  static const option kOptions[] = {
      RAMP8_SCENE_OPTIONS(kSetting),
      {"frames", required_argument, nullptr, kFrames},       {"out", required_argument, nullptr, kOut},
      {"png", required_argument, nullptr, kPng},             {"window", no_argument, nullptr, kWindow},
      {"window-size", required_argument, nullptr, kWindowSize}, {"check", no_argument, nullptr, kCheck},
      {"driver", required_argument, nullptr, kDriver},       {"tour", no_argument, nullptr, kTour},
      {"help", no_argument, nullptr, kHelpOption},           {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; the ':' and default cases below report in the tools' common
  // form instead.
  opterr = 0;
  int c, index = 0;
  // There are no short options. The leading colon makes a missing value come back as ':' rather
  // than '?', so it gets a message of its own.
  while ((c = getopt_long(argc, argv, ":", kOptions, &index)) != -1) {
    // Null for the options that take no value, so only the cases with a required argument may use
    // it.
    const char* v = optarg;
    switch (c) {
      case kSetting:
        // ParseSceneSetting answers null when it took the value, else the text saying what is
        // allowed.
        if (const char* allowed = ParseSceneSetting(kOptions[index].name, v, &o->scene, 1))
          return Problem(("--" + std::string(kOptions[index].name)).c_str(), v, allowed);
        break;
      case kFrames:
        if (!ParseWhole(v, 1, 100000, &o->frames)) return Problem("--frames", v, "allowed: a whole number 1..100000");
        break;
      case kOut:
      case kPng:
        // "--png --frames 3" would take the next option for the file name.
        if (!NamesAPath(v)) return Problem(c == kOut ? "--out" : "--png", v, "needs a file or folder name");
        (c == kOut ? o->sequenceFolder : o->png) = v;
        break;
      case kWindow: o->window = true; break;
      case kWindowSize:
        if (!ParseSize(v, 1, &o->windowWidth, &o->windowHeight))
          return Problem("--window-size", v, "allowed: WxH, each 1..4096");
        break;
      case kCheck: o->check = true; break;
      case kDriver:
        if (!NamesAPath(v)) return Problem("--driver", v, "needs the file name of a driver library");
        o->driver = v;
        break;
      case kTour: o->tour = true; break;
      case kHelpOption: Say("%s", kHelp); return FinishOutput("ramp8-demo", 0);
      case kVersion: return PrintVersion("ramp8-demo");
      // getopt_long has already stepped past the option at fault, so it is the argument before
      // optind.
      case ':': return Problem(argv[optind - 1], "", "needs a value");
      default: return Problem(argv[optind - 1], "", "unknown option");
    }
  }
  if (optind < argc) return Problem(argv[optind], "", "unexpected argument: every option starts with --");
  // Done after the loop because --size may stand anywhere on the line; a default taken earlier
  // could miss it.
  if (o->windowWidth == 0) o->windowWidth = o->scene.width, o->windowHeight = o->scene.height;
  // Both sides have to fit: for a 640x480 camera, 800x400 is refused because 400 is below 480.
  if (o->windowWidth < o->scene.width || o->windowHeight < o->scene.height)
    return Problem("--window-size", (std::to_string(o->windowWidth) + "x" + std::to_string(o->windowHeight)).c_str(),
                   "allowed: at least the camera's --size");
  // A --window-size equal to the camera's passes without --window, as it changes nothing. When
  // both options are out of place, --check is the one named.
  if ((o->check || o->windowWidth != o->scene.width || o->windowHeight != o->scene.height) && !o->window)
    return Problem(o->check ? "--check" : "--window-size", "", "allowed only with --window");
  return -1;
}

// False with the reason in HostError().
bool SaveRgb(const std::vector<uint8_t>& rgb, int width, int height, const std::string& path) {
  // Empty for a bare file name, which needs no folder. create_directories also answers false when
  // it had nothing to create, so only a false together with an error code counts as a failure.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(folder) &&
      !std::filesystem::create_directories(folder, error) && error)
    return HostFail("cannot make the folder %s: %s", folder.string().c_str(), error.message().c_str());
  return WritePngRgb(path.c_str(), width, height, rgb.data());
}

const char* MethodText(int method) {
  switch (method) {
    case kHostOutputDibBlit: return "dib (DIB blit with SetDIBitsToDevice)";
    case kHostOutputWinG: return "wing (WinG bitmap with WinGBitBlt)";
    default: return "section (DIB section with BitBlt)";
  }
}

void PrintReport(const PaletteReport& report, bool scene, int frames) {
  Say("colour error: mean %.2f, worst %.2f (CIE76 delta E, %s palette, over %.0f pixels of %d frames)\n",
      report.all.mean, report.all.worst, scene ? "scene" : "initial", report.all.pixels, frames);
  for (const MaterialReport& m : report.materials) {
    Say("  %-8s mean %6.2f  worst %6.2f", m.name, m.error.mean, m.error.worst);
    // A negative spread means there is no figure for this material, and the column is left out.
    if (m.hueSpread >= 0) Say("  hue spread %5.1f degrees", m.hueSpread);
    if (m.textured) Say("  off its hue %.0f pixels", m.hueOff);
    Say("\n");
  }
}

// What the runs of one program show, counted across sessions.
struct Run {
  // Not reset between sessions, so the later sessions of a tour go on counting instead of
  // overwriting the first one's PNGs.
  int shown = 0;  // frames shown so far: the next PNG's number
  std::vector<double> drawTimes, showTimes;
  // Drawing and showing only; reading back, comparing and writing PNGs fall outside the measured
  // time.
  double seconds = 0;
  // Turns false at the first PNG that cannot be made and stays so: no more are written, and the
  // exit status becomes 1.
  bool saved = true;
  // Frames that failed the check, not pixels or palette entries.
  int differing = 0;
  bool checkedPalette = false;
  bool closed = false;  // the real window was closed
  bool toldColormap = false;
};

// One session of the driver: open for an output method, the camera, the
// scene (and the sampler on a tour) and its palette, then frames with each
// depth setting in turn, and everything released and closed. False when a
// step of the setup fails (said on stderr).
bool RunSession(const Options& o, LoadedDriver driver, int output, const std::vector<bool>& depths, Run* run) {
  // A copy, because a tour overrides the output method for each session while the options stay as
  // given.
  SceneSettings settings = o.scene;
  settings.output = output;
  static HostSession session;  // the driver keeps a pointer to its context
  if (!SessionBootstrap(&session, driver, settings.device.c_str()) ||
      !SessionOpen(&session, SceneOpenSettings(settings))) {
    std::fprintf(stderr, "ramp8-demo: %s\n", HostError());
    return false;
  }
  // Only "off" needs a call: a session is taken to open with the depth buffer on. It comes before
  // the camera is created, and depths must hold at least one value.
  if (!depths[0]) SessionSetDepthBuffer(&session, false);

  static HostCamera camera;
  CameraSettings cameraSettings;
  cameraSettings.width = settings.width;
  cameraSettings.height = settings.height;
  cameraSettings.fovY = 0.8f;
  if (!CameraCreate(&session, &camera, cameraSettings)) {
    std::fprintf(stderr, "ramp8-demo: %s\n", HostError());
    SessionClose(&session);
    return false;
  }
  CameraSetBackground(&camera, kSceneBackground);

  static DemoScene scene;
  SceneOptions sceneOptions;
  sceneOptions.perspective = settings.perspective;
  sceneOptions.family = settings.family;
  HostWindow memoryWindow{};
  ScreenWindow screenWindow{};
  // Only one of the two windows is made. o.window decides here and at each later use, including
  // the release, so it has to stay the same for the whole session.
  bool windowMade = o.window ? ScreenWindowCreate(&screenWindow, "ramp8-demo", o.windowWidth, o.windowHeight)
                             : WindowCreate(&memoryWindow, settings.width, settings.height);
  if (!windowMade) {
    std::fprintf(stderr, "ramp8-demo: making the %s failed\n", o.window ? "window" : "memory window");
    SessionClose(&session);
    return false;
  }
  // What the session made, released: the end of a run, or a failure on the way.
  auto release = [&] {
    // The window, the scene and the camera go before the session they were used with is closed. A
    // failed SceneBuild leads here too, so SceneRelease has to cope with a scene that is only
    // partly built. Every return from here on must call this once, since the next session of a
    // tour uses the same static objects again.
    if (o.window) {
      ScreenWindowDestroy(&screenWindow);
    } else {
      WindowDestroy(&memoryWindow);
    }
    SceneRelease(&scene);
    CameraDestroy(&camera);
    SessionClose(&session);
  };
  if (!SceneBuild(&session, &scene, sceneOptions) || (o.tour && !SceneAddSampler(&session, &scene))) {
    std::fprintf(stderr, "ramp8-demo: building the scene failed: %s\n", HostError());
    release();
    return false;
  }
  // The memory window has the camera's size, so only a real window can need stretching.
  if (o.window && (o.windowWidth != settings.width || o.windowHeight != settings.height) &&
      !CameraSetStretch(&camera, o.windowWidth, o.windowHeight)) {
    std::fprintf(stderr, "ramp8-demo: %s\n", HostError());
    release();
    return false;
  }

  // A tour chooses its palette for the frames it shows, so a trace of it
  // holds no frames that are never shown.
  PaletteUsage usage;
  const int usageFrames = o.tour ? o.frames : kScenePaletteFrames;
  // Gathered even when the device's own palette is kept, because the colour report below is worked
  // out from the same usage.
  SceneUsage(&scene, &camera, &usage, usageFrames);
  if (settings.scenePalette) {
    Rgb8 colours[kPaletteCount];
    if (!ScenePaletteChoose(&session, usage, colours) || !SceneSetPalette(&session, &scene, &camera, colours)) {
      std::fprintf(stderr, "ramp8-demo: setting the scene palette failed: %s\n", HostError());
      release();
      return false;
    }
  }

  // Asked of the open session, so the report names the method the session gives, not the one
  // requested.
  const int method = SessionOutputMethod(&session);
  // Taken after the scene palette is set, since --check holds frames and system palette against
  // this copy. Code that changes the palette during the frames would have to read it again.
  uint8_t palette[256 * 4];
  SessionDevice(&session)->getPaletteEntries(0, 256, palette);
  for (size_t pass = 0; pass < depths.size() && !run->closed; ++pass) {
    // The first pass already has its setting from before the camera was made; only later passes
    // switch.
    if (pass > 0) SessionSetDepthBuffer(&session, depths[pass]);
    Say("ramp8-demo: device %s, output %s, %dx%d, gamma %s, depth buffer %s, %s texturing, %s family\n",
        settings.device.c_str(), MethodText(method), settings.width, settings.height, settings.gamma22 ? "2.2" : "1.0",
        depths[pass] ? "on" : "off", settings.perspective ? "perspective" : "affine",
        kSceneFamilyNames[static_cast<int>(settings.family)]);
    // Once per session: the usage was gathered before the passes, so the figures would be the same
    // for each.
    if (pass == 0) {
      PrintReport(PaletteColourError(&session, usage), settings.scenePalette, usageFrames);
      if (o.window) {
        Say("ramp8-demo: a %dx%d window on a %d-bit screen%s\n", o.windowWidth, o.windowHeight, ScreenBitsPerPixel(),
            o.windowWidth != settings.width || o.windowHeight != settings.height ? ", stretched" : "");
      }
    }
    // Drawing (begin, clear, the scene) and showing (showCamera into the
    // window's DC) timed apart: the second is mostly the window system's.
    for (int frame = 0; frame < o.frames; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      FrameBegin(&camera);
      SceneDraw(&scene, &camera, frame);
      if (o.tour) SceneDrawSampler(&scene, &camera, frame);
      const auto drawn = std::chrono::steady_clock::now();
      FrameShow(&camera, o.window ? ScreenWindowDC(&screenWindow) : WindowDC(&memoryWindow));
      const auto shown = std::chrono::steady_clock::now();
      run->drawTimes.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
      run->showTimes.push_back(std::chrono::duration<double, std::milli>(shown - drawn).count());
      run->seconds += std::chrono::duration<double>(shown - start).count();
      // A closed window ends this loop before the frame gets a number. The flag then also stops
      // the passes here and the remaining sessions in main, while the release below still runs.
      if (o.window && !ScreenWindowPump(&screenWindow)) {  // closed
        run->closed = true;
        break;
      }
      const int number = run->shown++;
      // Without --out only number 0 is written, and as numbers run on across sessions, a tour
      // writes just the first frame of its first session.
      const bool write = !o.sequenceFolder.empty() || number == 0;
      // Reading the window back is left out when neither a PNG nor the check needs the pixels.
      if (!write && !o.check) continue;
      std::vector<uint8_t> rgb;
      const bool read = o.window ? ScreenWindowReadRgb(&screenWindow, &rgb) : WindowReadRgb(&memoryWindow, &rgb);
      const int width = o.window ? o.windowWidth : settings.width, height = o.window ? o.windowHeight : settings.height;
      if (o.check) {
        // On a palette display what reaches the screen is the realized palette;
        // pixels read back are printed but, as Wine's 8-bit X11 display maps
        // drawing to its static colours, not held against the frame there.
        uint8_t system[256 * 4];
        const bool paletteDisplay = ScreenSystemPalette(system);
        // The first difference: its x and y, then the window's red, green and blue, then the
        // frame's. A failed read leaves zeros here and counts every pixel as different, 307200 for
        // a 640x480 window.
        int f[8] = {};
        const int differ = read ? FrameDifferences(rgb, width, height, camera.record, palette, ScreenBitsPerPixel(), f)
                                : width * height;
        if (differ)
          std::fprintf(stderr,
                       "ramp8-demo: frame %d: %d window pixels differ from the frame, the first at %d,%d: "
                       "(%d, %d, %d) for (%d, %d, %d)%s\n",
                       number, differ, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                       paletteDisplay ? " (a palette display: not counted)" : "");
        int wrongEntries = 0;
        if (paletteDisplay) {
          // Entries take four bytes, so entry 10 starts at byte 40. Only the first three, the
          // colour, are compared; the fourth may differ.
          for (int i = kPaletteFirst; i < kPaletteFirst + kPaletteCount; ++i)
            wrongEntries += std::memcmp(&system[4 * i], &palette[4 * i], 3) != 0;
          if (wrongEntries)
            std::fprintf(stderr, "ramp8-demo: frame %d: %d of the entries 10..245 differ in the system palette\n",
                         number, wrongEntries);
          // The flag lives in Run, so the advice appears once per program run however many frames
          // and sessions show the mismatch.
          if (wrongEntries && !run->toldColormap) {
            // Wine shares the X server's colormap on an 8-bit screen unless told otherwise.
            std::fprintf(stderr,
                         "ramp8-demo: on an 8-bit X screen Wine realizes the palette only with a colormap of its "
                         "own; set it once with\n  wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v "
                         "PrivateColorMap /d Y /f\nand run again\n");
            run->toldColormap = true;
          }
        }
        // Adds 1 at most per frame: 12 wrong entries count the same as one. On a palette display
        // the entries decide, and pixel differences are only printed.
        run->differing += (paletteDisplay ? wrongEntries : differ) != 0;
        // Stays set once a palette display was seen; it chooses which success message main prints.
        run->checkedPalette |= paletteDisplay;
      }
      // Placed after the check, so that frames are still compared when a failed PNG has stopped
      // the writing.
      if (!write || !run->saved) continue;
      std::string path = o.png;
      if (!o.sequenceFolder.empty()) {
        char name[32];
        // Four digits are a minimum: number 10000 gives frame10000.png, so long runs keep distinct
        // names. The longest int still fits in the 32 bytes.
        std::snprintf(name, sizeof name, "frame%04d.png", number);
        path = (std::filesystem::path(o.sequenceFolder) / name).string();
      }
      if (!read) {
        std::fprintf(stderr, "ramp8-demo: reading frame %d back from the window failed\n", number);
        run->saved = false;
      } else if (!SaveRgb(rgb, width, height, path)) {
        std::fprintf(stderr, "ramp8-demo: %s\n", HostError());
        run->saved = false;
      }
    }
  }

  release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = Parse(argc, argv, &o);
  // 0 and above is a finished run, whether help was printed or an option refused; only -1 goes on.
  if (parsed >= 0) return parsed;
#if !defined(_WIN32)
  if (o.window) return Problem("--window", "", "allowed only in the Windows build (Linux: ramp8-view)");
#endif

  // --driver comes first; DriverPath is asked only when it was not given.
  const std::string library = o.driver.empty() ? DriverPath() : o.driver;
  LoadedDriver driver;
  if (!LoadDriver(library.c_str(), &driver)) {
    std::fprintf(stderr, "ramp8-demo: %s\n", HostError());
    return 1;
  }
  // A tour: a session per output method, each showing the depth buffer on, then off.
  const std::vector<int> outputs = o.tour ? std::vector<int>{0, 1, 2} : std::vector<int>{o.scene.output};
  // A tour has three outputs with two depth settings each, so --frames 60 shows 3 * 2 * 60 = 360
  // frames. Otherwise each list holds one value and there is a single session with a single pass.
  const std::vector<bool> depths = o.tour ? std::vector<bool>{true, false} : std::vector<bool>{o.scene.depth};
  Run run;
  for (const int output : outputs) {
    // RunSession has already told the reason and released its own things; the driver is unloaded
    // here and the summary left out.
    if (!RunSession(o, driver, output, depths, &run)) {
      UnloadDriver(&driver);
      return FinishOutput("ramp8-demo", 1);
    }
    if (run.closed) break;
  }
  // Only after the last session: each one calls into the library until its SessionClose.
  UnloadDriver(&driver);

  // The rate rests on drawing and showing time alone, so it is higher than the pace on the clock
  // when PNGs are written. For an even number of frames the median is the upper of the two middle
  // values: 3 for times of 1, 2, 3 and 4 ms.
  Say("ramp8-demo: %d frame%s, %.1f frames per second; per frame (median) %.2f ms drawing, %.2f ms showing\n",
      run.shown, run.shown == 1 ? "" : "s", run.shown / run.seconds, Median(run.drawTimes), Median(run.showTimes));
  if (run.saved && !o.sequenceFolder.empty()) {
    // Numbers start at 0, so the last file is one below the count: 60 frames end at frame0059.png.
    Say("ramp8-demo: wrote %s/frame0000.png .. frame%04d.png\n", o.sequenceFolder.c_str(), run.shown - 1);
  } else if (run.saved) {
    Say("ramp8-demo: wrote %s (frame 0)\n", o.png.c_str());
  }
  if (o.check && run.differing == 0)
    Say(run.checkedPalette ? "ramp8-demo: every frame realized the device's entries 10..245 in the system palette\n"
                           : "ramp8-demo: every frame read back from the screen equals the frame\n");
  // 0 needs every wanted PNG written and no frame failing the check; FinishOutput can still turn
  // it into 1 when standard output could not be written.
  return FinishOutput("ramp8-demo", run.saved && run.differing == 0 ? 0 : 1);
}
