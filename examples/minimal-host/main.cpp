// The smallest complete host: load the driver, open the device, draw a lit
// textured cube into a camera, show it in a window, save the window as PNG
// and release everything, checking every answer on the way.
//
//   minimal-host [OUTPUT.png] [DRIVER]
//
// OUTPUT defaults to minimal-host.png; DRIVER to the driver library beside
// the program (libramp8.so, or ramp8.dll in the Windows build).
#include <cstdio>
#include <string>
#include <vector>

#include "host/draw.h"
#include "host/image.h"
#include "host/window.h"

int main(int argc, char** argv) {
  const char* output = argc > 1 ? argv[1] : "minimal-host.png";
  const std::string library = argc > 2 ? argv[2] : DriverPathBesideProgram();

  LoadedDriver driver;
  if (!LoadDriver(library.c_str(), &driver)) {
    std::fprintf(stderr, "minimal-host: cannot load the driver %s (give its path as the second argument)\n",
                 library.c_str());
    return 1;
  }
  static HostSession session;  // the driver keeps a pointer to it: it must not move
  if (!SessionBootstrap(&session, driver, "MSWindows") || !SessionOpen(&session, OpenSettings{})) {
    std::fprintf(stderr, "minimal-host: the device would not open\n");
    UnloadDriver(&driver);
    return 1;
  }

  static HostCamera camera;  // linked into the session's camera list: it must not move either
  HostMaterial crate;
  HostWindow window{};
  bool ok = CameraCreate(&session, &camera, CameraSettings{});  // 640 x 480, perspective
  if (ok) {
    CameraSetBackground(&camera, {18, 24, 58});
    MaterialSettings settings;  // slot 144, lit
    settings.style |= kStylePerspective;
    MaterialInit(&session, &crate, settings);
    ok = MaterialSetTexture(&session, &crate, ImageCrate(128, {176, 124, 70}, {110, 72, 38})) &&
         WindowCreate(&window, camera.record.width, camera.record.height);
  }
  std::vector<uint8_t> rgb;
  if (ok) {
    const Mesh cube = MeshCube(2, false);
    const Lighting light = LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f);
    CameraLookAt(&camera, {0, 2, 5}, {0, 0, 0}, {0, 1, 0});
    FrameBegin(&camera);  // beginCamera, fillRect, clearDepthRect
    DrawMesh(&camera, cube, AffineRotateY(0.5f), &crate, light, SlotSet::B);
    ok = FrameShow(&camera, WindowDC(&window)) != 0 && WindowReadRgb(&window, &rgb) &&
         WritePngRgb(output, window.width, window.height, rgb.data());
    if (!ok) std::fprintf(stderr, "minimal-host: showing the frame or writing %s failed\n", output);
  } else {
    std::fprintf(stderr, "minimal-host: setting up the camera, texture or window failed\n");
  }

  if (window.dc) WindowDestroy(&window);
  CameraDestroy(&camera);
  SessionClose(&session);
  UnloadDriver(&driver);
  if (!ok) return 1;
  std::printf("minimal-host: wrote %s\n", output);
  return 0;
}
