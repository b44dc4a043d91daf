// What the three output methods share: the first steps of every buffer
// creation, the end of every destruction, the stretch arithmetic and the
// palette work on the window DC.
#pragma once

#include "output.h"

struct BufferLayout {
  int rowWidth;  // width rounded up to 4 pixels
  int rowBytes;  // rowWidth at the render depth
};

enum BufferStart { kStartFailed, kStartHostOwned, kStartMade };

// Depth buffer growth, the row table, the host-owned case and the record.
// kStartMade hands back a zeroed OutputBuffer with stretching off.
BufferStart StartCameraBuffer(CameraRecord* camera, int width, int height, OutputBuffer** buffer,
                              BufferLayout* layout);
// A creation that failed after StartCameraBuffer: the row table and the record go.
void AbandonCameraBuffer(CameraRecord* camera, OutputBuffer* buffer);
// Fills the raster and the row table from the top row and the signed stride
// and enters the buffer in the driver's list.
void FinishCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, uint8_t* top, int stride,
                        const BufferLayout& layout, int height);
// Takes the camera's buffer out of the list and frees the record and the row
// table; the method has already released its GDI objects.
void EndCameraBuffer(CameraRecord* camera, OutputBuffer* buffer);

// Where showCamera puts the rectangle in the window.
struct ShowTarget {
  int x, y, width, height;
  bool stretched;
};
ShowTarget ShowTargetOf(const CameraRecord* camera, const OutputBuffer* buffer, const RectRecord* rect);

// On a palette device the driver's palette is selected and realized in the
// window DC on every show.
void RealizeOnWindow(HDC window);

// Entries 10..245 of the colour table from the driver palette.
void DriverColoursToQuads(RGBQUAD* quads);
// An 8-bit colour table: palette-relative indices 0..255 on a palette device,
// otherwise the driver's colours with the system entries black.
void FillEightBitColourTable(BITMAPINFO* header);
