// ramp8-tables: prints and draws the 8-bit colour model for one setting, built
// the way device open builds it: palette arrays from the system palette (or
// zeros), the driver's initial colours in entries 10..230, then the ramp map,
// the shade table and the 15/16-bit table. ramp8-tables --help lists the
// options and the lines of --text.
#include <getopt.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../options.h"
#include "colour/internal.h"
#include "entry/entry.h"
#include "host/error.h"
#include "host/image.h"

namespace {

// The pointers are taken from optarg and so point into argv; nothing here is owned or freed. text
// and pngDir start unset, which is how Parse notices that no output was asked for.
struct Options {
  bool gamma22 = false;
  bool rampSine = false;
  // Kept apart from knee because main passes the knee on only when the option was given, while
  // SettingText prints knee either way.
  bool kneeGiven = false;
  float knee = 0.75f;
  int base[3] = {0, 0, 0};  // bytes 0..256
  const char* systemPalette = nullptr;
  bool text = false;
  const char* pngDir = nullptr;
};

// The line formats listed under --text repeat the format strings in PrintEightBitTables and
// PrintTable16, so a change to one belongs in the other too.
const char kHelp[] =
    "usage: ramp8-tables [options] (--text | --png DIR)\n"
    "  --gamma 1.0|2.2        gamma of the palette and the matching (default 1.0)\n"
    "  --ramp-sine            shade positions on a quarter sine (default linear)\n"
    "  --ramp-knee K          where a lit texel shows its own colour, 0 < K < 1 (default 0.75)\n"
    "  --base R,G,B           the ramps' dark-end colour, bytes 0..256 each (default 0,0,0)\n"
    "  --system-palette FILE  a palette display whose system palette is the 256 lines 'R G B' of FILE\n"
    "                         (default: a display without a palette)\n"
    "  --text                 the tables as lines on standard output:\n"
    "                           palette ENTRY R G B        the 256 entries, display values\n"
    "                           rampmap SLOT ENTRY         RampSlot 0..4639 to the palette entry it shows\n"
    "                           shade ROW TEXEL ENTRY      ShadeTable: texel 0..255 at shade row 0..31\n"
    "                           gamma DISPLAY LINEAR BACK  GammaTable and InverseGammaTable at 0..255\n"
    "                           table16 ROW COLUMN VALUE   the 15/16-bit table, 32 x 32\n"
    "  --png DIR              palette.png, rampmap.png and shadetable.png in DIR (made if missing)\n"
    "  --help                 this text\n"
    "  --version              the version of ramp8 these tables are built from\n";

// Parse returns this result as its own, and main stops on a status of 0 or more.
int Problem(const char* option, const char* value, const char* allowed) {
  return OptionProblem("ramp8-tables", option, value, allowed);
}

// Accepts only text that is a number from end to end: empty text fails on *text, "0.5x" on *end, a
// value out of float's range on errno, and "inf" or "nan", which strtof reads happily, on
// isfinite. *out is written even when the answer is false.
bool ParseFloat(const char* text, float* out) {
  char* end = nullptr;
  // strtof leaves errno alone on success, so an older error would otherwise be taken for a range
  // error here.
  errno = 0;
  *out = std::strtof(text, &end);
  return *text && !*end && errno == 0 && std::isfinite(*out);
}

// %n stores how many characters were read and does not count towards sscanf's result, so 3 means
// that all the numbers were found. For "10,20,30x" n is 8 and text[8] is 'x', which refuses the
// trailing text. base may already be changed when the answer is false.
bool ParseBase(const char* text, int* base) {
  int n = 0;
  if (std::sscanf(text, "%d,%d,%d%n", &base[0], &base[1], &base[2], &n) != 3 || text[n]) return false;
  for (int i = 0; i < 3; ++i)
    if (base[i] < 0 || base[i] > 256) return false;
  return true;
}

// Answers -1 to go on, else the exit status.
int Parse(int argc, char** argv, Options* o) {
  // The codes start above any character value, so they cannot collide with the ':' and '?' that
  // getopt_long returns for errors.
  enum { kGamma = 256, kSine, kKnee, kBase, kSystem, kText, kPng, kHelpOption, kVersion };
  static const option kOptions[] = {
      {"gamma", required_argument, nullptr, kGamma},   {"ramp-sine", no_argument, nullptr, kSine},
      {"ramp-knee", required_argument, nullptr, kKnee}, {"base", required_argument, nullptr, kBase},
      {"system-palette", required_argument, nullptr, kSystem}, {"text", no_argument, nullptr, kText},
      {"png", required_argument, nullptr, kPng},       {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersion},     {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; Problem words them instead.
  opterr = 0;
  int c;
  // The leading colon makes a missing value come back as ':' rather than '?', so the two errors
  // get different messages. No short options are declared.
  while ((c = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    // Null for the options without an argument, so only the cases declared required_argument may
    // read it.
    const char* v = optarg;
    switch (c) {
      case kGamma:
        // Compared as text, so "1" and "2.20" are refused although they are the same numbers.
        if (std::strcmp(v, "1.0") != 0 && std::strcmp(v, "2.2") != 0) return Problem("--gamma", v, "allowed: 1.0 or 2.2");
        o->gamma22 = std::strcmp(v, "2.2") == 0;
        break;
      case kSine: o->rampSine = true; break;
      case kKnee:
        // The value lands in o->knee before its range is tested; that does no harm because a
        // refused value ends the program.
        if (!ParseFloat(v, &o->knee) || !(o->knee > 0.0f && o->knee < 1.0f))
          return Problem("--ramp-knee", v, "allowed: a number strictly between 0 and 1");
        o->kneeGiven = true;
        break;
      case kBase:
        if (!ParseBase(v, o->base)) return Problem("--base", v, "allowed: R,G,B with each 0..256");
        break;
      case kSystem:
      case kPng:
        // "--png --text" would take the next option for the folder.
        if (!NamesAPath(v))
          return Problem(c == kPng ? "--png" : "--system-palette", v, c == kPng ? "needs a folder" : "needs a file");
        (c == kPng ? o->pngDir : o->systemPalette) = v;
        break;
      case kText: o->text = true; break;
      // Acts at once, so whatever follows --help on the command line is not checked.
      case kHelpOption: Say("%s", kHelp); return FinishOutput("ramp8-tables", 0);
      case kVersion: return PrintVersion("ramp8-tables");
      // optind has already moved past the option that lacks its value, so the one before it is the
      // one to name.
      case ':': return Problem(argv[optind - 1], "", "needs a value");
      default: return Problem(argv[optind - 1], "", "unknown option");
    }
  }
  if (optind < argc) return Problem(argv[optind], "", "unexpected argument: every option starts with --");
  // Tested after the loop so that the options may come in any order.
  if (!o->text && !o->pngDir) return Problem("", "", "say what to make: --text, --png DIR or both");
  return -1;
}

// Writes each entry as soon as it is read, over the zeros main has set. A bad file therefore
// leaves the palette half filled, and the caller has to give up on false, as main does. Anything
// after the 256th triple is ignored.
bool LoadSystemPalette(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "ramp8-tables: cannot read %s\n", path);
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    int r, g, b;
    // The count is tested first, so r, g and b are looked at only when all three were stored.
    if (std::fscanf(file, "%d %d %d", &r, &g, &b) != 3 || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) {
      std::fprintf(stderr, "ramp8-tables: %s: line %d is not 'R G B' with bytes 0..255\n", path, i + 1);
      std::fclose(file);
      return false;
    }
    SetPaletteEntry(i, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  }
  std::fclose(file);
  return true;
}

// Expects the tables as AllocateColourTables(8) and RebuildColourTables leave them. The shade
// table is read in rows of 256, so row 31, texel 255 is element 31 * 256 + 255 = 8191.
void PrintEightBitTables() {
  for (int i = 0; i < 256; ++i) Say("palette %d %d %d %d\n", i, Palette().red[i], Palette().green[i], Palette().blue[i]);
  for (int slot = 0; slot < kRampSlots; ++slot) Say("rampmap %d %d\n", slot, RampMap()[slot]);
  for (int s = 0; s < kShadeRows; ++s)
    for (int p = 0; p < 256; ++p) Say("shade %d %d %d\n", s, p, ShadeTable()[s * 256 + p]);
  for (int i = 0; i < 256; ++i) Say("gamma %d %d %d\n", i, GammaTable()[i], InverseGammaTable()[i]);
}

// Reads the same ShadeTable() as the 8-bit lines, but in rows of 32, so it is meaningful only
// after the tables were allocated for 16 and rebuilt. The last element is 31 * 32 + 31 = 1023.
void PrintTable16() {
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) Say("table16 %d %d %d\n", i, j, ShadeTable()[i * 32 + j]);
}

// The setting in words, for the pictures' corners.
std::string SettingText(const Options& o) {
  // snprintf cuts the text to this size. Its length also matters to the pictures, which are made
  // at least wide enough to hold it.
  char text[160];
  std::snprintf(text, sizeof text, "GAMMA %s  %s  KNEE %.2f  BASE %d,%d,%d  %s", o.gamma22 ? "2.2" : "1.0",
                o.rampSine ? "SINE RAMPS" : "LINEAR RAMPS", o.knee, o.base[0], o.base[1], o.base[2],
                o.systemPalette ? "SYSTEM PALETTE FROM FILE" : "NO SYSTEM PALETTE");
  return text;
}

// A 5 x 7 font: space, digits, capitals and a little punctuation; each row
// of a glyph is 5 bits, the leftmost pixel the highest.
const char kGlyphs[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.,:-()/=+>";
// In the order of kGlyphs: Picture::Text uses a character's position in that string as the index
// here.
const uint8_t kFont[][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
    {0, 0, 0, 0, 0, 0x0C, 0x0C},                {0, 0, 0, 0, 0x0C, 0x04, 0x08},
    {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0},          {0, 0, 0, 0x1F, 0, 0, 0},
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},
    {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0},       {0, 0, 0x1F, 0, 0x1F, 0, 0},
    {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0},       {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},
};
// The - 1 leaves out the string's closing zero. This catches a character added without its glyph,
// or the reverse, but not two that are in a different order.
static_assert(sizeof kFont / sizeof kFont[0] == sizeof kGlyphs - 1);
// Five pixels of glyph and one of gap across; seven rows of glyph and three of gap down.
constexpr int kCharWidth = 6, kLine = 10;

// A picture: a grid of cells, each one palette entry's display colour, on a
// dark ground with room around it for axis labels and a legend.
struct Picture {
  // These must stay declared before rgb: members are initialised in the order of declaration, and
  // the size of rgb is computed from width and height.
  int width, height;
  int left, top;  // where the grid starts
  int cellWidth, cellHeight;
  // Three bytes a pixel, rows top first without padding, so pixel (x, y) starts at (y * width + x)
  // * 3. WritePngRgb is given the buffer in this form.
  std::vector<uint8_t> rgb;

  // The 12 is the right margin. For the palette the grid asks for 40 + 16 * 20 + 12 = 372 pixels,
  // but the default setting text of 65 characters needs 8 + 6 * 65 = 398, so the picture becomes
  // 398 wide and the text is not cut off.
  Picture(int columns, int rows, int cellW, int cellH, int marginLeft, int marginTop, int marginBottom,
          int minimumWidth)
      : width(std::max(marginLeft + columns * cellW + 12, minimumWidth)),
        height(marginTop + rows * cellH + marginBottom),
        left(marginLeft),
        top(marginTop),
        cellWidth(cellW),
        cellHeight(cellH),
        rgb(size_t(width) * height * 3, 40) {}

  // Clips the rectangle to the picture, so callers may pass one that sticks out or lies wholly
  // outside. With x0 = -3 and w = 5 only columns 0 and 1 are painted.
  void Fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
  // Looks the colour up in Palette() at the moment of drawing, so the palette has to be final
  // before a picture is made.
  void Cell(int column, int row, int entry) {
    Fill(left + column * cellWidth, top + row * cellHeight, cellWidth, cellHeight, Palette().red[entry],
         Palette().green[entry], Palette().blue[entry]);
  }
  // Text in light grey, its top left at (x, y); lower case as capitals.
  void Text(int x, int y, const std::string& text) {
    for (char ch : text) {
      const char up = (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch;
      // strchr also finds the closing zero of kGlyphs when asked for a zero character, which is
      // why the next line tests up as well. A character without a glyph becomes glyph 0, the
      // space.
      const char* at = std::strchr(kGlyphs, up);
      const int glyph = at && up ? int(at - kGlyphs) : 0;
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
          if (kFont[glyph][r] & (0x10 >> c)) Fill(x + c, y + r, 1, 1, 230, 230, 220);
      x += kCharWidth;
    }
  }
  // Right-aligned so that it ends at x.
  void TextLeftOf(int x, int y, const std::string& text) { Text(x - kCharWidth * int(text.size()), y, text); }

  // Prints the reason for a failure itself, so callers only have to pass the false on.
  bool Write(const std::string& path) const {
    if (WritePngRgb(path.c_str(), width, height, rgb.data())) return true;
    std::fprintf(stderr, "ramp8-tables: %s\n", HostError());
    return false;
  }
};

// The setting is drawn from x = 4, and the 8 leaves the same 4 pixels free on its right.
int MinimumWidth(const std::string& text) { return 8 + kCharWidth * int(text.size()); }

// The palette: 16 x 16 entries, the entry's number is row label + column.
Picture PalettePicture(const std::string& setting) {
  Picture p(16, 16, 20, 20, 40, 34, 48, MinimumWidth(setting));
  p.Text(p.left, 4, "PALETTE: ENTRY = ROW + COLUMN");
  // Labels are hexadecimal: row "A0" and column "5" meet at entry 0xA5 = 165, which the loop below
  // puts at row 165 / 16 = 10, column 165 % 16 = 5. The offsets 7 and 6 centre one character in a
  // 20 pixel cell.
  for (int i = 0; i < 16; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "%X", i);
    p.Text(p.left + i * p.cellWidth + 7, p.top - 12, label);
    std::snprintf(label, sizeof label, "%02X", i * 16);
    p.TextLeftOf(p.left - 6, p.top + i * p.cellHeight + 6, label);
  }
  for (int i = 0; i < 256; ++i) p.Cell(i % 16, i / 16, i);
  const int below = p.top + 16 * p.cellHeight + 8;
  p.Text(p.left, below, "00-09, F6-FF: SYSTEM COLOURS  0A-F5: THE DRIVER");
  p.Text(4, below + 2 * kLine, setting);
  return p;
}

// RampMap: a row per ramp (36 hues of 10 degrees x 4 saturation bands, then
// grey), a column per shade, dark to light.
Picture RampPicture(const std::string& setting) {
  // With 4640 slots this is 145 ramps: 36 hues * 4 bands = 144, and the grey ramp after them as
  // row 144.
  const int ramps = kRampSlots / 32;
  Picture p(32, ramps, 12, 4, 96, 34, 48, MinimumWidth(setting));
  p.Text(p.left, 4, "RAMP MAP: RAMP SLOT TO PALETTE ENTRY");
  p.Text(p.left, p.top - 12, "SHADE 0");
  p.TextLeftOf(p.left + 32 * p.cellWidth, p.top - 12, "31");
  // One hue covers 4 rows of 4 pixels, so a label on each third hue stands 48 pixels below the one
  // before: index 3 reads "HUE 30".
  for (int hue = 0; hue < 36; hue += 3) {
    p.TextLeftOf(p.left - 6, p.top + hue * 4 * p.cellHeight + 4, "HUE " + std::to_string(hue * 10));
    p.Fill(p.left - 4, p.top + hue * 4 * p.cellHeight, 3, 1, 230, 230, 220);
  }
  p.TextLeftOf(p.left - 6, p.top + 144 * p.cellHeight - 2, "GREY");
  // The slot comes from RampSlotOf rather than from arithmetic here, so the picture follows the
  // layout that function defines.
  for (int ramp = 0; ramp < ramps; ++ramp)
    for (int shade = 0; shade < 32; ++shade) p.Cell(shade, ramp, RampMap()[RampSlotOf(ramp, shade)]);
  const int below = p.top + ramps * p.cellHeight + 8;
  p.Text(4, below, "ROWS: HUES X 4 SATURATION BANDS, LOW TO HIGH");
  p.Text(4, below + kLine, "COLUMNS: SHADES, DARK TO LIGHT");
  p.Text(4, below + 3 * kLine - 4, setting);
  return p;
}

// ShadeTable: a row per shade level, a column per texel (palette entry).
Picture ShadePicture(const std::string& setting) {
  Picture p(256, kShadeRows, 3, 10, 66, 34, 48, MinimumWidth(setting));
  p.Text(p.left, 4, "SHADE TABLE: THE ENTRY A TEXEL SHOWS AT A SHADE");
  for (int texel : {0, 64, 128, 192, 255}) {
    p.Text(p.left + texel * p.cellWidth, p.top - 12, std::to_string(texel));
    p.Fill(p.left + texel * p.cellWidth, p.top - 3, 1, 3, 230, 230, 220);
  }
  for (int row = 0; row < kShadeRows; row += 4)
    p.TextLeftOf(p.left - 6, p.top + row * p.cellHeight + 2, "SHADE " + std::to_string(row));
  // Row 31 is not a multiple of 4, so the loop above does not label it.
  p.TextLeftOf(p.left - 6, p.top + 31 * p.cellHeight + 2, "31");
  for (int s = 0; s < kShadeRows; ++s)
    for (int t = 0; t < 256; ++t) p.Cell(t, s, ShadeTable()[s * 256 + t]);
  const int below = p.top + kShadeRows * p.cellHeight + 8;
  p.Text(4, below, "COLUMNS: TEXEL (PALETTE ENTRY) 0-255  ROWS: SHADE LEVEL 0-31, DARK TO LIGHT");
  p.Text(4, below + 2 * kLine, setting);
  return p;
}

bool WritePictures(const std::string& dir, const std::string& setting) {
  // With an error_code, create_directories reports through it instead of throwing. A folder that
  // already exists is no error.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "ramp8-tables: cannot make the folder %s: %s\n", dir.c_str(), error.message().c_str());
    return false;
  }
  const std::string files[3] = {dir + "/palette.png", dir + "/rampmap.png", dir + "/shadetable.png"};
  // Stops at the first picture that fails; those written before it stay in the folder. The "wrote"
  // lines come only after all three have succeeded.
  if (!PalettePicture(setting).Write(files[0]) || !RampPicture(setting).Write(files[1]) ||
      !ShadePicture(setting).Write(files[2]))
    return false;
  for (const std::string& f : files) Say("ramp8-tables: wrote %s\n", f.c_str());
  return true;
}

}  // namespace

// The order matters. The palette is laid down in layers, zeros, then the file, then the driver's
// initial colours on top; gamma, ramp shape and knee are set before RebuildColourTables derives
// the tables from them. The 8-bit output must be finished before the tables are allocated again
// for 16 bits.
int main(int argc, char** argv) {
  Options o;
  if (const int status = Parse(argc, argv, &o); status >= 0) return status;

  // Static, because SetHostContext is handed its address; it also starts zeroed.
  static HostContext context;
  // In 16.16 a full 1.0 is 65536, which is 256 << 8. That is why --base allows 256: 255 gives
  // 65280, just short of 1.0.
  for (int ch = 0; ch < 3; ++ch) context.rampBaseColour[ch] = o.base[ch] << 8;  // byte as 16.16
  context.device.sizeLimitA = context.device.sizeLimitB = 256;
  SetHostContext(&context);

  // The bit patterns of the floats 2.2 and 1.0, spelled out so that the exact value does not
  // depend on a conversion.
  SetGamma(std::bit_cast<float>(o.gamma22 ? 0x400CCCCDu : 0x3F800000u));
  SetPalette(DriverPalette{});  // a display without a palette
  if (o.systemPalette && !LoadSystemPalette(o.systemPalette)) return 1;
  LoadInitialPalette();
  SetRampSine(o.rampSine);
  // Without the option the colour code keeps the knee it already has.
  if (o.kneeGiven) SetRampKnee(o.knee);

  if (!AllocateColourTables(8)) {
    std::fprintf(stderr, "ramp8-tables: out of memory\n");
    return 1;
  }
  RebuildColourTables();
  // Drawn before the 16-bit step below, which replaces what ShadeTable() returns.
  if (o.pngDir && !WritePictures(o.pngDir, SettingText(o))) return FinishOutput("ramp8-tables", 1);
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
  return FinishOutput("ramp8-tables", 0);
}
