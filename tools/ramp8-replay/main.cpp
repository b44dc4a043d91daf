// ramp8-replay: replays a recorded trace through a driver and checks every
// answer and frame against the recording; compares two drivers; tells which
// calls drew a pixel; writes an inspector page of the trace; dumps a trace
// as text.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../options.h"
#include "host/error.h"
#include "host/loader.h"
#include "inspector.h"
#include "pixel_history.h"
#include "replay.h"

namespace {

// The defaults, the forms of the values and the exit statuses are restated here by hand, so a
// change to the parsing or to main's result needs the same change in this text.
constexpr char kUsage[] =
    "usage: ramp8-replay [--driver PATH] [--compare PATH2] [--png DIR] [--frames A..B] [--unchecked] TRACE\n"
    "       ramp8-replay TRACE --pixel X,Y [--frame N] [--driver PATH] [--compare PATH2]\n"
    "       ramp8-replay TRACE --html DIR [--frames A..B] [--driver PATH] [--compare PATH2]\n"
    "       ramp8-replay --dump TRACE\n"
    "\n"
    "Replays every call of TRACE through a driver and checks each answer and each shown frame\n"
    "against the recording.\n"
    "\n"
    "  --driver PATH    the driver library to replay through\n"
    "                   (default: $RAMP8_DRIVER, else libramp8.so or ramp8.dll beside this\n"
    "                   program, else the installed one in ../lib)\n"
    "  --compare PATH2  replay through a second driver as well and report the first frame, pixel,\n"
    "                   vertex or answer in which the two differ (default: none)\n"
    "  --png DIR        write every shown frame as DIR/frame0000.png, DIR/frame0001.png, ...;\n"
    "                   the second driver's as frame0000-2.png, ... (default: none)\n"
    "  --frames A..B    write frames A to B and stop after frame B; also A.. (from A on), ..B\n"
    "                   (up to B) and N (frame N only); frames count from 0 (default: all)\n"
    "  --frame N        the same as --frames N\n"
    "  --pixel X,Y      print every call of the frames asked for that drew pixel (X, Y) of the\n"
    "                   frame: its number in the trace and in its frame, its arguments, the\n"
    "                   pixel's palette entry and colour before and after, the material, and\n"
    "                   for a textured polygon the texel and the shade row; calls that covered\n"
    "                   the pixel with the entry it had are marked as such\n"
    "  --html DIR       write DIR/index.html, a page to look through the frames asked for: each\n"
    "                   frame's calls, the frame after any call, the call that last changed each\n"
    "                   pixel, the palette; with --compare, the pixels in which the two differ\n"
    "  --unchecked      also make calls that break the host contract (a vertex outside the\n"
    "                   camera, drawing before beginCamera, ...); by default the replay stops\n"
    "                   there, because such a call may write outside the driver's buffers\n"
    "  --dump           print the calls of TRACE as text, one per line, and exit\n"
    "  --help           print this and exit\n"
    "  --version        print the version of ramp8 this program is built from and exit\n"
    "\n"
    "Exit status: 0 when every answer and frame is as recorded (and, with --compare, the two\n"
    "drivers agree); 1 when they are not, when the trace is damaged or cut short, when it\n"
    "shows none of the frames asked for, or when a driver or a frame cannot be loaded or\n"
    "written; 2 for a wrong command line.\n";

// main returns this result directly, so a bad command line ends the program before a trace is
// opened.
int Problem(const std::string& option, const std::string& value, const char* allowed) {
  return OptionProblem("ramp8-replay", option.c_str(), value.c_str(), allowed);
}

// A whole number of at most 9 digits.
bool ParseCount(const std::string& text, int* value) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so atoi below cannot overflow.
  // The digit check also refuses signs and spaces, which atoi alone would accept.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::atoi(text.c_str());
  return true;
}

// An open end is filled in: "5.." gives 5 to INT_MAX and "..7" gives 0 to 7, while a plain "3"
// gives 3 to 3. A bare ".." and a reversed range such as "7..5" are refused.
bool ParseFrames(const std::string& text, int* first, int* last) {
  const size_t dots = text.find("..");
  if (dots == std::string::npos) {
    if (!ParseCount(text, first)) return false;
    *last = *first;
    return true;
  }
  // The split is at the first pair of dots. In "1...5" the second part is ".5", which ParseCount
  // refuses.
  const std::string a = text.substr(0, dots), b = text.substr(dots + 2);
  if (a.empty() && b.empty()) return false;
  *first = 0;
  *last = INT_MAX;
  if (!a.empty() && !ParseCount(a, first)) return false;
  if (!b.empty() && !ParseCount(b, last)) return false;
  return *first <= *last;
}

// "X,Y": two whole numbers of at most 9 digits.
bool ParsePixel(const std::string& text, int* x, int* y) {
  const size_t comma = text.find(',');
  // The test for a missing comma must come first, since both substrings depend on its position. A
  // second comma stays in the y part and fails there as a character that is not a digit.
  return comma != std::string::npos && ParseCount(text.substr(0, comma), x) && ParseCount(text.substr(comma + 1), y);
}

// The result tells whether output still works, which lets a long dump stop at the first failed
// write.
bool Print(const std::string& line) {
  Say("%s\n", line.c_str());
  return gToolOutput.error == 0;
}

}  // namespace

int main(int argc, char** argv) {
  ReplayOptions options;
  // Set before the options are read, so that --driver simply overwrites it.
  options.driver = DriverPath();
  bool dump = false, driverGiven = false, framesGiven = false, frameGiven = false, pixelGiven = false;
  int pixelX = 0, pixelY = 0;
  std::string html;
  static const option kOptions[] = {
      {"driver", required_argument, nullptr, 'd'}, {"compare", required_argument, nullptr, 'c'},
      {"png", required_argument, nullptr, 'p'},    {"frames", required_argument, nullptr, 'f'},
      {"frame", required_argument, nullptr, 'F'},  {"pixel", required_argument, nullptr, 'x'},
      {"html", required_argument, nullptr, 'H'},   {"unchecked", no_argument, nullptr, 'u'},
      {"dump", no_argument, nullptr, 'D'},         {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0},
  };
  // Keeps getopt_long from printing its own messages; Problem words them instead. The leading
  // colon in the option string makes a missing value come back as ':' rather than '?', so the two
  // cases get different messages.
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    // optarg is null for options that take no value, and a std::string must not be built from
    // null.
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case 'd':
      case 'c':
      case 'p':
        // "--png --frames 3" would take the next option for the name.
        if (!NamesAPath(value.c_str()))
          return Problem(c == 'd' ? "--driver" : c == 'c' ? "--compare" : "--png", value,
                         c == 'p' ? "needs a folder name" : "needs the file name of a driver library");
        (c == 'd' ? options.driver : c == 'c' ? options.compare : options.pngFolder) = value;
        // options.driver already holds the default path, so its content cannot show whether
        // --driver was given. The compare and png options start empty and are tested by that
        // instead.
        driverGiven |= c == 'd';
        break;
      case 'f':
        if (!ParseFrames(value, &options.firstFrame, &options.lastFrame))
          return Problem("--frames", value,
                         "allowed: A..B, A.., ..B or N, whole numbers of at most 9 digits with A <= B");
        framesGiven = true;
        break;
      case 'F':
        if (!ParseCount(value, &options.firstFrame))
          return Problem("--frame", value, "allowed: a whole number of at most 9 digits");
        // A single frame is stored as a range whose two ends are equal, in the same fields that
        // --frames fills. This is why the two options are refused together below.
        options.lastFrame = options.firstFrame;
        frameGiven = true;
        break;
      case 'x':
        if (!ParsePixel(value, &pixelX, &pixelY))
          return Problem("--pixel", value, "allowed: X,Y, whole numbers of at most 9 digits");
        pixelGiven = true;
        break;
      case 'H':
        if (!NamesAPath(value.c_str())) return Problem("--html", value, "needs a folder name");
        html = value;
        break;
      case 'u': options.unchecked = true; break;
      case 'D': dump = true; break;
      case 'h': Say("%s", kUsage); return FinishOutput("ramp8-replay", 0);
      case 'V': return PrintVersion("ramp8-replay");
      // optind has already moved past the option at fault, so it is found one place back.
      case ':': return Problem(argv[optind - 1], "", "needs a value");
      default: return Problem(argv[optind - 1], "", "unknown option");
    }
  }
  if (optind == argc) return Problem("TRACE", "", "missing: the trace file to replay (a .r8t)");
  if (optind + 1 != argc) return Problem(argv[optind + 1], "", "unexpected argument: one trace file only");
  options.trace = argv[optind];

  // Conflicts are checked after the loop because the options may come in either order.
  if (frameGiven && framesGiven) return Problem("--frame", "", "and --frames: give one of them");
  if (pixelGiven && !html.empty()) return Problem("--pixel", "", "and --html: one at a time");
  if (dump) {
    // A dump only reads the trace and runs no driver, so each option that steers a replay is
    // refused rather than silently ignored.
    if (driverGiven || framesGiven || frameGiven || pixelGiven || !html.empty() || !options.compare.empty() ||
        !options.pngFolder.empty() || options.unchecked)
      return Problem("--dump", "", "allowed with the trace file only");
    std::vector<std::string> lines;
    // The lines gathered are printed whatever the result is; a false answer only changes the exit
    // status to 1.
    const bool whole = DumpTrace(options.trace, &lines);
    for (size_t i = 0; i < lines.size() && Print(lines[i]); ++i) {
    }
    return FinishOutput("ramp8-replay", whole ? 0 : 1);
  }

  // Both observers see the frames asked for through to the end, past a
  // difference between the drivers.
  std::unique_ptr<PixelHistory> history;
  // Both pointers live outside the branches because options.observer is a plain pointer to one of
  // them: the observer has to last through Replay and be read afterwards. At most one is made, as
  // --pixel and --html exclude each other.
  std::unique_ptr<Inspector> inspector;
  if (pixelGiven) {
    history = std::make_unique<PixelHistory>(pixelX, pixelY, options.firstFrame, options.lastFrame);
    options.observer = history.get();
  } else if (!html.empty()) {
    inspector = std::make_unique<Inspector>(html, options.firstFrame, options.lastFrame);
    options.observer = inspector.get();
  }
  // Without an observer the replay may end at the first difference, which is all that a plain
  // comparison reports.
  options.stopAtDifference = !options.observer;
  const ReplayReport report = Replay(options);
  std::string pageError;
  // The page is finished before the report is printed, but only if the replay loaded. Without an
  // inspector this is true, so it does not count against the exit status.
  const bool pageWritten =
      !inspector || (report.loaded && inspector->Finish(report.lines, options.driver, options.compare, &pageError));
  // The index of the first report line not yet printed. With --pixel the line naming the recorder
  // goes out first, then the pixel's history, then the rest; the shared index keeps that first
  // line from appearing twice.
  size_t next = 0;
  if (history && report.loaded) {
    // rfind with position 0 tests whether the line starts with the text. The match depends on the
    // wording that Replay produces, as does the one for a driver that cannot be loaded below, so
    // reworded report lines need the same change here.
    if (!report.lines.empty() && report.lines[0].rfind("trace recorded by ", 0) == 0) Print(report.lines[next++]);
    for (const std::string& line : history->Lines(options.compare.empty() ? 1 : 2)) Print(line);
  }
  for (; next < report.lines.size(); ++next) {
    const std::string& line = report.lines[next];
    Print(line);
    // The loader's own reason, which the replay does not say.
    if (line.rfind("cannot load the driver ", 0) == 0) std::fprintf(stderr, "ramp8-replay: %s\n", HostError());
  }
  if (inspector && report.loaded)
    Print(pageWritten ? "wrote " + html + "/index.html: " + std::to_string(inspector->bytesWritten()) + " bytes"
                      : pageError);
  // Success needs every one of these to hold. A replay without mismatches still exits with 1 if,
  // for example, the page could not be written or the frames asked for lie past the end of the
  // trace.
  const bool good = report.loaded && report.complete && !report.stopped && report.mismatches == 0 &&
                    !report.driversDiffer && !report.writeFailed && !report.framesPastTheEnd && pageWritten;
  return FinishOutput("ramp8-replay", good ? 0 : 1);
}
