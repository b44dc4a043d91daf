// ramp8-tables: prints and draws the 8-bit colour model for one setting, built
// the way device open builds it: palette arrays from the system palette (or
// zeros), the driver's initial colours in entries 10..230, then the ramp map,
// the shade table and the 15/16-bit table.
//
//   ramp8-tables [--gamma 1.0|2.2] [--ramp-sine] [--ramp-knee K] [--base R,G,B]
//                [--system-palette FILE] (--text | --png DIR)
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "entry/entry.h"

#if __has_include(<stb/stb_image_write.h>)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define RAMP8_TABLES_PNG 1
#endif

namespace {

struct Options {
  bool gamma22 = false;
  bool rampSine = false;
  bool kneeGiven = false;
  float knee = 0.75f;
  int base[3] = {0, 0, 0};  // bytes 0..256
  const char* systemPalette = nullptr;
  bool text = false;
  const char* pngDir = nullptr;
};

int Usage() {
  std::fprintf(stderr,
               "usage: ramp8-tables [--gamma 1.0|2.2] [--ramp-sine] [--ramp-knee K] [--base R,G,B]\n"
               "                    [--system-palette FILE] (--text | --png DIR)\n"
               "  --base R,G,B          the ramps' dark-end colour, bytes 0..256\n"
               "  --system-palette FILE a palette display whose system palette is the 256 lines 'R G B' of FILE\n"
               "  --text                one line per fact: palette, rampmap, shade, gamma, table16\n"
               "  --png DIR             palette.png, rampmap.png (shade order, dark to light), shadetable.png\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--gamma" && hasValue) {
      std::string value = argv[++i];
      if (value != "1.0" && value != "2.2") return false;
      o->gamma22 = value == "2.2";
    } else if (arg == "--ramp-sine") {
      o->rampSine = true;
    } else if (arg == "--ramp-knee" && hasValue) {
      char* end = nullptr;
      o->knee = std::strtof(argv[++i], &end);
      if (*end) return false;
      o->kneeGiven = true;
    } else if (arg == "--base" && hasValue) {
      int n = 0;
      if (std::sscanf(argv[++i], "%d,%d,%d%n", &o->base[0], &o->base[1], &o->base[2], &n) != 3 || argv[i][n]) return false;
      for (int b : o->base)
        if (b < 0 || b > 256) return false;
    } else if (arg == "--system-palette" && hasValue) {
      o->systemPalette = argv[++i];
    } else if (arg == "--text") {
      o->text = true;
    } else if (arg == "--png" && hasValue) {
      o->pngDir = argv[++i];
    } else {
      return false;
    }
  }
  return o->text || o->pngDir;
}

bool LoadSystemPalette(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "ramp8-tables: cannot read %s\n", path);
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    int r, g, b;
    if (std::fscanf(file, "%d %d %d", &r, &g, &b) != 3 || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) {
      std::fprintf(stderr, "ramp8-tables: %s: line %d is not 'R G B' with bytes 0..255\n", path, i + 1);
      std::fclose(file);
      return false;
    }
    gPalette.red[i] = static_cast<uint8_t>(r);
    gPalette.green[i] = static_cast<uint8_t>(g);
    gPalette.blue[i] = static_cast<uint8_t>(b);
  }
  std::fclose(file);
  return true;
}

void PrintEightBitTables() {
  for (int i = 0; i < 256; ++i) std::printf("palette %d %d %d %d\n", i, gPalette.red[i], gPalette.green[i], gPalette.blue[i]);
  for (int slot = 0; slot < kRampSlots; ++slot) std::printf("rampmap %d %d\n", slot, gColour.rampMap[slot]);
  for (int s = 0; s < kShadeRows; ++s)
    for (int p = 0; p < 256; ++p) std::printf("shade %d %d %d\n", s, p, gColour.shadeTable[s * 256 + p]);
  for (int i = 0; i < 256; ++i) std::printf("gamma %d %d %d\n", i, GammaTable[i], InverseGammaTable[i]);
}

void PrintTable16() {
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) std::printf("table16 %d %d %d\n", i, j, gColour.shadeTable[i * 32 + j]);
}

#ifdef RAMP8_TABLES_PNG
// An image of cells, each cell one palette entry's display colour.
struct Picture {
  int columns, rows, cellWidth, cellHeight;
  std::vector<uint8_t> rgb;
  Picture(int c, int r, int w, int h) : columns(c), rows(r), cellWidth(w), cellHeight(h), rgb(size_t(c) * w * r * h * 3) {}
  void Cell(int column, int row, int entry) {
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) {
        uint8_t* p = &rgb[((size_t(row) * cellHeight + y) * columns * cellWidth + size_t(column) * cellWidth + x) * 3];
        p[0] = gPalette.red[entry], p[1] = gPalette.green[entry], p[2] = gPalette.blue[entry];
      }
  }
  bool Write(const std::string& path) const {
    int width = columns * cellWidth;
    if (stbi_write_png(path.c_str(), width, rows * cellHeight, 3, rgb.data(), width * 3)) return true;
    std::fprintf(stderr, "ramp8-tables: cannot write %s\n", path.c_str());
    return false;
  }
};

bool WritePictures(const std::string& dir) {
  Picture palette(16, 16, 16, 16);
  for (int i = 0; i < 256; ++i) palette.Cell(i % 16, i / 16, i);
  Picture ramps(32, kRampSlots / 32, 12, 4);
  for (int ramp = 0; ramp < kRampSlots / 32; ++ramp)
    for (int shade = 0; shade < 32; ++shade) ramps.Cell(shade, ramp, gColour.rampMap[RampSlotOf(ramp, shade)]);
  Picture shades(256, kShadeRows, 4, 8);
  for (int s = 0; s < kShadeRows; ++s)
    for (int p = 0; p < 256; ++p) shades.Cell(p, s, gColour.shadeTable[s * 256 + p]);
  return palette.Write(dir + "/palette.png") && ramps.Write(dir + "/rampmap.png") &&
         shades.Write(dir + "/shadetable.png");
}
#else
bool WritePictures(const std::string&) {
  std::fprintf(stderr, "ramp8-tables: this build cannot write PNG files\n");
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) return Usage();

  static HostContext context;
  for (int ch = 0; ch < 3; ++ch) context.rampBaseColour[ch] = o.base[ch] << 8;  // byte as 16.16
  context.device.sizeLimitA = context.device.sizeLimitB = 256;
  gEntry.hostContext = &context;

  SetGamma(std::bit_cast<float>(o.gamma22 ? 0x400CCCCDu : 0x3F800000u));
  std::memset(&gPalette, 0, sizeof gPalette);  // a display without a palette
  if (o.systemPalette && !LoadSystemPalette(o.systemPalette)) return 1;
  LoadInitialPalette();
  SetRampSine(o.rampSine);
  if (o.kneeGiven) SetRampKnee(o.knee);

  if (!AllocateColourTables(8)) {
    std::fprintf(stderr, "ramp8-tables: out of memory\n");
    return 1;
  }
  RebuildColourTables();
  if (o.pngDir && !WritePictures(o.pngDir)) return 1;
  if (o.text) {
    PrintEightBitTables();
    if (!AllocateColourTables(16)) {
      std::fprintf(stderr, "ramp8-tables: out of memory\n");
      return 1;
    }
    RebuildColourTables();
    PrintTable16();
  }
  FreeColourTables();
  ReleaseColourMatching();
  return 0;
}
