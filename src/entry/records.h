// Host-owned records. The host is built separately, so every field here is an
// interface: offsets, widths and meanings are fixed, and the driver touches no
// other byte of these records. Pointers are 32-bit (i386 only).
#pragma once

#include <cstddef>
#include <cstdint>

#include "slot.h"

// Every pointer and slot in these records takes one four-byte word. A 64-bit build would double
// those fields and move all that follows them, so compilation stops here before the long list of
// offset checks below can fail one by one.
static_assert(sizeof(void*) == 4, "host records hold 32-bit pointers");

// Declared ahead because the slot types below name these records by pointer before their layouts
// appear. A pointer needs only the name, so the definitions can follow in any order as long as a
// record held by value, like the DeviceRecord inside HostContext, is complete first.
struct CameraRecord;
struct RasterRecord;
struct PolygonRecord;
struct VertexRecord;
struct MatrixRecord;
struct RectRecord;
struct RgbRecord;
struct OpenOption;
struct BitmapSource;
struct DeviceRecord;
struct HostContext;

typedef uint32_t PackedColour;
typedef void* HostHdc;  // an HDC; the records do not pull in the Windows headers

// Slot signatures (callee-cleans).
typedef int(SLOT* CreateCameraBufferSlot)(CameraRecord*, int width, int height);
typedef void(SLOT* DestroyCameraBufferSlot)(CameraRecord*);
// With a callee-cleans convention the called function pops its own arguments, so the parameter
// list is part of the binary interface. The ignored int still occupies four bytes: this slot pops
// 8 in all, and dropping the unused parameter would leave the stack four bytes off after each
// call. The same holds for the ignored parameters of OpenSlot, ProbeSlot and CloseSlot.
typedef int(SLOT* BeginCameraSlot)(CameraRecord*, int ignored);
typedef int(SLOT* FillRectSlot)(CameraRecord*, RectRecord*);
typedef void(SLOT* CopyBackdropRectSlot)(CameraRecord*, RectRecord* source, int x, int y);
// Unlike FillRectSlot this receives no camera, so an implementation has to find the depth storage
// it clears through state kept elsewhere.
typedef void(SLOT* ClearDepthRectSlot)(RectRecord*);
typedef RasterRecord*(SLOT* ConvertImageSlot)(RasterRecord* source, RasterRecord* destination, int flags);
typedef int(SLOT* ImportBitmapSlot)(BitmapSource*, int flags, RasterRecord* image);
typedef RasterRecord*(SLOT* CopyCameraToRasterSlot)(CameraRecord*, RasterRecord* destination);
// One signature serves every primitive slot, which is what lets DeviceRecord hold each set as a
// plain array indexed by PrimitiveIndex.
typedef int(SLOT* PrimitiveSlot)(PolygonRecord*, int flag);
typedef void(SLOT* IdleNotifySlot)(int);
typedef int(SLOT* ShowCameraSlot)(CameraRecord*, RectRecord*, HostHdc window);
typedef void(SLOT* CloseBaseSlot)();
typedef PackedColour(SLOT* PackColourSlot)(RgbRecord*);
typedef void(SLOT* UnpackColourSlot)(PackedColour, RgbRecord* out);
typedef int(SLOT* ShiftAddColourSlot)(int a, int b);
// The caller supplies both the buffer and its size in bytes, and the code decides how the untyped
// pointer is read. ControlSlot follows the same pattern, with an extra integer value.
typedef int(SLOT* QuerySlot)(int code, void* out, int outSize);
typedef int(SLOT* ControlSlot)(int code, int value, void* data, int dataSize);
typedef void(SLOT* ReleaseImagePixelsSlot)(RasterRecord*);
typedef int(SLOT* SetPaletteEntriesSlot)(int start, int count, const uint8_t* entries);
typedef int(SLOT* GetPaletteEntriesSlot)(int start, int count, uint8_t* entries);
typedef void(SLOT* RefreshBackgroundSlot)(CameraRecord*);
typedef int(SLOT* NearestColourSlot)(const uint8_t* rgb);
// The options are passed as a mutable array because the driver marks accepted entries in place;
// see OpenOption.
typedef int(SLOT* OpenSlot)(DeviceRecord*, int ignored, int optionCount, OpenOption* options);
typedef int(SLOT* ProbeSlot)(int ignored0, int ignored1, int optionCount, OpenOption* options);
typedef int(SLOT* CloseSlot)(int ignored);
typedef void(SLOT* TransformVerticesSlot)(VertexRecord* first, int count, MatrixRecord*, CameraRecord*, int mode);
// The entry returns a pointer of this type, so selecting a routine and running it on a
// DeviceRecord are two separate calls. They use different conventions: the routine is a SLOT and
// pops its own argument, while the entry is ENTRY and leaves that to its caller. Declaring either
// with the other's convention would unbalance the stack.
typedef int(SLOT* BootstrapRoutine)(DeviceRecord*);
// The exported entry, _zpdevdebug (caller-cleans).
typedef BootstrapRoutine(ENTRY* DriverEntry)(const char* name, char* list, HostContext* context);

// Triangle handler: (polygon, a, b, c); draws a, b, c when counter-clockwise.
typedef void(SLOT* TriangleHandler)(PolygonRecord*, VertexRecord*, VertexRecord*, VertexRecord*);

// The fourteen primitive slots (contract.h) sit in a 24-word window at
// 64..156 (set A) and again 256 bytes later (set B); the gaps are host
// territory. A set A offset's word in the window:
constexpr int kPrimitiveWindowWords = 24;
// Takes a byte offset within set A, not a slot number: 64 gives 0, 100 gives 9 and 156 gives 23,
// the last word of the window. For set B subtract 256 first, so 412 becomes 156 and again 23.
// Passing 320 directly would give 64, far outside the 24-word array. Offsets must be multiples of
// four, since the division silently drops a remainder.
constexpr int PrimitiveIndex(int offset) { return (offset - 64) / 4; }

// The table shared with the host: a few numeric fields followed by function pointers at fixed
// offsets. Members named as host words or areas exist to keep later fields in place and must be
// neither read nor written by the driver. New fields cannot be inserted, and reordering two slots
// of the same size would compile but send calls to the wrong function unless the offset checks
// caught it.
struct DeviceRecord {
  int32_t pixelDepth;                            // 0
  uint32_t hostWord4;                            // 4 (host)
  int32_t shadeLevels;                           // 8
  int32_t sizeLimitA;                            // 12
  int32_t sizeLimitB;                            // 16
  uint32_t hostWord20;                           // 20 (host)
  CreateCameraBufferSlot createCameraBuffer;     // 24
  DestroyCameraBufferSlot destroyCameraBuffer;   // 28
  BeginCameraSlot beginCamera;                   // 32
  FillRectSlot fillRect;                         // 36
  CopyBackdropRectSlot copyBackdropRect;         // 40
  ClearDepthRectSlot clearDepthRect;             // 44
  uint32_t hostWord48;                           // 48 (host)
  ConvertImageSlot convertImage;                 // 52
  ImportBitmapSlot importBitmap;                 // 56
  CopyCameraToRasterSlot copyCameraToRaster;     // 60
  // The array covers host words as well as slots, though every element has the slot type. Filling
  // or clearing all 24 elements in a loop would overwrite the host's data, so write only the
  // indices that belong to real slots.
  PrimitiveSlot setA[kPrimitiveWindowWords];     // 64..156 (gaps are host words)
  uint8_t hostArea160[320 - 160];                // 160..316 (host)
  // Set A ends at 64 + 96 = 160 and the host area fills the next 160 bytes, which puts this array
  // at 320, exactly 256 past set A. The same index therefore names the matching slot in both sets.
  PrimitiveSlot setB[kPrimitiveWindowWords];     // 320..412
  uint8_t hostArea416[576 - 416];                // 416..572 (host)
  IdleNotifySlot idleNotify;                     // 576
  ShowCameraSlot showCamera;                     // 580
  CloseBaseSlot closeBase;                       // 584
  PackColourSlot packColour;                     // 588
  UnpackColourSlot unpackColour;                 // 592
  ShiftAddColourSlot shiftAddColour;             // 596
  QuerySlot query;                               // 600
  ControlSlot control;                           // 604
  ReleaseImagePixelsSlot releaseImagePixels;     // 608
  SetPaletteEntriesSlot setPaletteEntries;       // 612
  GetPaletteEntriesSlot getPaletteEntries;       // 616
  RefreshBackgroundSlot refreshBackground;       // 620
  NearestColourSlot nearestColour;               // 624
  OpenSlot open;                                 // 628
  ProbeSlot probe;                               // 632
  CloseSlot close;                               // 636
  TransformVerticesSlot transformVertices;       // 640
};

struct HostContext {
  uint32_t hostWords0[2];        // 0..4 (host)
  int32_t rampBaseColour[3];     // 8, 12, 16: red, green, blue, 16.16
  // Head of a singly linked list; each camera leads to the following one through
  // CameraRecord::next.
  CameraRecord* cameraList;      // 20
  uint32_t hostWord24;           // 24 (host)
  // Embedded by value, not pointed to, so the address of a slot within the context is 28 plus its
  // device offset: open, at 628, lies at 656. HostDevice returns the address of this member, which
  // therefore lives exactly as long as the context does.
  DeviceRecord device;           // 28
};

struct RectRecord {
  int32_t x, y, width, height;
};

struct RgbRecord {
  int32_t red, green, blue;  // 16-bit intensities 0..0xFFFF
};

// Because bit 31 is set in place, an accepted code no longer equals the number the caller stored:
// 5 reads back as 0x80000005. Mask the bit off before comparing codes after acceptance.
struct OpenOption {
  uint32_t code;  // bit 31 set by the driver on every accepted option
  int32_t value;
};

struct BitmapSource {
  HostHdc dc;
  void* bitmap;  // HBITMAP
};

struct RasterRecord {
  uint32_t hostWords0[2];  // 0..4
  // Row y starts at pixels + y * stride for either orientation. In a bottom-up image of 200 rows
  // of 320 bytes, pixels points 199 * 320 = 63680 bytes into the storage and stride is -320, so
  // row 199 lands on the lowest address. Code that takes pixels for the start of the allocation,
  // or uses stride as an unsigned size, breaks on such images.
  uint8_t* pixels;         // 8: first pixel of the top row
  int32_t width;           // 12
  int32_t height;          // 16
  int32_t depth;           // 20
  int32_t stride;          // 24: signed; negative for bottom-up
  void* devicePrivate;     // 28: the driver's OutputBuffer
  uint32_t hostWord32;     // 32
  uint8_t* palette;        // 36: 256 RGB triples
  uint32_t hostWords40[2]; // 40..44
  int32_t flags;           // 48
};

// RasterRecord flags.
constexpr int kRasterConverted = 1 << 1;
// The flags are separate bits (2, 8 and 16) within a host-owned word, so test them with a mask and
// set or clear them one at a time. Assigning the whole word would lose bits that are not defined
// here.
constexpr int kRasterRebuildRows = 1 << 3;
constexpr int kRasterBottomUp = 1 << 4;

// Only the named fields between the host areas belong to the interface. The areas are sized as end
// minus start, so their bounds can be read directly: hostArea168 runs up to the raster pointer at
// 268, and hostArea280 up to projection at 544.
struct CameraRecord {
  uint32_t hostWords0[2];       // 0..4
  CameraRecord* next;           // 8
  uint8_t hostArea12[100 - 12];
  int32_t viewportX;            // 100
  int32_t viewportY;            // 104
  int32_t width;                // 108
  int32_t height;               // 112
  float scaleX;                 // 116
  float scaleY;                 // 120
  float nearZ;                  // 124
  float farZ;                   // 128
  uint32_t hostWord132;         // 132
  float unusedFloat136;         // 136: read by the transform, no effect
  float depthOffset;            // 140
  float depthScale;             // 144
  uint32_t hostWords148[2];     // 148..152
  PackedColour backgroundColour;// 156
  int32_t backgroundIndex;      // 160
  RasterRecord* backdrop;       // 164
  uint8_t hostArea168[268 - 168];
  RasterRecord* raster;         // 268
  HostHdc bufferDC;             // 272
  int32_t ownsBuffer;           // 276
  uint8_t hostArea280[544 - 280];
  int32_t projection;           // 544
  uint32_t hostWord548;         // 548
  uint8_t** rowTable;           // 552
};

struct MaterialRecord {
  uint32_t hostWords0[3];   // 0..8
  uint8_t opacity;          // 12
  uint8_t hostBytes13[3];
  // Mask with 0xFFFF before use as a RampSlot. The upper half is not part of the slot, so
  // 0x00010005 still means slot 5.
  int32_t colour;           // 16: RampSlot in the low 16 bits
  uint32_t hostWords20[3];  // 20..28
  // Independent bits that may be combined: a value of 3 means lit and perspective together, and 4
  // means jittered alone.
  uint8_t styleFlags;       // 32: bit 0 lit, 1 perspective, 2 jittered, 3 outline gate
  uint8_t hostBytes33[3];
  // TextureRecord is not among the forward declarations above, so the struct keyword here
  // introduces the name; its definition follows this record.
  struct TextureRecord* texture;  // 36
};

struct TextureRecord {
  uint32_t hostWords0[3];  // 0..8
  uint8_t* texels;         // 12
};

struct VertexRecord {
  float position[3];        // 0, 4, 8
  float cameraX;            // 12
  float cameraY;            // 16
  float cameraZ;            // 20
  // Both views share the same four bytes, and on little-endian i386 the low half is the fraction.
  // 10.5 is stored as 0x000A8000, giving x = 10 and a fraction of 0x8000. Reading x rounds towards
  // minus infinity: -0.5 is 0xFFFF8000, so x is -1, not 0. The integer half spans only -32768 to
  // 32767. Writing x alone leaves the old fraction in place.
  union {                   // 24: 16.16; x is its integer half
    int32_t screenX;
    struct { uint16_t screenXFraction; int16_t x; };
  };
  union {                   // 28
    int32_t screenY;
    struct { uint16_t screenYFraction; int16_t y; };
  };
  int32_t screenZ;          // 32
  uint32_t hostWords36[3];  // 36..44
  uint8_t clipFlags;        // 48
  uint8_t hostBytes49[15];  // 49..63
  int32_t shade;            // 64: 16.16
  uint32_t hostWords68[2];  // 68..72
  // A different scale from the 16.16 fields above: 1.5 is stored as 0x180, so the whole texel is u
  // >> 8. v uses the same format.
  int32_t u;                // 76: 8 fraction bits
  int32_t v;                // 80
  uint32_t hostWords84[2];  // 84..88
};

struct PolygonRecord {
  uint32_t hostWords0[2];       // 0..4
  MaterialRecord* material;     // 8
  int32_t shade;                // 12: 16.16
  uint8_t hostArea16[66 - 16];
  uint8_t vertexCount;          // 66
  uint8_t hostByte67;
  // Declared with one element but really as long as vertexCount. A four-sided polygon has pointers
  // at 68, 72, 76 and 80 and so occupies 84 bytes, while sizeof reports 72. Copying the struct by
  // value, or stepping through an array of it, would lose vertices. The bound for any loop is
  // vertexCount, not the declared size.
  VertexRecord* vertices[1];    // 68: vertexCount pointers follow
};

struct MatrixRecord {
  uint32_t hostWords0[2];  // 0..4
  // The fourth float of each row, at 20, 36 and 52, only supplies the 16-byte spacing and is not
  // one of the matrix values. Loops over a row must stop after three.
  float axis[3][4];        // 8, 24, 40: three floats each, 16 bytes apart
  float translation[3];    // 56
};

// clang-format off
static_assert(offsetof(HostContext, rampBaseColour) == 8);
static_assert(offsetof(HostContext, cameraList) == 20);
static_assert(offsetof(HostContext, device) == 28);

// The literals are the fixed side of these checks. When one fails, the struct has drifted and has
// to be corrected, not the number. Host words have no check of their own, but a wrong width there
// shows up at the next checked field.
static_assert(offsetof(DeviceRecord, pixelDepth) == 0);
static_assert(offsetof(DeviceRecord, shadeLevels) == 8);
static_assert(offsetof(DeviceRecord, sizeLimitA) == 12);
static_assert(offsetof(DeviceRecord, sizeLimitB) == 16);
static_assert(offsetof(DeviceRecord, createCameraBuffer) == 24);
static_assert(offsetof(DeviceRecord, destroyCameraBuffer) == 28);
static_assert(offsetof(DeviceRecord, beginCamera) == 32);
static_assert(offsetof(DeviceRecord, fillRect) == 36);
static_assert(offsetof(DeviceRecord, copyBackdropRect) == 40);
static_assert(offsetof(DeviceRecord, clearDepthRect) == 44);
static_assert(offsetof(DeviceRecord, convertImage) == 52);
static_assert(offsetof(DeviceRecord, importBitmap) == 56);
static_assert(offsetof(DeviceRecord, copyCameraToRaster) == 60);
static_assert(offsetof(DeviceRecord, setA) == 64);
static_assert(offsetof(DeviceRecord, setB) == 320);
static_assert(offsetof(DeviceRecord, idleNotify) == 576);
static_assert(offsetof(DeviceRecord, showCamera) == 580);
static_assert(offsetof(DeviceRecord, closeBase) == 584);
static_assert(offsetof(DeviceRecord, packColour) == 588);
static_assert(offsetof(DeviceRecord, unpackColour) == 592);
static_assert(offsetof(DeviceRecord, shiftAddColour) == 596);
static_assert(offsetof(DeviceRecord, query) == 600);
static_assert(offsetof(DeviceRecord, control) == 604);
static_assert(offsetof(DeviceRecord, releaseImagePixels) == 608);
static_assert(offsetof(DeviceRecord, setPaletteEntries) == 612);
static_assert(offsetof(DeviceRecord, getPaletteEntries) == 616);
static_assert(offsetof(DeviceRecord, refreshBackground) == 620);
static_assert(offsetof(DeviceRecord, nearestColour) == 624);
static_assert(offsetof(DeviceRecord, open) == 628);
static_assert(offsetof(DeviceRecord, probe) == 632);
static_assert(offsetof(DeviceRecord, close) == 636);
static_assert(offsetof(DeviceRecord, transformVertices) == 640);
// Confirms that nothing follows the last slot: 640 plus one four-byte pointer.
static_assert(sizeof(DeviceRecord) == 644);

static_assert(offsetof(CameraRecord, next) == 8);
static_assert(offsetof(CameraRecord, viewportX) == 100);
static_assert(offsetof(CameraRecord, viewportY) == 104);
static_assert(offsetof(CameraRecord, width) == 108);
static_assert(offsetof(CameraRecord, height) == 112);
static_assert(offsetof(CameraRecord, scaleX) == 116);
static_assert(offsetof(CameraRecord, scaleY) == 120);
static_assert(offsetof(CameraRecord, nearZ) == 124);
static_assert(offsetof(CameraRecord, farZ) == 128);
static_assert(offsetof(CameraRecord, unusedFloat136) == 136);
static_assert(offsetof(CameraRecord, depthOffset) == 140);
static_assert(offsetof(CameraRecord, depthScale) == 144);
static_assert(offsetof(CameraRecord, backgroundColour) == 156);
static_assert(offsetof(CameraRecord, backgroundIndex) == 160);
static_assert(offsetof(CameraRecord, backdrop) == 164);
static_assert(offsetof(CameraRecord, raster) == 268);
static_assert(offsetof(CameraRecord, bufferDC) == 272);
static_assert(offsetof(CameraRecord, ownsBuffer) == 276);
static_assert(offsetof(CameraRecord, projection) == 544);
static_assert(offsetof(CameraRecord, rowTable) == 552);

static_assert(offsetof(RasterRecord, pixels) == 8);
static_assert(offsetof(RasterRecord, width) == 12);
static_assert(offsetof(RasterRecord, height) == 16);
static_assert(offsetof(RasterRecord, depth) == 20);
static_assert(offsetof(RasterRecord, stride) == 24);
static_assert(offsetof(RasterRecord, devicePrivate) == 28);
static_assert(offsetof(RasterRecord, palette) == 36);
static_assert(offsetof(RasterRecord, flags) == 48);

static_assert(offsetof(RectRecord, x) == 0 && offsetof(RectRecord, y) == 4);
static_assert(offsetof(RectRecord, width) == 8 && offsetof(RectRecord, height) == 12);
static_assert(offsetof(RgbRecord, red) == 0 && offsetof(RgbRecord, green) == 4);
static_assert(offsetof(RgbRecord, blue) == 8);
static_assert(offsetof(OpenOption, code) == 0 && offsetof(OpenOption, value) == 4);
static_assert(offsetof(BitmapSource, dc) == 0 && offsetof(BitmapSource, bitmap) == 4);

static_assert(offsetof(MatrixRecord, axis[0][0]) == 8);
static_assert(offsetof(MatrixRecord, axis[1][0]) == 24);
static_assert(offsetof(MatrixRecord, axis[2][0]) == 40);
// Three rows of 16 bytes starting at 8 end at 56, so this check also guards the row width.
static_assert(offsetof(MatrixRecord, translation) == 56);

static_assert(offsetof(PolygonRecord, material) == 8);
static_assert(offsetof(PolygonRecord, shade) == 12);
static_assert(offsetof(PolygonRecord, vertexCount) == 66);
static_assert(offsetof(PolygonRecord, vertices) == 68);

static_assert(offsetof(MaterialRecord, opacity) == 12);
static_assert(offsetof(MaterialRecord, colour) == 16);
static_assert(offsetof(MaterialRecord, styleFlags) == 32);
static_assert(offsetof(MaterialRecord, texture) == 36);
static_assert(offsetof(TextureRecord, texels) == 12);

static_assert(offsetof(VertexRecord, position) == 0);
static_assert(offsetof(VertexRecord, cameraX) == 12);
static_assert(offsetof(VertexRecord, cameraY) == 16);
static_assert(offsetof(VertexRecord, cameraZ) == 20);
static_assert(offsetof(VertexRecord, screenX) == 24);
// Pins the integer half to the upper two bytes of the shared word; swapping it with the fraction
// would keep the record's size but make every whole-pixel read return the fraction.
static_assert(offsetof(VertexRecord, x) == 26);
static_assert(offsetof(VertexRecord, screenY) == 28);
static_assert(offsetof(VertexRecord, y) == 30);
static_assert(offsetof(VertexRecord, screenZ) == 32);
static_assert(offsetof(VertexRecord, clipFlags) == 48);
static_assert(offsetof(VertexRecord, shade) == 64);
static_assert(offsetof(VertexRecord, u) == 76);
static_assert(offsetof(VertexRecord, v) == 80);
// Pointer arithmetic on VertexRecord advances by this size, so the trailing host words must stay
// even though no checked field follows them. Without them the second vertex of an array would be
// read from the wrong address.
static_assert(sizeof(VertexRecord) == 92);
// clang-format on
