// ramp8-view: the demo scene in an SDL2 window, live. The stand-in's window
// DC draws straight into the window's surface, so showCamera puts each
// frame in the real window through the driver's own output methods.
// `ramp8-view --help` lists the options and the keys.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <getopt.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../options.h"
#include "host/error.h"
#include "platform_control.h"
#include "scene.h"

namespace {

using Settings = SceneSettings;

constexpr const char* kHelp =
    "usage: ramp8-view [options]\n"
    "  --device MSWindows|MSWindowsWinG   device name (default MSWindows)\n"
    "  --output section|dib|wing          output method asked for (default section)\n"
    "  --gamma 1.0|2.2                    gamma (default 1.0)\n"
    "  --size WxH                         window and camera size, 16..4096 each (default 640x480)\n"
    "  --depth on|off                     the depth buffer (default on)\n"
    "  --perspective on|off               perspective-correct texturing (default on)\n"
    "  --family mixed|unlit|flat|smooth|jittered|screendoor   textured objects' family (default mixed)\n"
    "  --palette scene|initial            entries 10..245 (default scene)\n"
    "  --frames N                         run N frames of the demo's camera path, 1..100000, then\n"
    "                                     exit (default: until the window is closed)\n"
    "  --png FILE                         with --frames: save the last frame, read back from the window\n"
    "  --keys KEYS                        press these keys (below, in either case) before the first\n"
    "                                     frame, for scripts\n"
    "  --help                             this text\n"
    "  --version                          the version of ramp8 this viewer is built from\n";
// Separate from kHelp because main prints the keys alone when a run without --frames starts;
// --help prints both.
constexpr const char* kKeys =
    "keys: 0 mixed  1 unlit  2 flat  3 smooth  4 jittered  5 screen door  P perspective on/off\n"
    "      D depth buffer  G gamma 1.0/2.2  O output method  C palette scene/initial\n"
    "      S save the frame as ramp8-view-NNNN.png  R back to the demo's camera path  Esc quit\n"
    "mouse: drag to orbit, wheel to move nearer or farther\n";

int Problem(const char* option, const char* value, const char* allowed) {
  return OptionProblem("ramp8-view", option, value, allowed);
}

// How long to run and what to do around it. The settings that the device and the scene are built
// from are kept in Viewer instead.
struct Run {
  int frames = 0;  // 0: until closed
  std::string png;
  std::string keys;  // pressed before the first frame
};

// Answers -1 to go on, else the exit status. Accepted values are written straight into *s and
// *run.
int Parse(int argc, char** argv, Settings* s, Run* run) {
  // The options from RAMP8_SCENE_OPTIONS share the one code kSetting; index, filled in by
  // getopt_long, tells which of them it was.
  enum { kSetting = 256, kFrames, kPng, kKeyList, kHelpOption, kVersion };
  static const option kOptions[] = {
      RAMP8_SCENE_OPTIONS(kSetting),
      {"frames", required_argument, nullptr, kFrames},   {"png", required_argument, nullptr, kPng},
      {"keys", required_argument, nullptr, kKeyList},    {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersion},       {nullptr, 0, nullptr, 0}};
  opterr = 0;
  int c, index = 0;
  while ((c = getopt_long(argc, argv, ":", kOptions, &index)) != -1) {
    const char* v = optarg;
    switch (c) {
      case kSetting:
        // A null answer means the value was accepted; otherwise it is the text that says what is
        // allowed.
        if (const char* allowed = ParseSceneSetting(kOptions[index].name, v, s, 16))
          return Problem(("--" + std::string(kOptions[index].name)).c_str(), v, allowed);
        break;
      case kFrames:
        if (!ParseWhole(v, 1, 100000, &run->frames)) return Problem("--frames", v, "allowed: a whole number 1..100000");
        break;
      case kPng:
        if (!NamesAPath(v)) return Problem("--png", v, "needs a file name");
        run->png = v;
        break;
      case kKeyList:
        // A second --keys replaces the first instead of adding to it.
        run->keys.clear();
        // The keys as the help names them (P, D, ...) or as typed.
        for (const char* k = v; *k; ++k) {
          // tolower is undefined for negative values, which a plain char may hold, hence the cast.
          // Lower case is also what SDL's key codes for letters are, so main can use the
          // characters as key codes.
          const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(*k)));
          // S, Q and Esc are not in the list, so a script can neither save nor quit this way. key
          // is never zero here, which strchr would find in any string.
          if (!std::strchr("012345pdgocr", key))
            return Problem("--keys", v, "allowed: the keys 0-5, P, D, G, O, C, R, in either case");
          run->keys += key;
        }
        break;
      case kHelpOption:
        Say("%s%s", kHelp, kKeys);
        return FinishOutput("ramp8-view", 0);
      case kVersion: return PrintVersion("ramp8-view");
      case ':': return Problem(argv[optind - 1], "", "needs a value");
      default: return Problem(argv[optind - 1], "", "unknown option");
    }
  }
  if (optind < argc) return Problem(argv[optind], "", "unexpected argument: every option starts with --");
  // Waits until the loop is done, so that --png may stand before --frames.
  if (!run->png.empty() && run->frames == 0) return Problem("--png", run->png.c_str(), "allowed only with --frames");
  return -1;
}

// Everything that lives from one open of the device to its close; switching
// gamma or the output method opens the device again.
struct Viewer {
  // Settings and driver outlast a close of the device; Reopen builds the new session from them.
  Settings settings;
  LoadedDriver driver;
  HostSession session;
  HostCamera camera;
  DemoScene scene;
  PaletteUsage usage;
  // Read from the session before the scene's palette is applied, so that ApplyPalette can go back
  // to it.
  Rgb8 initialPalette[kPaletteCount];
  // True once session and camera exist and the initial palette is read; CloseDevice does nothing
  // without it.
  bool open;

  SDL_Window* window;
  HDC windowDc;  // the stand-in's DC on the window's surface

  // The camera: on the demo's path until the mouse takes it.
  bool orbiting;
  // Angles in radians around SceneTarget(): yaw 0 looks from +z, a positive pitch from above. They
  // hold values only once StartOrbit has run.
  float yaw, pitch, distance;
  // Counts on while the mouse has the camera, so R rejoins the path where it would be by now, not
  // where it was left.
  int frame;
};

// Static storage starts zeroed; open and orbiting have no initialiser of their own and rely on it.
Viewer gViewer;

// Needs the scene, the camera and, for the scene palette, the usage that BuildScene gathers. If no
// palette can be chosen, the && keeps SceneSetPalette from being called with unset colours.
bool ApplyPalette(Viewer* v) {
  if (!v->settings.scenePalette) return SceneSetPalette(&v->session, &v->scene, &v->camera, v->initialPalette);
  Rgb8 colours[kPaletteCount];
  return ScenePaletteChoose(&v->session, v->usage, colours) &&
         SceneSetPalette(&v->session, &v->scene, &v->camera, colours);
}

// Asks the session which output method it uses instead of repeating the one in the settings.
void Report(Viewer* v) {
  const PaletteReport r = PaletteColourError(&v->session, v->usage);
  Say("ramp8-view: output %s, gamma %s, depth buffer %s, %s texturing, %s family, %s palette\n",
      OutputMethodName(SessionOutputMethod(&v->session)), v->settings.gamma22 ? "2.2" : "1.0",
      v->settings.depth ? "on" : "off", v->settings.perspective ? "perspective" : "affine",
      kSceneFamilyNames[static_cast<int>(v->settings.family)], v->settings.scenePalette ? "scene" : "initial");
  Say("colour error: mean %.2f, worst %.2f (CIE76 delta E, %s palette)\n", r.all.mean, r.all.worst,
      v->settings.scenePalette ? "scene" : "initial");
  std::fflush(stdout);
}

// The scene for the current family and perspective, with its usage and palette.
bool BuildScene(Viewer* v) {
  SceneOptions options;
  options.perspective = v->settings.perspective;
  options.family = v->settings.family;
  if (!SceneBuild(&v->session, &v->scene, options)) return false;
  // Starts from an empty usage so that colours of the previous family cannot influence the choice
  // of palette.
  v->usage = PaletteUsage{};
  SceneUsage(&v->scene, &v->camera, &v->usage);
  return ApplyPalette(v);
}

// Releases in the reverse order of OpenDevice: the scene and the camera before the session they
// were made with. Clearing open makes a second call harmless, such as the one at the end of main
// after a failed Reopen.
void CloseDevice(Viewer* v) {
  if (!v->open) return;
  SceneRelease(&v->scene);
  CameraDestroy(&v->camera);
  SessionClose(&v->session);
  v->open = false;
}

// Used for the first open and by Reopen alike, so it takes everything from v->settings, including
// what keys have changed since the start.
bool OpenDevice(Viewer* v) {
  const Settings& s = v->settings;
  if (!SessionBootstrap(&v->session, v->driver, s.device.c_str())) return false;
  if (!SessionOpen(&v->session, SceneOpenSettings(s))) return false;
  // A new session has to be told again that the depth buffer was switched off.
  if (!s.depth) SessionSetDepthBuffer(&v->session, false);
  CameraSettings cs;
  cs.width = s.width;
  cs.height = s.height;
  cs.fovY = 0.8f;
  if (!CameraCreate(&v->session, &v->camera, cs)) return false;
  CameraSetBackground(&v->camera, kSceneBackground);
  if (!SessionGetPalette(&v->session, v->initialPalette)) return false;
  // Set before the scene is built, so that CloseDevice also cleans up when BuildScene fails.
  v->open = true;
  if (!BuildScene(v)) return false;
  Report(v);
  return true;
}

bool Reopen(Viewer* v) {
  CloseDevice(v);
  return OpenDevice(v);
}

// Replaces only the scene, for changes of family or perspective; session and camera stay as they
// are.
bool Rebuild(Viewer* v) {
  SceneRelease(&v->scene);
  if (!BuildScene(v)) return false;
  Report(v);
  return true;
}

// Turns the orbit's angles into a point. With yaw and pitch 0 and distance 10 the eye is at the
// target's x and y, and 10 further along z.
Vec3 OrbitEye(const Viewer* v) {
  const Vec3 t = SceneTarget();
  return {t.x + v->distance * Sinf(v->yaw) * Cosf(v->pitch), t.y + v->distance * Sinf(v->pitch),
          t.z + v->distance * Cosf(v->yaw) * Cosf(v->pitch)};
}

// The orbit that puts the eye where the demo's path has it now.
void StartOrbit(Viewer* v) {
  // The inverse of OrbitEye, so the view does not jump when the mouse takes over. An offset of (3,
  // 0, 4) gives distance 5, pitch 0 and yaw atan2(3, 4), from which OrbitEye gets 3 and 4 back.
  // The eye must not coincide with the target, as the distance is a divisor.
  const Vec3 eye = SceneEye(v->frame), t = SceneTarget();
  const Vec3 d = {eye.x - t.x, eye.y - t.y, eye.z - t.z};
  v->distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  v->pitch = std::asin(d.y / v->distance);
  v->yaw = std::atan2(d.x, d.z);
  v->orbiting = true;
}

// The window's pixels as the X server holds them (not our surface memory),
// 3-byte RGB rows top first.
bool ReadWindow(Viewer* v, std::vector<uint8_t>* rgb) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads this version to learn which layout of the structure the caller was
  // built with.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(v->window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Goes over SDL's own display connection, whose requests the server handles in order, so a frame
  // sent earlier is in the window by then.
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, v->settings.width, v->settings.height,
                            AllPlanes, ZPixmap);
  if (!image) return false;
  // Cuts one channel out of a pixel and scales it to 8 bits. With mask 0xFF00, pixel 0x123456
  // gives 0x34. Wider channels keep their top 8 bits; narrower ones are stretched, so a 5-bit 31
  // becomes 31 * 255 / 31 = 255 and full brightness stays full.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    // Counting the trailing zeros of 0 is undefined, so an empty mask is answered first.
    if (!mask) return uint8_t(0);
    const int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
  };
  rgb->resize(static_cast<size_t>(v->settings.width) * v->settings.height * 3);
  for (int y = 0; y < v->settings.height; ++y)
    for (int x = 0; x < v->settings.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      uint8_t* out = &(*rgb)[(static_cast<size_t>(y) * v->settings.width + x) * 3];
      out[0] = channel(p, image->red_mask);
      out[1] = channel(p, image->green_mask);
      out[2] = channel(p, image->blue_mask);
    }
  XDestroyImage(image);
  return true;
}

// Prints its own errors. main turns a false into the exit status, while the S key ignores it and
// the viewer goes on.
bool SaveWindow(Viewer* v, const std::string& path) {
  std::vector<uint8_t> rgb;
  if (!ReadWindow(v, &rgb)) {
    std::fprintf(stderr, "ramp8-view: cannot read the window back from the X server\n");
    return false;
  }
  if (!WritePngRgb(path.c_str(), v->settings.width, v->settings.height, rgb.data())) {
    std::fprintf(stderr, "ramp8-view: %s\n", HostError());
    return false;
  }
  Say("ramp8-view: wrote %s (frame %d, read back from the window)\n", path.c_str(), v->frame);
  return true;
}

// One key: answers false when the device could not be set up again.
bool HandleKey(Viewer* v, SDL_Keycode key, bool* quit, int* saved) {
  Settings& s = v->settings;
  // The digit keys have consecutive codes, so the difference is the family's number. SceneFamily
  // and kSceneFamilyNames must therefore keep the order of the key list.
  if (key >= SDLK_0 && key <= SDLK_5) {
    s.family = static_cast<SceneFamily>(key - SDLK_0);
    return Rebuild(v);
  }
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_q: *quit = true; return true;
    case SDLK_p: s.perspective = !s.perspective; return Rebuild(v);
    // Depth is switched in the running session; neither the scene nor the device has to be made
    // again.
    case SDLK_d:
      s.depth = !s.depth;
      SessionSetDepthBuffer(&v->session, s.depth);
      Report(v);
      return true;
    case SDLK_g: s.gamma22 = !s.gamma22; return Reopen(v);
    // Steps through 0, 1, 2 and back to 0.
    case SDLK_o: s.output = (s.output + 1) % 3; return Reopen(v);
    // The usage gathered by the last BuildScene still fits, since the scene has not changed; only
    // the colours are set again.
    case SDLK_c:
      s.scenePalette = !s.scenePalette;
      if (!ApplyPalette(v)) return false;
      Report(v);
      return true;
    case SDLK_r: v->orbiting = false; return true;
    case SDLK_s: {
      char name[32];
      // Counted up before use, so the first picture of a run is ramp8-view-0001.png.
      std::snprintf(name, sizeof name, "ramp8-view-%04d.png", ++*saved);
      SaveWindow(v, name);
      return true;
    }
    default: return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Viewer* v = &gViewer;
  Run run;
  const int parsed = Parse(argc, argv, &v->settings, &run);
  if (parsed >= 0) return parsed;

  // The window is read back from the X server: without one SDL would fall
  // back to a video driver that shows nothing.
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) {
    std::fprintf(stderr, "ramp8-view: no X display: DISPLAY is not set (run it on an X screen; for scripts, "
                         "under Xvfb)\n");
    return 1;
  }
  // Must come before SDL_Init, which picks the video driver. ReadWindow works only with X11.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "ramp8-view: cannot open the X display %s: %s\n", display, SDL_GetError());
    return 1;
  }
  SDL_DisplayMode screen;
  // When the desktop's size cannot be read, the check is skipped rather than failed.
  if (SDL_GetDesktopDisplayMode(0, &screen) == 0 && (v->settings.width > screen.w || v->settings.height > screen.h)) {
    std::fprintf(stderr, "ramp8-view: a %dx%d window does not fit the %dx%d screen: give a --size of at most %dx%d\n",
                 v->settings.width, v->settings.height, screen.w, screen.h, screen.w, screen.h);
    SDL_Quit();
    return 1;
  }
  // Without the resizable flag the user cannot change the size. That matters because a resize
  // would invalidate the window surface, whose pixel address is handed to the DC once, below.
  v->window = SDL_CreateWindow("ramp8-view", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, v->settings.width,
                               v->settings.height, 0);
  SDL_Surface* surface = v->window ? SDL_GetWindowSurface(v->window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "ramp8-view: no 32-bit window surface: %s\n", SDL_GetError());
    return 1;
  }
  const uint32_t masks[3] = {surface->format->Rmask, surface->format->Gmask, surface->format->Bmask};
  v->windowDc = PlatformCreateWindowOn(surface->pixels, surface->w, surface->h, surface->pitch, masks);
  const std::string library = DriverPath();
  if (!v->windowDc) {
    std::fprintf(stderr, "ramp8-view: cannot draw into the window's surface\n");
    return 1;
  }
  if (!LoadDriver(library.c_str(), &v->driver)) {
    std::fprintf(stderr, "ramp8-view: %s\n", HostError());
    return 1;
  }
  if (!OpenDevice(v)) {
    std::fprintf(stderr, "ramp8-view: opening the device or building the scene failed: %s\n", HostError());
    return 1;
  }
  // Queued as ordinary key presses, so the event loop passes them to HandleKey, in order, before
  // the first frame is drawn. SDL copies the event, so the local one may go.
  for (char k : run.keys) {
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.sym = k;
    SDL_PushEvent(&press);
  }
  if (run.frames == 0) Say("%s", kKeys);
  std::fflush(stdout);

  bool quit = false, ok = true;
  int saved = 0;
  double drawSeconds = 0, showSeconds = 0;
  int counted = 0;
  auto since = std::chrono::steady_clock::now();
  for (v->frame = 0; !quit; ++v->frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) quit = true;
      if (event.type == SDL_KEYDOWN && !HandleKey(v, event.key.keysym.sym, &quit, &saved)) {
        std::fprintf(stderr, "ramp8-view: setting the device up again failed\n");
        quit = true, ok = false;
      }
      if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK)) {
        // The first drag or wheel step takes the orbit from the current point on the path; later
        // ones change that orbit.
        if (!v->orbiting) StartOrbit(v);
        v->yaw -= event.motion.xrel * 0.01f;
        // The limit of 1.4 stays below a right angle, about 1.57, so the eye never gets straight
        // above or below the target. A drag of 100 pixels turns the view by 1 radian.
        v->pitch = std::fmax(-1.4f, std::fmin(1.4f, v->pitch + event.motion.yrel * 0.01f));
      }
      if (event.type == SDL_MOUSEWHEEL) {
        if (!v->orbiting) StartOrbit(v);
        // A step towards the scene takes off a tenth, 10 to 9, a step away adds one, and the
        // distance stays within 2 to 60.
        v->distance = std::fmax(2.0f, std::fmin(60.0f, v->distance * (event.wheel.y > 0 ? 0.9f : 1.1f)));
      }
    }
    // Leaves before drawing, because a key that failed may have left no device to draw with.
    if (quit) break;
    const auto start = std::chrono::steady_clock::now();
    FrameBegin(&v->camera);
    // Both calls get the frame number; the orbit replaces only the eye's position.
    if (v->orbiting) {
      SceneDrawFrom(&v->scene, &v->camera, v->frame, OrbitEye(v));
    } else {
      SceneDraw(&v->scene, &v->camera, v->frame);
    }
    const auto drawn = std::chrono::steady_clock::now();
    FrameShow(&v->camera, v->windowDc);
    // FrameShow has only changed the surface's memory; this sends it to the window, where
    // ReadWindow finds it.
    SDL_UpdateWindowSurface(v->window);
    const auto shown = std::chrono::steady_clock::now();
    drawSeconds += std::chrono::duration<double>(drawn - start).count();
    showSeconds += std::chrono::duration<double>(shown - drawn).count();
    ++counted;
    const double elapsed = std::chrono::duration<double>(shown - since).count();
    // Averages over at least half a second so that the title stays readable: 30 frames in 0.5 s
    // read as 60 fps. counted is at least 1 here, so the divisions hold.
    if (elapsed >= 0.5) {
      char title[160];
      std::snprintf(title, sizeof title, "ramp8-view - %.0f fps, draw %.2f ms, show %.2f ms - %s, %s, %s palette",
                    counted / elapsed, 1000 * drawSeconds / counted, 1000 * showSeconds / counted,
                    OutputMethodName(SessionOutputMethod(&v->session)),
                    kSceneFamilyNames[static_cast<int>(v->settings.family)],
                    v->settings.scenePalette ? "scene" : "initial");
      SDL_SetWindowTitle(v->window, title);
      since = shown, counted = 0, drawSeconds = showSeconds = 0;
    }
    // Frames count from 0, so with --frames 1 the run ends after frame 0.
    if (run.frames && v->frame + 1 >= run.frames) {
      // SaveWindow stands first so that it runs whatever ok is; an earlier failure still decides
      // the exit status.
      if (!run.png.empty()) ok = SaveWindow(v, run.png) && ok;
      quit = true;
    }
  }

  // The device closes while its driver is still loaded, and the DC goes before the window whose
  // surface it draws into.
  CloseDevice(v);
  UnloadDriver(&v->driver);
  PlatformDestroyWindow(v->windowDc);
  SDL_DestroyWindow(v->window);
  SDL_Quit();
  return FinishOutput("ramp8-view", ok ? 0 : 1);
}
