// The three ways a finished frame reaches the window, and the OutputBuffer the
// driver hangs on the raster of every camera buffer it creates.
#pragma once

#include <cstdint>

#include <windows.h>

#include "../entry/records.h"

struct OutputBuffer {
  HDC memoryDC;           // DIB section and WinG: the DC holding the bitmap
  uint8_t* bits;          // first byte of the pixel memory
  BITMAPINFO* bitmapInfo; // owned; for the DIB blit the start of the one block
  HBITMAP bitmap;
  HGDIOBJ previousObject; // what memoryDC held before the bitmap
  int stretchWidth;       // -1: no stretching (control 1000)
  int stretchHeight;
  int reserved[2];
};

// Header plus a full colour table of 256 entries.
constexpr int kHeaderBytes = 40;
constexpr int kHeaderWithColoursBytes = kHeaderBytes + 256 * 4;

// Installs createCameraBuffer, destroyCameraBuffer, showCamera and
// refreshBackground of the method (1 DIB blit, 2 DIB section, 3 WinG).
void InstallOutputSlots(DeviceRecord* device, int method);

// The camera's OutputBuffer when the driver made it, else NULL.
OutputBuffer* DriverOutputBuffer(const CameraRecord* camera);

// Every method's destroyCameraBuffer: the method's GDI objects or block, the
// record and the row table of a buffer the driver made for the camera; a
// camera it made none for is left alone.
void SLOT DestroyCameraBuffer(CameraRecord* camera);

// Method slots.
int SLOT SectionCreateCameraBuffer(CameraRecord* camera, int width, int height);
int SLOT SectionShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window);
void SLOT SectionRefreshBackground(CameraRecord* camera);

int SLOT DibCreateCameraBuffer(CameraRecord* camera, int width, int height);
int SLOT DibShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window);
void SLOT DibRefreshBackground(CameraRecord* camera);

int SLOT WinGCreateCameraBuffer(CameraRecord* camera, int width, int height);
int SLOT WinGShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window);
void SLOT WinGRefreshBackground(CameraRecord* camera);
