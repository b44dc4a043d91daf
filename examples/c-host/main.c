/* A host in C: load the driver, open the device, give it a camera over a
 * frame buffer of the host's own, fill it with a background and draw one
 * solid triangle, count the triangle's pixels, release everything. Only the
 * records (ramp8.h) and the system's library loader are needed.
 *
 *   c-host [DRIVER]
 *
 * DRIVER defaults to the installed driver the build names (RAMP8_DRIVER_PATH),
 * else the driver library beside the program (libramp8.so, or ramp8.dll on
 * Windows). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>

#include <ramp8.h>

#if defined(_WIN32)
#include <windows.h>
#define DRIVER_NAME "ramp8.dll"
#else
#include <dlfcn.h>
#include <unistd.h>
#define DRIVER_NAME "libramp8.so"
#endif

enum { kWidth = 64, kHeight = 48, kSlotFill = 112 };

/* The driver library beside this program. */
static void DriverBesideProgram(char* path, size_t size) {
#if defined(_WIN32)
  DWORD n = GetModuleFileNameA(NULL, path, (DWORD)size);
  const char separator = '\\';
#else
  ssize_t n = readlink("/proc/self/exe", path, size - 1);
  const char separator = '/';
#endif
  char* cut;
  if (n <= 0 || (size_t)n >= size) n = 0;
  path[n] = 0;
  cut = strrchr(path, separator);
  if (cut && (size_t)(cut + 1 - path) + sizeof DRIVER_NAME <= size) {
    strcpy(cut + 1, DRIVER_NAME);
  } else {
    snprintf(path, size, "%s", DRIVER_NAME);
  }
}

static DriverEntry LoadEntry(const char* path) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path);
  if (!module) {
    fprintf(stderr, "c-host: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return NULL;
  }
  return (DriverEntry)(void (*)(void))GetProcAddress(module, "_zpdevdebug");
#else
  DriverEntry entry;
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "c-host: cannot load %s: %s\n", path, dlerror());
    return NULL;
  }
  *(void**)&entry = dlsym(module, "_zpdevdebug");
  return entry;
#endif
}

static HostContext context; /* the driver keeps a pointer to it */

int main(int argc, char** argv) {
  char path[4096];
  static uint8_t pixels[kWidth * kHeight];
  RasterRecord raster;
  CameraRecord camera;
  RectRecord whole = {0, 0, kWidth, kHeight};
  RgbRecord sky = {0x1200, 0x1800, 0x3A00}, red = {0xFFFF, 0x2000, 0x2000};
  OpenOption eightBits = {1004, 8};
  MaterialRecord material;
  VertexRecord corners[3];
  union {
    PolygonRecord record;
    uint8_t bytes[offsetof(PolygonRecord, vertices) + 3 * sizeof(VertexRecord*)];
  } polygon;
  VertexRecord** fan = (VertexRecord**)(void*)(polygon.bytes + offsetof(PolygonRecord, vertices));
  const int at[3][2] = {{8, 8}, {8, 40}, {56, 40}}; /* counter-clockwise on the screen, y down */
  DeviceRecord* device = &context.device;
  DriverEntry entry;
  BootstrapRoutine bootstrap;
  int i, drawn = 0;

  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: c-host [DRIVER]\n");
    return 2;
  }
  if (argc == 2) {
    snprintf(path, sizeof path, "%s", argv[1]);
  } else {
#if defined(RAMP8_DRIVER_PATH)
    snprintf(path, sizeof path, "%s", RAMP8_DRIVER_PATH);
#else
    DriverBesideProgram(path, sizeof path);
#endif
  }
  entry = LoadEntry(path);
  if (!entry) return 1;
  bootstrap = entry("MSWindows", NULL, &context);
  if (!bootstrap || bootstrap(device) != 1 || device->open(device, 0, 1, &eightBits) != 1) {
    fprintf(stderr, "c-host: the device would not open\n");
    return 1;
  }

  memset(&raster, 0, sizeof raster);
  raster.pixels = pixels;
  raster.width = kWidth;
  raster.height = kHeight;
  raster.depth = 8;
  raster.stride = kWidth;
  memset(&camera, 0, sizeof camera);
  camera.width = kWidth;
  camera.height = kHeight;
  camera.raster = &raster;
  camera.ownsBuffer = 0; /* the host's pixels: the driver builds the row table only */
  context.cameraList = &camera;
  if (device->createCameraBuffer(&camera, kWidth, kHeight) != 1) {
    fprintf(stderr, "c-host: createCameraBuffer answered 0\n");
    device->close(0);
    return 1;
  }
  camera.backgroundColour = device->packColour(&sky);
  device->refreshBackground(&camera);
  device->beginCamera(&camera, 0);
  device->fillRect(&camera, &whole);

  memset(&material, 0, sizeof material);
  material.colour = (int32_t)(device->packColour(&red) & 0xFFFF); /* its RampSlot */
  memset(corners, 0, sizeof corners);
  memset(&polygon, 0, sizeof polygon);
  polygon.record.material = &material;
  polygon.record.shade = 23 << 16;
  polygon.record.vertexCount = 3;
  for (i = 0; i < 3; ++i) {
    corners[i].screenX = at[i][0] << 16;
    corners[i].screenY = at[i][1] << 16;
    fan[i] = &corners[i];
  }
  device->setA[RAMP8_PRIMITIVE_INDEX(kSlotFill)](&polygon.record, 0);
  for (i = 0; i < kWidth * kHeight; ++i) drawn += pixels[i] != (uint8_t)camera.backgroundIndex;

  device->destroyCameraBuffer(&camera);
  context.cameraList = NULL;
  device->close(0);
  /* A right triangle of legs 48 and 32: about 768 pixels. */
  if (drawn < 700 || drawn > 840) {
    fprintf(stderr, "c-host: the triangle covers %d pixels, not about 768\n", drawn);
    return 1;
  }
  printf("c-host: the triangle covers %d pixels\n", drawn);
  return 0;
}
