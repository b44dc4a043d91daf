// Base installation, release and the colour packing slots.
#include <cstring>

#include "../colour/colour.h"
#include "../entry/alloc.h"
#include "../raster/raster.h"
#include "internal.h"

namespace {

// Row k + 32 holds k / j in 16.16 for k from -32 to 32. Column 0 is not written, since j is the
// divisor. For k = -1 and j = 3 the entry is -21845, where a right shift or floor would give
// -21846.
void FillDivisionTable(int32_t* table) {
  for (int k = -32; k <= 32; ++k) {
    int32_t* row = table + (k + 32) * kDivisionColumns;
    for (int j = 1; j < kDivisionColumns; ++j) row[j] = (k * 65536) / j;  // truncates toward zero
  }
}

// What the primitives look up, as the blocks now stand.
void PublishTables() {
  // Points at the row for k = 0, in the middle of the block, so a signed k reaches its row as row0
  // + k * kDivisionColumns.
  const int32_t* row0 = gDevice.divisionTableBlock ? gDevice.divisionTableBlock + 32 * kDivisionColumns : nullptr;
  SetDrawTables(DrawTables{row0, ShadeTable(), RampMap(), GreyRampBlock(), kGreyRampBlock});
}

// The depth buffer's sizes stay, as they do when the switch turns it off.
void FreeDepthAndDivision() {
  // A copy of the depth record, so the cleared pointer takes effect only through SetDrawDepth.
  DrawDepth depth = CurrentDrawTarget().depth;
  DriverFree(depth.buffer);
  depth.buffer = nullptr;
  SetDrawDepth(depth);
  DriverFree(gDevice.divisionTableBlock);
  gDevice.divisionTableBlock = nullptr;
  // Must follow the clearing of the block pointer, or the primitives would keep a row pointer into
  // freed memory.
  PublishTables();
}

}  // namespace

int InstallBaseTable(DeviceRecord* device, int, int, int depth, int) {
  // A second installation without a release between frees what the first made.
  FreeDepthAndDivision();
  // Clears the sizes too, which the release above leaves standing.
  SetDrawDepth(DrawDepth{});
  gDevice.renderDepth = depth;

  device->beginCamera = BaseBeginCamera;
  device->fillRect = FillRect;
  device->copyBackdropRect = CopyBackdropRect;
  device->clearDepthRect = ClearDepthRect;
  device->packColour = PackColour;
  device->unpackColour = UnpackColour;
  device->shiftAddColour = ShiftAddColour;
  device->convertImage = ConvertImage;
  device->importBitmap = ImportBitmapNothing;
  device->copyCameraToRaster = CopyCameraToRaster;
  device->query = BaseQuery;
  device->control = BaseControl;
  device->releaseImagePixels = ReleaseImagePixels;
  device->closeBase = ReleaseBaseTable;
  device->refreshBackground = BaseRefreshBackground;
  device->nearestColour = NearestColourRgb;
  device->transformVertices = TransformVertices;
  device->shadeLevels = 32;
  device->pixelDepth = depth;

  auto* table = static_cast<int32_t*>(DriverAlloc(kDivisionRows * kDivisionColumns * sizeof(int32_t)));
  // The hooks are already set at this point, closeBase among them, and the division block is still
  // null.
  if (!table) return 0;
  FillDivisionTable(table);
  gDevice.divisionTableBlock = table;

  for (int offset : kPrimitiveOffsets) {
    device->setA[PrimitiveIndex(offset)] = EmptyPrimitive;
    device->setB[PrimitiveIndex(offset)] = EmptyPrimitive;
  }
  const int made = AllocateColourTables(depth);
  // Published even when the allocation failed: AllocateColourTables has already freed the old
  // shade table, and the primitives must not keep its address.
  PublishTables();
  return made;
}

void SLOT ReleaseBaseTable() {
  ReleaseColourMatching();
  // Goes before FreeDepthAndDivision, whose closing PublishTables then hands the primitives null
  // colour tables instead of freed ones.
  FreeColourTables();
  FreeDepthAndDivision();
}

RasterRecord* SLOT ConvertImage(RasterRecord* source, RasterRecord* destination, int flags) {
  return ConvertImageToDepth(gDevice.renderDepth, source, destination, flags);
}

PackedColour SLOT PackColour(RgbRecord* colour) {
  if (!colour) return 0;
  uint32_t r = static_cast<uint32_t>(colour->red), g = static_cast<uint32_t>(colour->green),
           b = static_cast<uint32_t>(colour->blue);
  switch (gDevice.renderDepth) {
    case 1:
    case 2:
    case 4:
      return (r & 0xFF00) << 16 | (g & 0xFF00) << 8 | (b & 0xFF00);
    // 5-6-5 colour in the high half, ramp slot in the low half. Red 0xFFFF with green and blue 0
    // gives 0xF8000068: 0xF800 above slot 104 (saturation band 3, reversed, shade 23).
    case 8:
      return ((r & 0xF800) | (g & 0xFC00) >> 5) << 16 | (b & 0xF800) << 5 |
             static_cast<uint32_t>(RampSlotFromColour(*colour));
    case 15:
      return (r & 0xF800) >> 1 | (g & 0xF800) >> 6 | (b & 0xF800) >> 11;
    case 16:
      return (r & 0xF800) | (g & 0xFC00) >> 5 | (b & 0xF800) >> 11;
    default:
      return 0;
  }
}

// Inverse of PackColour up to the dropped low bits: a 5-bit 0xFFFF returns as 0xF800, a 6-bit one
// as 0xFC00. At 8 bits the ramp slot is ignored. Other depths leave the output untouched.
void SLOT UnpackColour(PackedColour packed, RgbRecord* out) {
  if (!out) return;
  switch (gDevice.renderDepth) {
    case 8:
      out->red = static_cast<int32_t>((packed >> 16) & 0xF800);
      out->green = static_cast<int32_t>(((packed >> 21) & 0x3F) << 10);
      out->blue = static_cast<int32_t>(((packed >> 16) & 0x1F) << 11);
      break;
    case 15:
      out->red = static_cast<int32_t>((packed & 0x7C00) << 1);
      out->green = static_cast<int32_t>((packed & 0x3E0) << 6);
      out->blue = static_cast<int32_t>((packed & 0x1F) << 11);
      break;
    case 16:
      out->red = static_cast<int32_t>(packed & 0xF800);
      out->green = static_cast<int32_t>((packed & 0x7E0) << 5);
      out->blue = static_cast<int32_t>((packed & 0x1F) << 11);
      break;
    default:
      break;  // no colour bits to give back
  }
}

int SLOT ShiftAddColour(int a, int b) {
  // Unsigned arithmetic lets large or negative values wrap without signed overflow. It adds, so a
  // b above 255 carries into a's part.
  return static_cast<int>((static_cast<uint32_t>(a) << 8) + static_cast<uint32_t>(b));
}

// The record no longer describes a block, so a later import or conversion
// into it starts afresh instead of reading freed memory.
void SLOT ReleaseImagePixels(RasterRecord* image) {
  // The pixels test also makes a second release of the same record harmless.
  if (!image || !image->pixels) return;
  DriverFree(image->pixels);
  image->pixels = nullptr;
  image->width = 0;
  image->height = 0;
  image->stride = 0;
  image->depth = 0;
}

int SLOT ImportBitmapNothing(BitmapSource*, int, RasterRecord*) { return 0; }
