/* The host records of the ramp8 driver for hosts written in C (C99 or later,
 * with gcc or mingw: __extension__ keeps -pedantic quiet about the anonymous
 * members; it compiles as C++ too): the same layout as entry/records.h,
 * every offset pinned by a layout assert. Hosts are 32-bit (-m32 on Linux,
 * i686 mingw on Windows). The driver is loaded at run time
 * and its one export, _zpdevdebug, resolved by name; every slot is
 * callee-cleans (stdcall), the entry caller-cleans (cdecl). C++ hosts
 * include entry/records.h (or the host library) instead: the two declare
 * the same records. */
#ifndef RAMP8_H
#define RAMP8_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Both forms are checked while compiling and emit no code, so a record whose layout drifts from
   the driver's stops the build instead of making the driver read the wrong bytes at run time. */
#define RAMP8_LAYOUT(condition, what) static_assert(condition, what)
extern "C" {
#else
/* _Static_assert is a C11 keyword that gcc also accepts in C99 mode; __extension__ silences the
   -pedantic warning it would give there. */
#define RAMP8_LAYOUT(condition, what) __extension__ _Static_assert(condition, what)
#endif

/* The slot itself pops its arguments, so the pointer type must carry both this attribute and the
   exact parameter list. A three-argument slot takes 12 bytes off the stack; a call through a type
   with two arguments would leave the stack pointer 4 bytes out. */
#define RAMP8_SLOT __attribute__((stdcall))
/* Spelled out although cdecl is the usual default on 32-bit x86, so that a build option such as
   -mrtd, which changes the default, cannot alter the entry's convention. */
#define RAMP8_ENTRY __attribute__((cdecl))

/* Tested ahead of the layout asserts so that a 64-bit build meets this plain message first. With
   8-byte pointers RasterRecord.pixels would still sit at 8, but width would move from 12 to 16. */
RAMP8_LAYOUT(sizeof(void*) == 4, "the host records hold 32-bit pointers: build the host 32-bit");

/* Named before they are defined because the slot types below take pointers to them, and so that C
   code can omit the struct keyword. */
typedef struct CameraRecord CameraRecord;
typedef struct RasterRecord RasterRecord;
typedef struct PolygonRecord PolygonRecord;
typedef struct VertexRecord VertexRecord;
typedef struct MatrixRecord MatrixRecord;
typedef struct MaterialRecord MaterialRecord;
typedef struct TextureRecord TextureRecord;
typedef struct RectRecord RectRecord;
typedef struct RgbRecord RgbRecord;
typedef struct OpenOption OpenOption;
typedef struct BitmapSource BitmapSource;
typedef struct DeviceRecord DeviceRecord;
typedef struct HostContext HostContext;

/* c-host stores the whole value in CameraRecord.backgroundColour but masks it with 0xFFFF for
   MaterialRecord.colour, which wants the RampSlot alone. */
typedef uint32_t PackedColour;
/* Declared as a plain pointer so that the header needs no windows.h and also compiles for Linux
   hosts. */
typedef void* HostHdc; /* an HDC */

/* Answers 1 on success; c-host treats any other answer as a failure and closes the device. The
   camera's size, raster and ownsBuffer are filled in before the call. */
typedef int(RAMP8_SLOT* CreateCameraBufferSlot)(CameraRecord*, int width, int height);
typedef void(RAMP8_SLOT* DestroyCameraBufferSlot)(CameraRecord*);
/* Comes before the drawing calls: the primitive and depth-clearing slots take no camera argument,
   so they rely on the one begun here. */
typedef int(RAMP8_SLOT* BeginCameraSlot)(CameraRecord*, int ignored);
typedef int(RAMP8_SLOT* FillRectSlot)(CameraRecord*, RectRecord*);
typedef void(RAMP8_SLOT* CopyBackdropRectSlot)(CameraRecord*, RectRecord* source, int x, int y);
typedef void(RAMP8_SLOT* ClearDepthRectSlot)(RectRecord*);
typedef RasterRecord*(RAMP8_SLOT* ConvertImageSlot)(RasterRecord* source, RasterRecord* destination, int flags);
typedef int(RAMP8_SLOT* ImportBitmapSlot)(BitmapSource*, int flags, RasterRecord* image);
typedef RasterRecord*(RAMP8_SLOT* CopyCameraToRasterSlot)(CameraRecord*, RasterRecord* destination);
typedef int(RAMP8_SLOT* PrimitiveSlot)(PolygonRecord*, int flag);
typedef void(RAMP8_SLOT* IdleNotifySlot)(int);
typedef int(RAMP8_SLOT* ShowCameraSlot)(CameraRecord*, RectRecord*, HostHdc window);
typedef void(RAMP8_SLOT* CloseBaseSlot)(void);
typedef PackedColour(RAMP8_SLOT* PackColourSlot)(RgbRecord*);
typedef void(RAMP8_SLOT* UnpackColourSlot)(PackedColour, RgbRecord* out);
typedef int(RAMP8_SLOT* ShiftAddColourSlot)(int a, int b);
typedef int(RAMP8_SLOT* QuerySlot)(int code, void* out, int outSize);
typedef int(RAMP8_SLOT* ControlSlot)(int code, int value, void* data, int dataSize);
typedef void(RAMP8_SLOT* ReleaseImagePixelsSlot)(RasterRecord*);
typedef int(RAMP8_SLOT* SetPaletteEntriesSlot)(int start, int count, const uint8_t* entries);
typedef int(RAMP8_SLOT* GetPaletteEntriesSlot)(int start, int count, uint8_t* entries);
typedef void(RAMP8_SLOT* RefreshBackgroundSlot)(CameraRecord*);
typedef int(RAMP8_SLOT* NearestColourSlot)(const uint8_t* rgb);
/* The options are not const because the driver marks the accepted ones in place, so the array must
   be writable memory. */
typedef int(RAMP8_SLOT* OpenSlot)(DeviceRecord*, int ignored, int optionCount, OpenOption* options);
typedef int(RAMP8_SLOT* ProbeSlot)(int ignored0, int ignored1, int optionCount, OpenOption* options);
typedef int(RAMP8_SLOT* CloseSlot)(int ignored);
typedef void(RAMP8_SLOT* TransformVerticesSlot)(VertexRecord* first, int count, MatrixRecord*, CameraRecord*,
                                                int mode);
/* Obtained from the entry, which may answer NULL, and called with the device inside the same
   HostContext. The function pointers in DeviceRecord can be used once it has answered 1; open is
   the first one c-host calls. */
typedef int(RAMP8_SLOT* BootstrapRoutine)(DeviceRecord*);
/* _zpdevdebug */
typedef BootstrapRoutine(RAMP8_ENTRY* DriverEntry)(const char* name, char* list, HostContext* context);

/* The fourteen primitive slots sit in a 24-word window at 64..156 (set A)
 * and 256 bytes later (set B): index = (offset - 64) / 4. */
#define RAMP8_PRIMITIVE_INDEX(offset) (((offset)-64) / 4)

/* A table of function pointers at fixed offsets, 644 bytes in all. Inserting, removing or resizing
   a field shifts every later slot, and a call would then reach the wrong function. */
struct DeviceRecord {
  int32_t pixelDepth;                          /* 0 */
  uint32_t hostWord4;                          /* 4 (host) */
  int32_t shadeLevels;                         /* 8 */
  int32_t sizeLimitA;                          /* 12 */
  int32_t sizeLimitB;                          /* 16 */
  uint32_t hostWord20;                         /* 20 (host) */
  CreateCameraBufferSlot createCameraBuffer;   /* 24 */
  DestroyCameraBufferSlot destroyCameraBuffer; /* 28 */
  BeginCameraSlot beginCamera;                 /* 32 */
  FillRectSlot fillRect;                       /* 36 */
  CopyBackdropRectSlot copyBackdropRect;       /* 40 */
  ClearDepthRectSlot clearDepthRect;           /* 44 */
  uint32_t hostWord48;                         /* 48 (host) */
  ConvertImageSlot convertImage;               /* 52 */
  ImportBitmapSlot importBitmap;               /* 56 */
  CopyCameraToRasterSlot copyCameraToRaster;   /* 60 */
  /* Index it with RAMP8_PRIMITIVE_INDEX: offset 112 gives (112 - 64) / 4 = 12. Ten of the 24 words
     are gaps that hold host data, so calling through one of them would jump to an arbitrary
     address. */
  PrimitiveSlot setA[24];                      /* 64..156 (gaps are host words) */
  uint8_t hostArea160[320 - 160];              /* 160..316 (host) */
  /* Uses the same index as set A, computed from the set A offset: the slot at 112 is setB[12], at
     320 + 48 = 368, which is 112 + 256. */
  PrimitiveSlot setB[24];                      /* 320..412 */
  uint8_t hostArea416[576 - 416];              /* 416..572 (host) */
  IdleNotifySlot idleNotify;                   /* 576 */
  ShowCameraSlot showCamera;                   /* 580 */
  CloseBaseSlot closeBase;                     /* 584 */
  PackColourSlot packColour;                   /* 588 */
  UnpackColourSlot unpackColour;               /* 592 */
  ShiftAddColourSlot shiftAddColour;           /* 596 */
  QuerySlot query;                             /* 600 */
  ControlSlot control;                         /* 604 */
  ReleaseImagePixelsSlot releaseImagePixels;   /* 608 */
  SetPaletteEntriesSlot setPaletteEntries;     /* 612 */
  GetPaletteEntriesSlot getPaletteEntries;     /* 616 */
  RefreshBackgroundSlot refreshBackground;     /* 620 */
  NearestColourSlot nearestColour;             /* 624 */
  OpenSlot open;                               /* 628 */
  ProbeSlot probe;                             /* 632 */
  CloseSlot close;                             /* 636 */
  TransformVerticesSlot transformVertices;     /* 640 */
};

/* The device is embedded by value, so its address is the context's plus 28. The driver keeps a
   pointer to the context, which must therefore stay at one address while the driver is in use;
   c-host makes it static. */
struct HostContext {
  uint32_t hostWords0[2];    /* 0..4 (host) */
  int32_t rampBaseColour[3]; /* 8, 12, 16: red, green, blue, 16.16 */
  /* Head of a list linked through CameraRecord.next. c-host sets it before createCameraBuffer and
     clears it after destroyCameraBuffer, so that close does not find a camera already destroyed. */
  CameraRecord* cameraList;  /* 20 */
  uint32_t hostWord24;       /* 24 (host) */
  DeviceRecord device;       /* 28 */
};

/* Holds a corner and a size, not two corners: {0, 0, 64, 48} covers a whole 64 x 48 camera. */
struct RectRecord {
  int32_t x, y, width, height;
};

struct RgbRecord {
  int32_t red, green, blue; /* 16-bit intensities 0..0xFFFF */
};

/* An accepted code 1004 (0x3EC) comes back as 0x800003EC, so mask off bit 31 before comparing
   codes or using the array again. */
struct OpenOption {
  uint32_t code; /* bit 31 set by the driver on every accepted option */
  int32_t value;
};

struct BitmapSource {
  HostHdc dc;
  void* bitmap; /* HBITMAP */
};

/* Row y starts at pixels + y * stride, in bytes. For a bottom-up 64 x 48 image of one byte per
   pixel, stride is -64 and pixels points at the last row in memory, 47 * 64 = 3008 bytes past the
   start of the block. */
struct RasterRecord {
  uint32_t hostWords0[2];  /* 0..4 */
  uint8_t* pixels;         /* 8: first pixel of the top row */
  int32_t width;           /* 12 */
  int32_t height;          /* 16 */
  int32_t depth;           /* 20 */
  int32_t stride;          /* 24: signed; negative for bottom-up */
  void* devicePrivate;     /* 28: the driver's */
  uint32_t hostWord32;     /* 32 */
  uint8_t* palette;        /* 36: 256 RGB triples */
  uint32_t hostWords40[2]; /* 40..44 */
  int32_t flags;           /* 48 */
};

/* c-host zeroes the whole record before filling it, so the fields it does not set, next among
   them, start as 0 or NULL. */
struct CameraRecord {
  uint32_t hostWords0[2];        /* 0..4 */
  CameraRecord* next;            /* 8 */
  uint8_t hostArea12[100 - 12];
  int32_t viewportX;             /* 100 */
  int32_t viewportY;             /* 104 */
  int32_t width;                 /* 108 */
  int32_t height;                /* 112 */
  float scaleX;                  /* 116 */
  float scaleY;                  /* 120 */
  float nearZ;                   /* 124 */
  float farZ;                    /* 128 */
  uint32_t hostWord132;          /* 132 */
  float unusedFloat136;          /* 136 */
  float depthOffset;             /* 140 */
  float depthScale;              /* 144 */
  uint32_t hostWords148[2];      /* 148..152 */
  /* The host writes this colour and then calls refreshBackground; afterwards c-host compares the
     low byte of backgroundIndex with each pixel to tell drawn pixels from background. */
  PackedColour backgroundColour; /* 156 */
  int32_t backgroundIndex;       /* 160 */
  RasterRecord* backdrop;        /* 164 */
  uint8_t hostArea168[268 - 168];
  RasterRecord* raster;          /* 268 */
  HostHdc bufferDC;              /* 272 */
  /* 0 when the pixels belong to the host: createCameraBuffer then builds the row table and leaves
     the pixel memory to the host. */
  int32_t ownsBuffer;            /* 276 */
  uint8_t hostArea280[544 - 280];
  int32_t projection;            /* 544 */
  uint32_t hostWord548;          /* 548 */
  /* Entry y points at the first pixel of row y, so a span finds its row without multiplying by the
     stride. The table must match the raster's pixels and stride. */
  uint8_t** rowTable;            /* 552 */
};

struct MaterialRecord {
  uint32_t hostWords0[3];  /* 0..8 */
  uint8_t opacity;         /* 12 */
  uint8_t hostBytes13[3];
  int32_t colour;          /* 16: RampSlot in the low 16 bits */
  uint32_t hostWords20[3]; /* 20..28 */
  /* The bits combine: lit and perspective together are 1 | 2 = 3. */
  uint8_t styleFlags;      /* 32: bit 0 lit, 1 perspective, 2 jittered, 3 outline gate */
  uint8_t hostBytes33[3];
  TextureRecord* texture;  /* 36 */
};

/* No named field gives the texture's size; the benchmarks supply a block of 256 x 256 bytes, one
   per texel. */
struct TextureRecord {
  uint32_t hostWords0[3]; /* 0..8 */
  uint8_t* texels;        /* 12 */
};

/* transformVertices takes a first vertex and a count, so vertices passed to it lie in an array 92
   bytes apart. Polygons point at vertices instead of holding them, so several polygons can share
   one. */
struct VertexRecord {
  float position[3]; /* 0, 4, 8 */
  float cameraX;     /* 12 */
  float cameraY;     /* 16 */
  float cameraZ;     /* 20 */
  /* The fraction comes first because x86 is little-endian. 8 << 16 reads as x = 8 with fraction 0;
     -0.5 is 0xFFFF8000 and reads as x = -1 with fraction 0x8000, so x rounds down, not towards
     zero. */
  __extension__ union { /* 24: 16.16; x is its integer half */
    int32_t screenX;
    struct {
      uint16_t screenXFraction;
      int16_t x;
    };
  };
  __extension__ union { /* 28 */
    int32_t screenY;
    struct {
      uint16_t screenYFraction;
      int16_t y;
    };
  };
  int32_t screenZ;         /* 32 */
  uint32_t hostWords36[3]; /* 36..44 */
  uint8_t clipFlags;       /* 48 */
  uint8_t hostBytes49[15]; /* 49..63 */
  /* The benchmarks give the three corners (4 + 9 * i) << 16, that is levels 4, 13 and 22, while
     PolygonRecord.shade holds a single level for the polygon. */
  int32_t shade;           /* 64: 16.16 */
  uint32_t hostWords68[2]; /* 68..72 */
  /* One texel is 256. At half a texel per pixel, a vertex at pixel 10 gets 10 * 128 = 1280, which
     is texel 5. */
  int32_t u;               /* 76: 8 fraction bits */
  int32_t v;               /* 80 */
  uint32_t hostWords84[2]; /* 84..88 */
};

/* Variable length: vertexCount pointers from offset 68 on. */
struct PolygonRecord {
  uint32_t hostWords0[2];   /* 0..4 */
  MaterialRecord* material; /* 8 */
  int32_t shade;            /* 12: 16.16 */
  uint8_t hostArea16[66 - 16];
  /* One byte, so a polygon has at most 255 vertices. It must match the number of pointers actually
     stored from offset 68 on. */
  uint8_t vertexCount;      /* 66 */
  uint8_t hostByte67;
  /* Declared with one element, but the storage must hold them all: a triangle needs 68 + 3 * 4 =
     80 bytes, while sizeof(PolygonRecord) covers a single pointer. c-host reserves the room with a
     union and the benchmarks with a byte array. */
  VertexRecord* vertices[1]; /* 68 */
};

struct MatrixRecord {
  uint32_t hostWords0[2]; /* 0..4 */
  /* The fourth float of each row is padding that keeps the 16-byte step; 8 + 3 * 16 = 56 is where
     translation begins. */
  float axis[3][4];       /* 8, 24, 40: three floats each, 16 bytes apart */
  float translation[3];   /* 56 */
};

RAMP8_LAYOUT(offsetof(HostContext, rampBaseColour) == 8, "HostContext");
RAMP8_LAYOUT(offsetof(HostContext, cameraList) == 20, "HostContext");
RAMP8_LAYOUT(offsetof(HostContext, device) == 28, "HostContext");

RAMP8_LAYOUT(offsetof(DeviceRecord, createCameraBuffer) == 24, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, clearDepthRect) == 44, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, convertImage) == 52, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, copyCameraToRaster) == 60, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, setA) == 64, "DeviceRecord");
/* Covers the sizes of setA and the host area after it: 64 + 96 + 160 = 320. */
RAMP8_LAYOUT(offsetof(DeviceRecord, setB) == 320, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, idleNotify) == 576, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, showCamera) == 580, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, packColour) == 588, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, query) == 600, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, setPaletteEntries) == 612, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, nearestColour) == 624, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, open) == 628, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, close) == 636, "DeviceRecord");
RAMP8_LAYOUT(offsetof(DeviceRecord, transformVertices) == 640, "DeviceRecord");
/* The size assert also catches a field appended after the last slot, which no offset assert would
   notice. */
RAMP8_LAYOUT(sizeof(DeviceRecord) == 644, "DeviceRecord");

RAMP8_LAYOUT(offsetof(CameraRecord, next) == 8, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, viewportX) == 100, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, width) == 108, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, scaleX) == 116, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, nearZ) == 124, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, depthOffset) == 140, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, backgroundColour) == 156, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, backgroundIndex) == 160, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, backdrop) == 164, "CameraRecord");
/* Checks the reserved area before it, 168 + 100 = 268; a wrong padding length shows up at the next
   pinned field. */
RAMP8_LAYOUT(offsetof(CameraRecord, raster) == 268, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, ownsBuffer) == 276, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, projection) == 544, "CameraRecord");
RAMP8_LAYOUT(offsetof(CameraRecord, rowTable) == 552, "CameraRecord");

RAMP8_LAYOUT(offsetof(RasterRecord, pixels) == 8, "RasterRecord");
RAMP8_LAYOUT(offsetof(RasterRecord, stride) == 24, "RasterRecord");
RAMP8_LAYOUT(offsetof(RasterRecord, devicePrivate) == 28, "RasterRecord");
RAMP8_LAYOUT(offsetof(RasterRecord, palette) == 36, "RasterRecord");
RAMP8_LAYOUT(offsetof(RasterRecord, flags) == 48, "RasterRecord");

RAMP8_LAYOUT(offsetof(RectRecord, height) == 12, "RectRecord");
RAMP8_LAYOUT(offsetof(RgbRecord, blue) == 8, "RgbRecord");
RAMP8_LAYOUT(offsetof(OpenOption, value) == 4, "OpenOption");
RAMP8_LAYOUT(offsetof(BitmapSource, bitmap) == 4, "BitmapSource");
RAMP8_LAYOUT(offsetof(MatrixRecord, axis) == 8, "MatrixRecord");
RAMP8_LAYOUT(offsetof(MatrixRecord, translation) == 56, "MatrixRecord");

RAMP8_LAYOUT(offsetof(PolygonRecord, material) == 8, "PolygonRecord");
RAMP8_LAYOUT(offsetof(PolygonRecord, shade) == 12, "PolygonRecord");
/* An odd offset for a byte field: the 50 reserved bytes from 16 end exactly here, and one host
   byte then aligns the pointers at 68. */
RAMP8_LAYOUT(offsetof(PolygonRecord, vertexCount) == 66, "PolygonRecord");
RAMP8_LAYOUT(offsetof(PolygonRecord, vertices) == 68, "PolygonRecord");

RAMP8_LAYOUT(offsetof(MaterialRecord, opacity) == 12, "MaterialRecord");
RAMP8_LAYOUT(offsetof(MaterialRecord, colour) == 16, "MaterialRecord");
RAMP8_LAYOUT(offsetof(MaterialRecord, styleFlags) == 32, "MaterialRecord");
RAMP8_LAYOUT(offsetof(MaterialRecord, texture) == 36, "MaterialRecord");
RAMP8_LAYOUT(offsetof(TextureRecord, texels) == 12, "TextureRecord");

RAMP8_LAYOUT(offsetof(VertexRecord, cameraZ) == 20, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, screenX) == 24, "VertexRecord");
/* Pins the integer half two bytes into screenX, so code that reads the 16-bit x and code that
   reads the full 16.16 value see the same coordinate. */
RAMP8_LAYOUT(offsetof(VertexRecord, x) == 26, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, screenY) == 28, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, y) == 30, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, screenZ) == 32, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, clipFlags) == 48, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, shade) == 64, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, u) == 76, "VertexRecord");
RAMP8_LAYOUT(offsetof(VertexRecord, v) == 80, "VertexRecord");
/* This size is also the step between vertices in an array, so an error here would misplace each
   vertex after the first. */
RAMP8_LAYOUT(sizeof(VertexRecord) == 92, "VertexRecord");

#ifdef __cplusplus
}
#endif
#endif
