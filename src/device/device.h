// The raster device core: the base table and the state every drawing routine
// reads. One block of state, reset by the base installation.
#pragma once

#include <cstdint>

#include "../entry/records.h"

// Every camera buffer the driver made, host-owned or not, from
// createCameraBuffer to destroyCameraBuffer. The entry heads the block of the
// camera's row table, so it costs no allocation of its own; its sizes are the
// ones createCameraBuffer was given, which only the driver writes.
struct CameraEntry {
  CameraRecord* camera;
  int width;
  int height;          // rows in the row table that follows the entry
  void* outputBuffer;  // the output method's record; NULL for a host-owned buffer
  CameraEntry* next;
};

struct DeviceState {
  int renderDepth;            // copy recorded by the base installation
  int32_t* divisionTableBlock;
  int32_t* divisionRow0;      // row k = 0 of the DivisionTable: entry k * 32 + j = (k << 16) / j

  // Depth buffer: one unsigned 32-bit entry per pixel at 4 * x, larger is nearer.
  uint8_t* depthBuffer;
  int depthPitch;             // bytes per depth row (4 * sized width)
  int depthRows;
  int depthBufferOn;          // 1 when the driver loads; changed only by control code 7

  // Drawing state loaded by beginCamera.
  uint8_t** currentRowTable;
  int currentPitch;
  int cameraWidthFixed;       // camera width << 16
  int cameraHeightFixed;      // camera height << 16
  int handlerMask;            // 7, or 5 while the camera has projection bit 1
  const uint32_t* ditherRowX;
  const uint32_t* ditherRowY;
  const uint32_t* ditherRowX2;
  const uint32_t* ditherRowY2;

  CameraEntry* cameras;       // the camera buffers the driver holds
};
extern DeviceState gDevice;

// DivisionTable: 65 rows (k = -32..32) of 32 words; column 0 is never used.
constexpr int kDivisionRows = 65;
constexpr int kDivisionColumns = 32;

// Dither tables: 16 words each, entries 8..15 repeat 0..7 so a row pointer
// offset by a phase 0..7 can be indexed 0..7.
extern const uint32_t ditherTableX[16];
extern const uint32_t ditherTableY[16];
extern const uint32_t ditherTableX2[16];
extern const uint32_t ditherTableY2[16];

// Base installation and release.
int InstallBaseTable(DeviceRecord* device, int screenWidth, int screenHeight, int depth, int reserved);
void SLOT ReleaseBaseTable();

// Colour packing at the render depth, and image memory.
PackedColour SLOT PackColour(RgbRecord* colour);
void SLOT UnpackColour(PackedColour packed, RgbRecord* out);
int SLOT ShiftAddColour(int a, int b);
void SLOT ReleaseImagePixels(RasterRecord* image);
int SLOT ImportBitmapNothing(BitmapSource* source, int flags, RasterRecord* image);

// Camera begin: the base routine, and the Windows-level one that rebuilds a
// pending row table first and hands the fills their copies afterwards.
int SLOT BaseBeginCamera(CameraRecord* camera, int ignored);
int SLOT BeginCamera(CameraRecord* camera, int ignored);

// Base slots the Windows front end wraps or chains to.
int SLOT BaseQuery(int code, void* out, int outSize);
int SLOT BaseControl(int code, int value, void* data, int dataSize);
void SLOT BaseRefreshBackground(CameraRecord* camera);

// Raster memory operations on the current buffer.
int SLOT FillRect(CameraRecord* camera, RectRecord* rect);
void SLOT CopyBackdropRect(CameraRecord* camera, RectRecord* source, int x, int y);
RasterRecord* SLOT CopyCameraToRaster(CameraRecord* camera, RasterRecord* destination);
void SLOT ClearDepthRect(RectRecord* rect);
void SLOT ClearDepthNothing(RectRecord* rect);

// Row fill with a 32-bit pattern whose bytes repeat every two: the fast form
// the slots use and the plain 32-bit form it must match byte for byte.
void FillRow(uint8_t* start, int length, uint32_t pattern);
void FillRowPlain(uint8_t* start, int length, uint32_t pattern);

// Camera entries. AddCameraEntry allocates the row table with its entry and
// sets the camera's rowTable (NULL on failure or a size that does not fit);
// RemoveCameraEntry frees both, clears rowTable and makes the drawing state
// forget the table when it was current.
CameraEntry* AddCameraEntry(CameraRecord* camera, int width, int height);
CameraEntry* FindCameraEntry(const CameraRecord* camera);
void RemoveCameraEntry(CameraEntry* entry);

// Vertex transform: mode 2 clips and projects only unflagged vertices.
void SLOT TransformVertices(VertexRecord* first, int count, MatrixRecord* m, CameraRecord* camera, int mode);

// Depth buffer and slot sets.
int GrowDepthBuffer(int width, int height);                   // 1, or 0 when allocation fails
int DepthBufferFits(int width, int height);                   // 1 when growth for the size would fit a block
int InstallPrimitiveSlots(DeviceRecord* device, int depthOn); // 1, or 0 unless 8 bits (or 1)
// Set B tests depth while the switch is on and there is a buffer to test
// against; until then it holds set A's routines.
int InstallSlotSets(DeviceRecord* device);
int DepthControl(int value);                                  // control code 7
int SLOT EmptyPrimitive(PolygonRecord* polygon, int flag);
