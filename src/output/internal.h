// Private to the output methods: the OutputBuffer behind each camera buffer
// the driver made, the method slots and the display state.
#pragma once

#include <cstdint>

#include <windows.h>

#include "output.h"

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

struct OutputState {
  int paletteDevice = 0;
  HPALETTE palette = nullptr;  // the logical palette, on a palette display after open
  int paletteBackground = 0;
  int winGOrientation = 0;
};
extern OutputState gOutput;

// Header plus a full colour table of 256 entries.
constexpr int kHeaderBytes = 40;
constexpr int kHeaderWithColoursBytes = kHeaderBytes + 256 * 4;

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
