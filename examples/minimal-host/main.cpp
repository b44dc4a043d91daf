// The smallest complete host: load the driver, open the device, draw a lit
// textured cube into a camera, show it in a window, save the window as PNG
// and release everything, checking every answer on the way.
//
//   minimal-host [OUTPUT.png] [DRIVER]
//
// OUTPUT defaults to minimal-host.png; DRIVER to the driver library beside
// the program (libramp8.so, or ramp8.dll in the Windows build), or the one
// named by RAMP8_DRIVER.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/draw.h"
#include "host/error.h"
#include "host/image.h"
#include "host/window.h"

int main(int argc, char** argv) {
  const bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
  if (help || argc > 3 || (argc > 1 && argv[1][0] == '-') || (argc > 2 && argv[2][0] == '-')) {
    std::fprintf(help ? stdout : stderr,
                 "usage: minimal-host [OUTPUT.png] [DRIVER]\n"
                 "Draws a lit textured cube through the ramp8 driver and saves the window as OUTPUT.png\n"
                 "(default minimal-host.png); DRIVER is the driver library to load (default: the one\n"
                 "beside this program, or RAMP8_DRIVER).\n");
    return help ? 0 : 2;
  }
  const char* output = argc > 1 ? argv[1] : "minimal-host.png";
  const std::string library = argc > 2 ? argv[2] : DriverPath();

  LoadedDriver driver;
  if (!LoadDriver(library.c_str(), &driver)) {
    std::fprintf(stderr, "minimal-host: %s\n", HostError());
    return 1;
  }
  static HostSession session;  // the driver keeps a pointer to it: it must not move
  if (!SessionBootstrap(&session, driver, "MSWindows") || !SessionOpen(&session, OpenSettings{})) {
    std::fprintf(stderr, "minimal-host: %s\n", HostError());
    UnloadDriver(&driver);
    return 1;
  }

  static HostCamera camera;  // linked into the session's camera list: it must not move either
  HostMaterial crate;
  HostWindow window{};
  // 640 x 480, perspective; a lit, perspective-correct textured material.
  bool ok = CameraCreate(&session, &camera, CameraSettings{}) && CameraSetBackground(&camera, {18, 24, 58}) &&
            MaterialInit(&session, &crate, MaterialSettings{}) &&
            MaterialSetTexture(&session, &crate, ImageCrate(128, {176, 124, 70}, {110, 72, 38}));
  if (ok && !WindowCreate(&window, camera.record.width, camera.record.height))
    ok = HostFail("WindowCreate: no memory window of %d x %d", camera.record.width, camera.record.height);
  std::vector<uint8_t> rgb;
  if (ok) {
    const Mesh cube = MeshCube(2, false);
    const Lighting light = LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f);
    CameraLookAt(&camera, {0, 2, 5}, {0, 0, 0}, {0, 1, 0});
    ok = FrameBegin(&camera) &&  // beginCamera, fillRect, clearDepthRect
         DrawMesh(&camera, cube, AffineRotateY(0.5f), &crate, light, SlotSet::B);
    if (ok && (FrameShow(&camera, WindowDC(&window)) == 0 || !WindowReadRgb(&window, &rgb)))
      ok = HostFail("FrameShow: showing the frame in the window failed");
    ok = ok && WritePngRgb(output, window.width, window.height, rgb.data());
  }
  if (!ok) std::fprintf(stderr, "minimal-host: %s\n", HostError());

  if (window.dc) WindowDestroy(&window);
  CameraDestroy(&camera);
  SessionClose(&session);
  UnloadDriver(&driver);
  if (!ok) return 1;
  std::printf("minimal-host: wrote %s\n", output);
  return 0;
}
