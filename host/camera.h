// Host cameras: the CameraRecord with its raster, the projection that maps
// eye space into the driver's clip space, and the per-frame calls.
//
// Clip space (what transformVertices compares and divides): perspective
// cameras see 0 <= X <= Z, 0 <= Y <= Z, nearZ <= Z <= farZ and project to
// screenX = X / Z * scaleX; parallel cameras see 0 <= X, Y <= 1. The host
// folds the centring and the field of view into the matrix, so
// X = f / width * x + Z / 2 and Y = -f / height * y + Z / 2 for an eye-space
// point (x, y up, Z forward) with focal length f in pixels, and
// scaleX = width << 16 turns X / Z straight into 16.16 columns.
#pragma once

#include "host/session.h"
#include "host/transform.h"

// Largest screenZ the depth mapping gives, at the near plane; the far plane
// maps to the transform's bias, 1 << 24. Leaves the sign bit clear so the
// handlers' signed depth steps cannot overflow.
constexpr int32_t kNearScreenZ = 0x70000000;

struct CameraSettings {
  int width = 640, height = 480;
  int viewportX = 0, viewportY = 0;
  bool perspective = true;
  float fovY = 0.9f;           // perspective: vertical field of view, radians
  float viewHeight = 10.0f;    // parallel: height of the view in world units
  float nearZ = 0.5f, farZ = 200.0f;
};

struct PaletteUsage;

// The record comes first: the session's camera list links the records of
// HostCameras, and SessionClose finds the cameras from them.
struct HostCamera {
  CameraRecord record{};
  RasterRecord raster{};
  HostSession* session = nullptr;
  CameraSettings settings;
  Affine view{};        // world to eye
  Affine projection{};  // eye to clip space
  bool created = false;
  PaletteUsage* usage = nullptr;  // when set, drawing records the pixels of each material and shade (host/palette.h)
  Rgb8 background{};              // as last set: what FrameBegin clears to
};

// Fills the records, links the camera into the context's camera list and
// calls createCameraBuffer. The camera must not move afterwards. False
// before SessionOpen, for a camera already created, or when the driver
// answers 0.
bool CameraCreate(HostSession* session, HostCamera* camera, const CameraSettings& settings);
// destroyCameraBuffer, and the camera leaves the list. Nothing for a camera
// not created (or destroyed already, by SessionClose among others).
void CameraDestroy(HostCamera* camera);

void CameraLookAt(HostCamera* camera, Vec3 eye, Vec3 target, Vec3 up);
// Packs the colour, stores it and calls refreshBackground; false for a
// camera not created.
bool CameraSetBackground(HostCamera* camera, Rgb8 colour);

// The matrix record for transformVertices: model, then view, then projection.
MatrixRecord CameraMatrix(const HostCamera* camera, const Affine& model);

// Clip-space values of the records that the transform reads, from settings.
void CameraProjectionRecord(const CameraSettings& settings, CameraRecord* record, Affine* projection);

RectRecord CameraWholeRect(const HostCamera* camera);
// Control 1000: showCamera stretches the frame to width x height of the
// window (a driver-created buffer only); -1, -1 turns stretching off.
bool CameraSetStretch(HostCamera* camera, int width, int height);

// beginCamera, then the background over the whole buffer and a cleared
// depth: the camera is the one drawing draws into until the next FrameBegin.
// With a usage on the camera, the frame's pixels count for the background
// (host/palette.h). False for a camera not created.
bool FrameBegin(HostCamera* camera);
// showCamera of the whole buffer into the window; answers its GDI result,
// or 0 for a camera not created.
int FrameShow(HostCamera* camera, HostHdc window);

// For the checks of the calls that need a created camera: false, with
// HostError naming `call` and CameraCreate, when it is not.
bool CameraIsCreated(const HostCamera* camera, const char* call);
