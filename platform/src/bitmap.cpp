// Device bitmaps, DIB sections, and reading their pixels and colour tables.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine.h"

using namespace platform;

namespace {

// 15 is not accepted: a 5:5:5 bitmap counts as 16 bits and is told apart by its masks.
bool ValidDepth(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Larger than any frame a test draws; keeps a bad header from allocating gigabytes.
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 28;


// Device bitmaps are top-down with WORD-aligned rows, in the display's
// format: 5:5:5 or 5:6:5 at 16 bits, the system palette at 8.
HBITMAP NewDeviceBitmap(int width, int height, int bitCount, const void* bits) {
  // Checked before a handle is made, so a refused request leaves no entry in the bitmap map.
  if (width <= 0 || height <= 0 || !ValidDepth(bitCount)) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const int rowBytes = RowBytesWord(width, bitCount);
  // Multiplied in 64 bits, because row bytes times height can exceed an int and would then slip
  // past the limit.
  if (int64_t(rowBytes) * height > kMaxBitmapBytes) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  HBITMAP handle = static_cast<HBITMAP>(NewHandle());
  // Indexing the map creates the entry, which owns the pixels. The reference is filled in place
  // before the handle is answered.
  Bitmap& b = gPlatform.bitmaps[reinterpret_cast<uintptr_t>(handle)];
  b.width = width;
  b.height = height;
  b.rowBytes = rowBytes;
  b.layout.bitCount = bitCount;
  if (bitCount == 8 && gPlatform.machine.paletteDevice) {
    // A copy of the system palette as it is now; a later change to the machine's palette does not
    // recolour this bitmap.
    for (int i = 0; i < 256; ++i) b.layout.colours[i] = RgbOfEntry(gPlatform.machine.systemPalette[i]);
  } else {
    DefaultColours(bitCount, b.layout.colours);
  }
  static constexpr uint32_t k555[3] = {0x7C00, 0x03E0, 0x001F}, k565[3] = {0xF800, 0x07E0, 0x001F},
                            k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Only 16 bits depend on the display. The 8:8:8 masks are stored for the other depths too, so
  // the field is never left unset.
  const uint32_t* masks = bitCount == 16 ? (gPlatform.machine.display555 ? k555 : k565) : k888;
  std::copy(masks, masks + 3, b.layout.masks);
  if (bits) {
    const auto* from = static_cast<const uint8_t*>(bits);
    // The caller's rows must already be WORD-aligned, since exactly rowBytes * height bytes are
    // read.
    b.memory.assign(from, from + size_t(rowBytes) * height);
  } else {
    b.memory.assign(size_t(rowBytes) * height, 0);
  }
  return handle;
}

// The caller must have room for count entries after the header. Entry 5 lands at byte 10 of the
// table as a palette index and at byte 20 as an RGBQUAD. The entries go in by memcpy, as the table
// need not be aligned for their type.
void WriteColourTable(BITMAPINFO* info, UINT usage, const uint32_t* colours, int count) {
  uint8_t* table = reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize;
  for (int i = 0; i < count; ++i) {
    if (usage == DIB_PAL_COLORS) {
      // The identity mapping: pixel value i stands for palette entry i, and the colours passed in
      // are not used.
      const WORD index = WORD(i);
      std::memcpy(table + 2 * i, &index, 2);
    } else {
      // Colours are held as 0x00RRGGBB, so the low byte is blue, the first field of the quad.
      const RGBQUAD q{BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0};
      std::memcpy(table + 4 * i, &q, 4);
    }
  }
}

// Null unless the DC has a DIB section of at most 8 bits as its target; device bitmaps and deeper
// sections have no colour table to change.
Bitmap* SectionIn(HDC handle) {
  Dc* dc = FindDc(handle);
  Bitmap* bitmap = dc ? TargetOf(*dc) : nullptr;
  return bitmap && bitmap->dib && bitmap->layout.bitCount <= 8 ? bitmap : nullptr;
}

}  // namespace

namespace platform {

HBITMAP NewDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits) {
  if (!info) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  Dc* owner = FindDc(dc);
  // A null DC is accepted, but one that is given must exist.
  if (dc && !owner) return Fail<HBITMAP>(ERROR_INVALID_HANDLE, nullptr);
  // Palette-relative colours are resolved now, through the DC's palette, as Wine does.
  Layout layout;
  if (!DibLayout(info, usage, SelectedPalette(owner), &layout)) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const int height = std::abs(int(h.biHeight));
  // DIB rows are padded to 4 bytes, unlike device bitmap rows: three 24-bit pixels take 9 bytes,
  // stored as 12 here and as 10 there.
  const int rowBytes = RowBytesDword(h.biWidth, h.biBitCount);
  if (int64_t(rowBytes) * height > kMaxBitmapBytes) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  HBITMAP handle = static_cast<HBITMAP>(NewHandle());
  Bitmap& b = gPlatform.bitmaps[reinterpret_cast<uintptr_t>(handle)];
  b.width = h.biWidth;
  b.height = height;
  b.rowBytes = rowBytes;
  b.dib = true;
  // Only the sign of biHeight carries the row order; the stored height is positive, so the order
  // has to be remembered apart.
  b.topDown = h.biHeight < 0;
  b.layout = layout;
  b.memory.assign(size_t(rowBytes) * height, 0);
  // The caller draws through this pointer into memory the bitmap still owns. Resizing or
  // reassigning that memory later would leave the pointer dangling.
  if (bits) *bits = b.memory.data();
  return handle;
}

UINT SetSectionColours(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  Bitmap* section = SectionIn(dc);
  if (!section || !colours) return 0;
  const UINT size = 1u << section->layout.bitCount;
  // Start is tested first because size - start is unsigned and would wrap. A 4-bit section has 16
  // entries: start 10 with count 20 sets 6, and start 16 sets none.
  const UINT n = start >= size ? 0 : std::min(count, size - start);
  for (UINT i = 0; i < n; ++i) section->layout.colours[start + i] = RgbOfQuad(colours[i]);
  return n;
}

// Clips the range as SetSectionColours does; entries of the caller's array beyond the answer stay
// untouched.
UINT GetSectionColours(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  const Bitmap* section = SectionIn(dc);
  if (!section || !colours) return 0;
  const UINT size = 1u << section->layout.bitCount;
  const UINT n = start >= size ? 0 : std::min(count, size - start);
  for (UINT i = 0; i < n; ++i) {
    const uint32_t c = section->layout.colours[start + i];
    colours[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  }
  return n;
}

}  // namespace platform

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const VOID* bits) {
  // When Enter answers true, the call ends at once with the function's failure value, before any
  // state changes.
  if (Enter(kCreateBitmap)) return nullptr;
  // Planes are folded into the depth: 4 planes of 1 bit give a packed 4-bit bitmap.
  return NewDeviceBitmap(width, height, int(planes * bitCount), bits);
}

// A memory DC still holding its first bitmap makes monochrome bitmaps, as GDI does.
HBITMAP WINAPI CreateCompatibleBitmap(HDC handle, int width, int height) {
  if (Enter(kCreateCompatibleBitmap)) return nullptr;
  Dc* dc = FindDc(handle);
  if (!dc) return Fail<HBITMAP>(ERROR_INVALID_HANDLE, nullptr);
  // Compares with the stock bitmap, so once another bitmap is selected into the memory DC, the
  // display's depth is used.
  const bool mono = dc->kind == DcKind::Memory && dc->bitmap == gPlatform.stockBitmap;
  return NewDeviceBitmap(width, height, mono ? 1 : gPlatform.machine.displayDepth, nullptr);
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits, HANDLE section,
                                DWORD) {
  if (Enter(kCreateDIBSection)) return nullptr;
  // Sections over file mappings are not modelled.
  if (section) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  return NewDibSection(dc, info, usage, bits);
}

// Answers the colour stored, which may differ from the one asked for.
COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF colour) {
  if (Enter(kSetPixel)) return CLR_INVALID;
  Dc* dc = FindDc(handle);
  Bitmap* target = dc ? TargetOf(*dc) : nullptr;
  if (!target) return Fail(ERROR_INVALID_HANDLE, CLR_INVALID);
  // A point outside the bitmap is answered with CLR_INVALID but sets no error, unlike a bad DC.
  if (x < 0 || y < 0 || x >= target->width || y >= target->height) return CLR_INVALID;
  const Surface surface = SurfaceOf(*target);
  uint8_t* row = surface.Row(y);
  WritePixel(surface, row, x, RgbOfColorref(colour));
  // Read back from the surface, so the answer shows what the bitmap's depth or colour table made
  // of the colour.
  return ColorrefOfRgb(ReadPixel(surface, row, x));
}

// Top-down rows, WORD-aligned, in the bitmap's own format.
LONG WINAPI GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits) {
  if (Enter(kGetBitmapBits)) return 0;
  Bitmap* bitmap = LiveBitmap(handle);
  if (!bitmap) return Fail(ERROR_INVALID_HANDLE, 0L);
  const int rowBytes = RowBytesWord(bitmap->width, bitmap->layout.bitCount);
  const LONG total = LONG(rowBytes) * bitmap->height;
  // Null bits ask for the size needed; the size argument is then ignored.
  if (!bits) return total;
  // All rows are gathered first, so a size that ends in the middle of a row can be met with a
  // single copy.
  std::vector<uint8_t> rows(static_cast<size_t>(total));
  const Surface surface = SurfaceOf(*bitmap);
  // Row(y) finds row y from the top whatever the storage order, and copying the WORD-aligned
  // length drops the extra padding of a DIB section's row.
  for (int y = 0; y < bitmap->height; ++y) std::memcpy(&rows[size_t(y) * rowBytes], surface.Row(y), rowBytes);
  // A negative size copies nothing, and one that is too large stops at the bitmap's end.
  const LONG n = std::clamp<LONG>(size, 0, total);
  std::memcpy(bits, rows.data(), size_t(n));
  return n;
}

// With NULL bits only the header's size and the colour table are filled
// (the whole header when biBitCount is 0). Scans count from the bottom row
// even when the header asks for top-down rows, which then hold the scans
// copied top row first (as Wine does).
int WINAPI GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  if (Enter(kGetDIBits)) return 0;
  Bitmap* bitmap = LiveBitmap(handle);
  if (!bitmap || !FindDc(dc)) return Fail(ERROR_INVALID_HANDLE, 0);
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  BITMAPINFOHEADER& h = info->bmiHeader;
  // The header is filled and nothing else: bits and lines are not looked at, and no colour table
  // is written.
  if (h.biBitCount == 0) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitmap->layout.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(RowBytesDword(bitmap->width, bitmap->layout.bitCount) * bitmap->height);
    return bitmap->height;
  }
  const int bitCount = h.biBitCount;
  if (!ValidDepth(bitCount)) return Fail(ERROR_INVALID_PARAMETER, 0);
  Layout layout;
  layout.bitCount = bitCount;
  if (bitCount <= 8) {
    // At equal depth the bitmap's own colours go along, so pixel values keep their meaning; at
    // another depth the pixels are matched to the default colours.
    if (bitmap->layout.bitCount == bitCount) {
      std::copy_n(bitmap->layout.colours, 1 << bitCount, layout.colours);
    } else {
      DefaultColours(bitCount, layout.colours);
    }
    // Done before the test for null bits, so a query without a buffer still gets the table. The
    // caller needs room for all 1 << bitCount entries, 256 at 8 bits.
    WriteColourTable(info, usage, layout.colours, 1 << bitCount);
  } else if (bitCount != 24 && !DibMasks(info, layout.masks)) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  // Taken from the bitmap's width, not from biWidth, so the caller's buffer must be laid out for
  // the bitmap itself.
  const int rowBytes = RowBytesDword(bitmap->width, bitCount);
  h.biSizeImage = DWORD(rowBytes * bitmap->height);
  if (!bits) return 1;
  // A start at or past the top gives 0 scans; otherwise the count is cut to the rows left, so the
  // subtraction cannot wrap.
  const int scans = start >= UINT(bitmap->height) ? 0 : int(std::min<UINT>(lines, bitmap->height - start));
  const bool topDown = h.biHeight < 0;
  // With height 10, start 2 and 3 lines, a top-down buffer begins at row 10 - 2 - 3 = 5 from the
  // top, and a bottom-up one at scan 2 from the bottom.
  const int firstScan = topDown ? bitmap->height - int(start) - scans : int(start);
  // Describes the whole bitmap although the buffer holds only the requested scans; firstScan tells
  // which row the memory begins with.
  const Surface to{.memory = static_cast<uint8_t*>(bits),
                   .rowBytes = rowBytes,
                   .width = bitmap->width,
                   .height = bitmap->height,
                   .topDown = topDown,
                   .firstScan = firstScan,
                   .scans = scans,
                   .layout = &layout};
  // Only the rows read, so reading a bitmap row by row stays linear.
  const int firstRow = topDown ? firstScan : bitmap->height - firstScan - scans;
  // In the same example both orders give firstRow 5, so rows 5 to 7 are read. Source and
  // destination share this rectangle, so nothing is scaled.
  const Rect rows{0, firstRow, bitmap->width, scans};
  Transfer(to, rows, SurfaceOf(*bitmap), rows);
  return scans;
}

UINT WINAPI SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  if (Enter(kSetDIBColorTable)) return 0;
  // The clipping and the test for a section are shared with SetSectionColours, so this entry point
  // adds only the call check.
  return SetSectionColours(dc, start, count, colours);
}
