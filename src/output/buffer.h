// What the three output methods share: the first steps of every buffer
// creation, the end of every destruction, the stretch arithmetic and the
// palette work on the window DC.
#pragma once

#include "internal.h"

struct BufferLayout {
  int rowWidth;  // width rounded up to 4 pixels
  int rowBytes;  // rowWidth at the render depth
};

enum BufferStart { kStartFailed, kStartHostOwned, kStartMade };

// The size checks, the release of a buffer the camera already holds, depth
// buffer growth, the row table, the host-owned case and the record. Sizes
// below 1 or that do not fit a block fail before anything is made.
// kStartMade hands back a zeroed OutputBuffer with stretching off.
BufferStart StartCameraBuffer(CameraRecord* camera, int width, int height, OutputBuffer** buffer,
                              BufferLayout* layout);
// A creation that failed after StartCameraBuffer: whatever it made so far
// goes (the bitmap, the header, the DC), then the row table and the record.
// Answers 0, the creation's answer.
int AbandonCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, HDC dc = nullptr, BITMAPINFO* info = nullptr,
                        HBITMAP bitmap = nullptr);
// Fills the raster and the row table from the top row and the signed stride
// and hangs the record on the camera's entry.
void FinishCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, uint8_t* top, int stride,
                        const BufferLayout& layout, int height);
// The DIB section and WinG: the record takes the DC, the bitmap and its
// header, and the bitmap is selected into the DC until destruction. False
// when the selection fails; the record then holds nothing.
bool HoldBitmap(OutputBuffer* buffer, HDC dc, uint8_t* bits, BITMAPINFO* info, HBITMAP bitmap);
// The DIB section and WinG: the bitmap leaves its DC, then both go, and the header.
void ReleaseBitmapAndDC(OutputBuffer* buffer);

// A 64-bit result clamped to the int range.
int Saturated(int64_t value);

// Where showCamera puts the rectangle in the window.
struct ShowTarget {
  int x, y, width, height;
  bool stretched;
};
ShowTarget ShowTargetOf(const CameraRecord* camera, const OutputBuffer* buffer, const RectRecord* rect);

// The camera's buffer for a show, after the driver's palette has been
// selected and realized in the window DC (on a palette device, every show);
// NULL for a camera whose buffer the driver did not make.
const OutputBuffer* PrepareShow(const CameraRecord* camera, HDC window);

// The driver's entries of a colour table from the driver palette.
void DriverColoursToQuads(RGBQUAD* quads);
// The driver's entries of the colour table of the camera's DC through the
// method's setter, then the base background recomputation.
typedef UINT(WINAPI* ColourTableSetter)(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
void RefreshColourTable(CameraRecord* camera, ColourTableSetter set);
// The header of a bottom-up buffer bitmap at the render depth, with the
// 8-bit colour table when rendering at 8 bits.
void WriteBufferHeader(BITMAPINFO* info, const BufferLayout& layout, int height, DWORD compression,
                       DWORD imageBytes);
// An 8-bit colour table: palette-relative indices 0..255 on a palette device,
// otherwise the driver's colours with the system entries black.
void FillEightBitColourTable(BITMAPINFO* header);
