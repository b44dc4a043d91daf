// The raster device core: the base table of slots, colour packing, camera
// begin and the camera entries, the vertex transform, the base queries and
// controls, the depth buffer and the primitive slot sets. What the output
// methods and the Windows front end may call; the state is private
// (internal.h).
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

// Base query codes whose meaning the driver knows (the others it answers
// are constants, or 0).
enum BaseQueryCode {
  kBaseQueryPixelDepth = 1,
  kBaseQueryEightBit = 2,
  kBaseQueryEightBitToo = 3,  // answers as 2
  kBaseQueryPaletteSize = 5,
  kBaseQueryLargestShade = 8,
  kBaseQueryShadeLevels = 11,
  kBaseQueryRampSine = 17,
  kBaseQueryRampKnee = 18,
};

// Base control codes.
enum BaseControlCode {
  kBaseControlSlotForShade = 1,  // answers the RampSlot, not 1
  kBaseControlRampMapEntry = 2,
  kBaseControlRampSine = 8,
  kBaseControlRampKnee = 9,
  kBaseControlSetPaletteEntry = 10,
  kBaseControlGetPaletteEntry = 11,
  kBaseControlRebuild = 12,
  kBaseControlGetMatch = 13,
  kBaseControlSetMatch = 14,
};

// Base installation and release. The render depth is the one the
// installation records; every depth-dependent routine reads it here.
int InstallBaseTable(DeviceRecord* device, int screenWidth, int screenHeight, int depth, int reserved);
void SLOT ReleaseBaseTable();
int RenderDepth();

// Colour packing at the render depth, image conversion to it, and image memory.
PackedColour SLOT PackColour(RgbRecord* colour);
void SLOT UnpackColour(PackedColour packed, RgbRecord* out);
int SLOT ShiftAddColour(int a, int b);
RasterRecord* SLOT ConvertImage(RasterRecord* source, RasterRecord* destination, int flags);
void SLOT ReleaseImagePixels(RasterRecord* image);
int SLOT ImportBitmapNothing(BitmapSource* source, int flags, RasterRecord* image);

// Camera begin: the base routine loads the drawing target's frame from the
// camera; the Windows-level one rebuilds a pending row table first.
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

// Camera entries. AddCameraEntry allocates the row table with its entry and
// sets the camera's rowTable (NULL on failure or a size that does not fit);
// RemoveCameraEntry frees both, clears rowTable and makes the drawing target
// forget the table when it was current.
CameraEntry* AddCameraEntry(CameraRecord* camera, int width, int height);
CameraEntry* FindCameraEntry(const CameraRecord* camera);
const CameraEntry* CameraEntries();  // the first; NULL with none
void RemoveCameraEntry(CameraEntry* entry);

// Vertex transform: mode 2 clips and projects only unflagged vertices.
void SLOT TransformVertices(VertexRecord* first, int count, MatrixRecord* m, CameraRecord* camera, int mode);

// Depth buffer and slot sets.
int GrowDepthBuffer(int width, int height);                   // 1, or 0 when allocation fails
int DepthBufferFits(int width, int height);                   // 1 when growth for the size would fit a block
int DepthBufferOn();                                          // the switch: 1 when the driver loads
int InstallPrimitiveSlots(DeviceRecord* device, int depthOn); // 1, or 0 unless 8 bits (or 1)
// Set B tests depth while the switch is on and there is a buffer to test
// against; until then it holds set A's routines.
int InstallSlotSets(DeviceRecord* device);
int DepthControl(int value);                                  // Windows control code 7
int SLOT EmptyPrimitive(PolygonRecord* polygon, int ignored);

// Test hook: the device core as a fresh process has it; blocks are freed.
void ResetDevice();
