// Reading and writing pixels of every format, colour tables, and the one
// transfer loop all blits share.
#include <algorithm>
#include <cstring>

#include "machine.h"

namespace platform {

namespace {

int Shift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int Width(uint32_t mask) { return __builtin_popcount(mask); }

// A component of `bits` bits widened to 8 by repeating its bits, so that
// the largest value becomes 255 (5 bits 0x10 gives 0x84, as GDI shows).
uint32_t Widen(uint32_t value, int bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return value >> (bits - 8);
  const uint32_t top = value << (8 - bits);
  uint32_t wide = 0;
  for (int shift = 0; shift < 8; shift += bits) wide |= top >> shift;
  return wide & 255;
}

uint32_t Narrow(uint32_t value, int bits) { return bits >= 8 ? value << (bits - 8) : value >> (8 - bits); }

uint32_t Decode(const uint32_t masks[3], uint32_t pixel) {
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) rgb = rgb << 8 | Widen((pixel & masks[c]) >> Shift(masks[c]), Width(masks[c]));
  return rgb;
}

uint32_t Encode(const uint32_t masks[3], uint32_t rgb) {
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t component = rgb >> (16 - 8 * c) & 255;
    pixel |= (Narrow(component, Width(masks[c])) << Shift(masks[c])) & masks[c];
  }
  return pixel;
}

int ReadIndex(const uint8_t* row, int x, int bitCount) {
  switch (bitCount) {
    case 1: return row[x >> 3] >> (7 - (x & 7)) & 1;
    case 4: return row[x >> 1] >> ((x & 1) ? 0 : 4) & 15;
    default: return row[x];
  }
}

void WriteIndex(uint8_t* row, int x, int bitCount, int index) {
  switch (bitCount) {
    case 1: {
      const int bit = 7 - (x & 7);
      row[x >> 3] = uint8_t((row[x >> 3] & ~(1 << bit)) | (index & 1) << bit);
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = uint8_t((row[x >> 1] & ~(15 << shift)) | (index & 15) << shift);
      break;
    }
    default: row[x] = uint8_t(index);
  }
}

// Both indexed with the same colours: blits copy indices, as GDI does
// between bitmaps that share a colour table.
bool IndexedAlike(const Layout& a, const Layout& b) {
  return a.bitCount <= 8 && a.bitCount == b.bitCount &&
         std::memcmp(a.colours, b.colours, sizeof(uint32_t) << a.bitCount) == 0;
}

struct Gather {
  int64_t first, last;
};

// The source pixels that make destination pixel i along one axis. When
// enlarging (or copying) it is the one under the destination pixel's
// centre, a centre exactly on a border taking the lower one:
// ceil((2i + 1) * source / (2 * dest)) - 1. When shrinking it is every
// source pixel whose own centre maps to i by the same rule read the other
// way. These are the pairings Wine's GDI draws. Extents below 2^31 keep
// every product below 2^63.
Gather AxisGather(int64_t i, int64_t dest, int64_t source) {
  if (dest >= source) {
    const int64_t j = ((2 * i + 1) * source - 1) / (2 * dest);
    return {j, j};
  }
  auto last = [&](int64_t n) { return ((2 * n + 2) * source - dest) / (2 * dest); };
  return {i == 0 ? 0 : last(i - 1) + 1, last(i)};
}

// The part [lo, hi) of 0..extent - 1 that a rectangle starting at `at`
// reaches, in rectangle coordinates.
void Inside(int64_t at, int64_t length, int64_t extent, int64_t* lo, int64_t* hi) {
  *lo = std::max<int64_t>(0, -at);
  *hi = std::min<int64_t>(length, extent - at);
}

}  // namespace

uint32_t ReadPixel(const Surface& surface, const uint8_t* row, int x) {
  const Layout& layout = *surface.layout;
  switch (layout.bitCount) {
    case 16: return Decode(layout.masks, uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8);
    case 24: return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, 4);
      return Decode(layout.masks, pixel);
    }
    default: return layout.colours[ReadIndex(row, x, layout.bitCount)];
  }
}

void WritePixel(const Surface& surface, uint8_t* row, int x, uint32_t rgb) {
  const Layout& layout = *surface.layout;
  switch (layout.bitCount) {
    case 16: {
      const uint32_t pixel = Encode(layout.masks, rgb);
      row[2 * x] = uint8_t(pixel);
      row[2 * x + 1] = uint8_t(pixel >> 8);
      break;
    }
    case 24:
      row[3 * x] = uint8_t(rgb);
      row[3 * x + 1] = uint8_t(rgb >> 8);
      row[3 * x + 2] = uint8_t(rgb >> 16);
      break;
    case 32: {
      const uint32_t pixel = Encode(layout.masks, rgb);
      std::memcpy(row + 4 * x, &pixel, 4);
      break;
    }
    default: WriteIndex(row, x, layout.bitCount, NearestIndex(layout, rgb));
  }
}

// Least squared distance; the lowest index wins a tie.
int NearestIndex(const Layout& layout, uint32_t rgb) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 1 << layout.bitCount; ++i) {
    const uint32_t c = layout.colours[i];
    const int dr = int(c >> 16 & 255) - int(rgb >> 16 & 255);
    const int dg = int(c >> 8 & 255) - int(rgb >> 8 & 255);
    const int db = int(c & 255) - int(rgb & 255);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void DefaultColours(int bitCount, uint32_t* colours) {
  static const uint32_t kSixteen[16] = {Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
                                        Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
                                        Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
                                        Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
  switch (bitCount) {
    case 1:
      colours[0] = Rgb(0, 0, 0);
      colours[1] = Rgb(255, 255, 255);
      break;
    case 4: std::copy(kSixteen, kSixteen + 16, colours); break;
    case 8:
      // The static colours at both ends, a 6 x 6 x 6 cube and a grey ramp between.
      for (int i = 0; i < 256; ++i) {
        if (i < 10 || i >= 246) {
          colours[i] = RgbOfEntry(StaticColour(i));
        } else if (i < 226) {
          const int c = i - 10;
          colours[i] = Rgb(c / 36 * 51, c / 6 % 6 * 51, c % 6 * 51);
        } else {
          const int grey = (i - 225) * 12;
          colours[i] = Rgb(grey, grey, grey);
        }
      }
      break;
    default: break;
  }
}

bool DibMasks(const BITMAPINFO* info, uint32_t masks[3]) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount != 16 && h.biBitCount != 32) return false;
    // After a 40-byte header, or inside a longer one at the same place.
    DWORD fields[3];
    std::memcpy(fields, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER), sizeof fields);
    for (int c = 0; c < 3; ++c) masks[c] = fields[c];
    return fields[0] && fields[1] && fields[2];
  }
  if (h.biCompression != BI_RGB) return false;
  if (h.biBitCount == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  return true;
}

bool DibLayout(const BITMAPINFO* info, UINT usage, const Palette* palette, Layout* layout) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bitCount = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  *layout = Layout{};
  layout->bitCount = bitCount;
  if (bitCount > 8) return bitCount == 24 ? h.biCompression == BI_RGB : DibMasks(info, layout->masks);
  if (h.biCompression != BI_RGB) return false;
  const int size = 1 << bitCount;
  const int count = h.biClrUsed ? std::min<int>(h.biClrUsed, size) : size;
  const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  for (int i = 0; i < count; ++i) {
    if (usage == DIB_RGB_COLORS) {
      RGBQUAD q;
      std::memcpy(&q, table + 4 * i, 4);
      layout->colours[i] = RgbOfQuad(q);
    } else {
      WORD index;
      std::memcpy(&index, table + 2 * i, 2);
      layout->colours[i] = index < palette->entries.size() ? RgbOfEntry(palette->entries[index]) : 0;
    }
  }
  return true;
}

Palette* SelectedPalette(const Dc* dc) {
  Palette* palette = dc ? FindPalette(dc->palette) : nullptr;
  return palette ? palette : FindPalette(gPlatform.stockPalette);
}

Surface SurfaceOf(Bitmap& bitmap) {
  return Surface{.memory = bitmap.external ? bitmap.external : bitmap.memory.data(),
                 .rowBytes = bitmap.rowBytes,
                 .width = bitmap.width,
                 .height = bitmap.height,
                 .topDown = bitmap.topDown,
                 .firstScan = 0,
                 .scans = bitmap.height,
                 .layout = &bitmap.layout};
}

Bitmap* TargetOf(Dc& dc) {
  switch (dc.kind) {
    case DcKind::Memory: return FindBitmap(dc.bitmap);
    case DcKind::Window: return dc.window.get();
    case DcKind::Screen: break;
  }
  return nullptr;
}

namespace {

// One to one from an 8-bit indexed source, the copy every output method
// asks for: the destination's pixel for each of the 256 indices once, then
// one lookup a pixel. Same result as the general loop below.
bool TransferIndexedOneToOne(const Surface& dest, Rect to, const Surface& source, Rect from, int64_t row0,
                             int64_t row1, int64_t column0, int64_t column1, int64_t fromX0, int64_t fromX1,
                             int64_t fromY0, int64_t fromY1) {
  const int destBits = dest.layout->bitCount;
  if (to.width != from.width || to.height != from.height || source.layout->bitCount != 8) return false;
  if (destBits != 8 && destBits != 16 && destBits != 24 && destBits != 32) return false;
  const bool indices = IndexedAlike(*dest.layout, *source.layout);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = source.layout->colours[i];
    switch (destBits) {
      case 8: table[i] = indices ? uint32_t(i) : uint32_t(NearestIndex(*dest.layout, rgb)); break;
      case 24: table[i] = rgb; break;
      default: table[i] = Encode(dest.layout->masks, rgb); break;
    }
  }
  // Rows and columns with both a destination and a source pixel.
  const int64_t r0 = std::max(row0, fromY0), r1 = std::min(row1, fromY1);
  const int64_t c0 = std::max(column0, fromX0), c1 = std::min(column1, fromX1);
  gPlatform.transferRows += row1 - row0;
  for (int64_t i = r0; i < r1; ++i) {
    uint8_t* out = dest.Row(int(to.y + i));
    const uint8_t* in = source.Row(int(from.y + i));
    if (!out || !in) continue;
    const uint8_t* src = in + from.x + c0;
    const int64_t n = c1 - c0, x0 = to.x + c0;
    switch (destBits) {
      case 8:
        if (indices) {
          std::memcpy(out + x0, src, size_t(n));
        } else {
          for (int64_t k = 0; k < n; ++k) out[x0 + k] = uint8_t(table[src[k]]);
        }
        break;
      case 16:
        for (int64_t k = 0; k < n; ++k) {
          const uint32_t pixel = table[src[k]];
          out[2 * (x0 + k)] = uint8_t(pixel);
          out[2 * (x0 + k) + 1] = uint8_t(pixel >> 8);
        }
        break;
      case 24:
        for (int64_t k = 0; k < n; ++k) {
          const uint32_t rgb = table[src[k]];
          uint8_t* p = out + 3 * (x0 + k);
          p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
        }
        break;
      default:
        for (int64_t k = 0; k < n; ++k) std::memcpy(out + 4 * (x0 + k), &table[src[k]], 4);
        break;
    }
  }
  return true;
}

}  // namespace

// Shrinking ANDs the gathered pixels together: GDI's default stretch mode
// (BLACKONWHITE), which no caller here changes. Only destination pixels
// inside the surface are visited and only source pixels inside the source
// are read, in 64 bits, so a rectangle anywhere in the int range costs what
// its visible part costs.
void Transfer(const Surface& dest, Rect to, const Surface& source, Rect from) {
  if (to.width <= 0 || to.height <= 0 || from.width <= 0 || from.height <= 0) return;
  int64_t row0, row1, column0, column1, fromX0, fromX1, fromY0, fromY1;
  Inside(to.y, to.height, dest.height, &row0, &row1);
  Inside(to.x, to.width, dest.width, &column0, &column1);
  Inside(from.x, from.width, source.width, &fromX0, &fromX1);
  Inside(from.y, from.height, source.height, &fromY0, &fromY1);
  if (row0 >= row1 || column0 >= column1) return;
  if (TransferIndexedOneToOne(dest, to, source, from, row0, row1, column0, column1, fromX0, fromX1, fromY0, fromY1))
    return;
  std::vector<Gather> columns(static_cast<size_t>(column1 - column0));
  for (int64_t k = column0; k < column1; ++k) {
    const Gather g = AxisGather(k, to.width, from.width);
    columns[k - column0] = {std::max(g.first, fromX0), std::min(g.last, fromX1 - 1)};
  }
  const bool indices = IndexedAlike(*dest.layout, *source.layout);
  const int bitCount = source.layout->bitCount;
  gPlatform.transferRows += row1 - row0;
  for (int64_t i = row0; i < row1; ++i) {
    uint8_t* out = dest.Row(int(to.y + i));
    if (!out) continue;
    const Gather g = AxisGather(i, to.height, from.height);
    const int64_t sy0 = std::max(g.first, fromY0), sy1 = std::min(g.last, fromY1 - 1);
    for (int64_t k = column0; k < column1; ++k) {
      const int x = int(to.x + k);
      const Gather& c = columns[k - column0];
      bool found = false;
      uint32_t value = ~0u;
      for (int64_t sy = sy0; sy <= sy1; ++sy) {
        const uint8_t* in = source.Row(int(from.y + sy));
        if (!in) continue;
        for (int64_t sx = c.first; sx <= c.last; ++sx) {
          const int px = int(from.x + sx);
          value &= indices ? uint32_t(ReadIndex(in, px, bitCount)) : ReadPixel(source, in, px);
          found = true;
        }
      }
      if (!found) continue;
      if (indices) {
        WriteIndex(out, x, bitCount, int(value));
      } else {
        WritePixel(dest, out, x, value);
      }
    }
  }
}

}  // namespace platform
