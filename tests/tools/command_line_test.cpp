// The tools' command lines: --help lists every option and exits 0; a bad
// option or value exits 2 with a message naming the option, the value and
// what is allowed; output folders are made. Runs the programs of the build
// folder (the tests' working directory).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#if !defined(_WIN32)
}  // namespace
#include <sys/wait.h>
namespace {

// status is the exit status, or -1 when no pipe could be opened or the shell itself did not exit
// normally. No test expects -1, so either case fails the status check of its caller.
struct ToolRun {
  int status;
  std::string output;  // standard output and error
};

// Runs a command line through the shell; standard error joins the output
// (the command's own redirections apply inside it).
ToolRun RunTool(const std::string& arguments) {
  ToolRun run{-1, ""};
  // popen with "r" hands back standard output only, so the subshell's 2>&1 brings the messages in
  // too. A command that carries its own "2>&1 >/dev/full" first points its errors at this pipe and
  // only then its output at the device, so its message is still read here.
  FILE* pipe = popen(("(" + arguments + ") 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // The pipe is read to its end before pclose: a tool that writes more than the pipe holds would
  // otherwise block, or be cut off by the closed pipe, and its status would not be its own.
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose answers a wait status, not an exit status, so it has to be unpacked. A tool ended by a
  // signal is usually passed on by the shell as 128 plus the signal, 139 for signal 11, which is
  // none of the 0, 1 and 2 the tests expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The lists are kept by hand: an option added to a tool is checked only once it is added here as
// well.
TEST(CommandLine, HelpListsEveryOption) {
  struct Case {
    const char* tool;
    // Plain substrings of the help, matched with their exact spacing: option names, but also value
    // ranges and the forms of the text lines.
    std::vector<const char*> options;
  } const cases[] = {
      {"./ramp8-tables", {"--gamma", "--ramp-sine", "--ramp-knee", "--base", "--system-palette", "--text", "--png",
                          "palette ENTRY R G B", "rampmap SLOT ENTRY", "shade ROW TEXEL ENTRY", "table16"}},
      {"./ramp8-demo", {"--device", "--output", "--gamma", "--size", "1..4096", "--depth", "--perspective",
                        "--palette", "--frames", "--out", "--png", "--driver", "--tour"}},
      {"./ramp8-replay", {"--driver", "--compare", "--png", "--frames A..B", "A..", "..B", "(default: all)",
                          "--unchecked", "--dump", "--pixel X,Y", "--frame N", "--html DIR", "Exit status"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(std::string(c.tool) + " --help");
    EXPECT_EQ(run.status, 0) << c.tool;
    for (const char* o : c.options) EXPECT_NE(run.output.find(o), std::string::npos) << c.tool << " " << o;
  }
}

// Two kinds of missing value are told apart: at the end of the line ("--gamma") the option needs a
// value, while before another option ("--png --text") that option must not be taken for the
// folder's name, and the message quotes both.
TEST(CommandLine, BadValuesNameTheOptionAndWhatIsAllowed) {
  struct Case {
    // The test makes no t.r8t. A trace that cannot be opened exits 1, as ReplayFailuresExitOne
    // checks, so the 2 expected here also shows that the command line is refused before the trace
    // is looked for.
    const char* command;
    // A long fragment such as "--frames 3..1: allowed: A..B, A.., ..B or N" pins the wording; a
    // short one such as "--frames 1.5" pins only the option and the value it quotes.
    const char* message;  // part of what must be said
  } const cases[] = {
      {"./ramp8-tables --ramp-knee 99 --text", "--ramp-knee 99: allowed: a number strictly between 0 and 1"},
      {"./ramp8-tables --ramp-knee 0.5x --text", "--ramp-knee 0.5x"},
      {"./ramp8-tables --gamma 3 --text", "--gamma 3: allowed: 1.0 or 2.2"},
      {"./ramp8-tables --base 1,2 --text", "--base 1,2: allowed: R,G,B with each 0..256"},
      {"./ramp8-tables --base 1,2,300 --text", "--base 1,2,300"},
      {"./ramp8-tables --png --text", "--png --text: needs a folder"},
      {"./ramp8-tables --colour red", "--colour"},
      {"./ramp8-tables", "--text, --png DIR or both"},
      {"./ramp8-demo --frames 1.5", "--frames 1.5: allowed: a whole number 1..100000"},
      {"./ramp8-demo --frames", "--frames: needs a value"},
      {"./ramp8-demo --size", "--size: needs a value"},
      {"./ramp8-tables --gamma", "--gamma: needs a value"},
      {"./ramp8-cycles 99999999999", "CYCLES 99999999999: allowed: a whole number 1..1000000"},
      {"./ramp8-cycles 0", "CYCLES 0: allowed"},
      {"./ramp8-cycles 10x", "CYCLES 10x: allowed"},
      {"./ramp8-cycles 3 4", "4: unexpected argument"},
      {"./ramp8-demo --frames 0", "--frames 0"},
      {"./ramp8-demo --size 0x5", "--size 0x5"},
      {"./ramp8-demo --size 5000x10", "--size 5000x10"},
      {"./ramp8-demo --png --frames", "--png --frames: needs a file or folder name"},
      {"./ramp8-demo --depth maybe", "--depth maybe"},
      {"./ramp8-demo extra", "extra"},
      {"./ramp8-replay --frames 3..1 t.r8t", "--frames 3..1: allowed: A..B, A.., ..B or N"},
      {"./ramp8-replay --frames -1 t.r8t", "--frames -1"},
      {"./ramp8-replay --frames 1.5 t.r8t", "--frames 1.5"},
      {"./ramp8-replay --frames .. t.r8t", "--frames ..:"},
      {"./ramp8-replay --frames 1234567890 t.r8t", "--frames 1234567890"},
      {"./ramp8-replay --png --frames 2 t.r8t", "--png --frames: needs a folder name"},
      {"./ramp8-replay --compare", "--compare"},
      {"./ramp8-replay --colour t.r8t", "--colour"},
      {"./ramp8-replay", "missing: the trace file"},
      {"./ramp8-replay a.r8t b.r8t", "b.r8t"},
      {"./ramp8-replay --dump --png x t.r8t", "--dump"},
      {"./ramp8-replay --pixel 3 t.r8t", "--pixel 3: allowed: X,Y"},
      {"./ramp8-replay --pixel 3,-4 t.r8t", "--pixel 3,-4"},
      {"./ramp8-replay --pixel 3,4 --html page t.r8t", "--pixel: and --html: one at a time"},
      {"./ramp8-replay --frame 2 --frames 1..3 t.r8t", "--frame: and --frames: give one of them"},
      {"./ramp8-replay --frame two t.r8t", "--frame two: allowed: a whole number"},
      {"./ramp8-replay --html --frames 2 t.r8t", "--html --frames: needs a folder name"},
      {"./ramp8-replay --dump --pixel 1,2 t.r8t", "--dump"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.command);
    EXPECT_EQ(run.status, 2) << c.command << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << " said:\n" << run.output;
  }
}

// A trace that is not one, or not there, is a failure of the replay, not of
// its command line; a failed write is said once and nothing claims success.
TEST(CommandLine, ReplayFailuresExitOne) {
  const ToolRun missing = RunTool("./ramp8-replay no-such-trace.r8t");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("cannot open no-such-trace.r8t"), std::string::npos) << missing.output;
  // The replay's own program serves as the bad trace: it surely exists in the working directory,
  // so the failure comes from its content and not from opening it.
  const ToolRun notATrace = RunTool("./ramp8-replay ./ramp8-replay");
  EXPECT_EQ(notATrace.status, 1) << notATrace.output;
  EXPECT_NE(notATrace.output.find("not a ramp8 trace"), std::string::npos) << notATrace.output;
  // The trace lies in the source tree while the tests run in the build folder, hence the absolute
  // path.
  const std::string trace = std::string(RAMP8_SOURCE_DIR) + "/tests/traces/demo.r8t";
  // /dev/null is no directory, so nothing can be made below it, whatever rights the test runs
  // with.
  const ToolRun unwritable = RunTool("./ramp8-replay --frames 0..1 --png /dev/null/frames " + trace);
  EXPECT_EQ(unwritable.status, 1) << unwritable.output;
  // The first and the last place of the word coincide, so it is not said twice.
  EXPECT_EQ(unwritable.output.find("failed"), unwritable.output.rfind("failed")) << unwritable.output;
  // "as recorded" belongs to the verdict of a good replay, which the pixel test below expects.
  EXPECT_EQ(unwritable.output.find("as recorded"), std::string::npos) << unwritable.output;
  // Frames past the end are said, and nothing claims success.
  for (const char* frames : {"24", "30..40"}) {
    // The trace shows frames 0 to 23, so 24 is the first one past the end and 30..40 lies wholly
    // outside.
    const ToolRun past = RunTool(std::string("./ramp8-replay --frames ") + frames + " --png frames-past " + trace);
    EXPECT_EQ(past.status, 1) << frames << "\n" << past.output;
    EXPECT_NE(past.output.find("the trace shows frames 0 to 23"), std::string::npos) << past.output;
    // The request must not be clamped to the last frame, 23.
    EXPECT_FALSE(std::filesystem::exists("frames-past/frame0023.png"));
  }
  std::filesystem::remove_all("frames-past");
  const ToolRun dumped = RunTool("./ramp8-replay --dump " + trace);
  EXPECT_EQ(dumped.status, 0);
  // Named by the order the trace saw them, not by the recording's addresses.
  EXPECT_NE(dumped.output.find("setB.texturedScreenDoorSmooth(polygon h"), std::string::npos);
  // The camera's number is pinned and the rect's left open; a trace recorded anew may number its
  // handles differently.
  EXPECT_NE(dumped.output.find("showCamera(camera h2, rect h"), std::string::npos);
  EXPECT_EQ(dumped.output.find("(camera 0x"), std::string::npos);
}

// The calls that drew a pixel, and the page, from the command line.
TEST(CommandLine, ReplayTellsWhichCallDrewAPixelAndWritesThePage) {
  const std::string trace = std::string(RAMP8_SOURCE_DIR) + "/tests/traces/demo.r8t";
  // Here the options follow the trace's name, where the other tests put them before it, so both
  // orders are exercised.
  const ToolRun terrace = RunTool("./ramp8-replay " + trace + " --pixel 80,320 --frame 1");
  EXPECT_EQ(terrace.status, 0) << terrace.output;
  EXPECT_NE(terrace.output.find("pixel (80, 320) in frame 1:\n"), std::string::npos) << terrace.output;
  // The perspective terrace, lit: its slot, arguments, colours and material.
  EXPECT_NE(terrace.output.find("(frame 1, call 429 of the frame) setB.textured(polygon h21, flag 0): "),
            std::string::npos) << terrace.output;
  EXPECT_NE(terrace.output.find("(style 3: lit, perspective; texture h"), std::string::npos) << terrace.output;
  EXPECT_NE(terrace.output.find("answers and frames as recorded"), std::string::npos) << terrace.output;

  // Two frames fit into one data chunk, so chunk0001.js must be there and chunk0002.js must not.
  const ToolRun page = RunTool("./ramp8-replay " + trace + " --frames 0..1 --html inspector-page");
  EXPECT_EQ(page.status, 0) << page.output;
  EXPECT_NE(page.output.find("wrote inspector-page/index.html: "), std::string::npos) << page.output;
  for (const char* file : {"index.html", "inspector.css", "format.js", "inspector.js", "data/index.js", "data/chunk0001.js"})
    EXPECT_TRUE(std::filesystem::exists(std::string("inspector-page/") + file)) << file;
  EXPECT_FALSE(std::filesystem::exists("inspector-page/data/chunk0002.js"));
  // The checks above are EXPECTs, which do not end the test, so the page is removed even after one
  // of them failed.
  std::filesystem::remove_all("inspector-page");
  const ToolRun unwritable = RunTool("./ramp8-replay " + trace + " --frames 0 --html /dev/null/page");
  EXPECT_EQ(unwritable.status, 1) << unwritable.output;
  EXPECT_NE(unwritable.output.find("writing /dev/null/page/"), std::string::npos) << unwritable.output;
}

// Every tool answers --version with the tree's one version.
TEST(CommandLine, EveryToolAnswersItsVersion) {
  // The names stand without "./" because the expected line begins with the bare name.
  for (const char* tool : {"ramp8-demo", "ramp8-tables", "ramp8-cycles", "ramp8-replay", "ramp8-view"}) {
    if (std::string(tool) == "ramp8-view" && !std::filesystem::exists(tool)) continue;  // built with SDL2 only
    const ToolRun run = RunTool(std::string("./") + tool + " --version");
    EXPECT_EQ(run.status, 0) << tool;
    // Compared whole, with standard error joined in, so a stray warning fails it as well.
    EXPECT_EQ(run.output, std::string(tool) + " " + RAMP8_VERSION + "\n") << tool;
  }
}

// A write that fails, to standard output or to a file, ends in exit status
// 1 with the reason; nothing is reported as done.
TEST(CommandLine, AFailedWriteSaysWhyAndExitsOne) {
  const std::string trace = std::string(RAMP8_SOURCE_DIR) + "/tests/traces/demo.r8t";
  const std::string png = (std::filesystem::temp_directory_path() / "ramp8-tools-full.png").string();
  struct Case {
    const char* what;
    // /dev/full refuses each write with ENOSPC. Most rows send standard output there and keep the
    // errors readable; the picture's row names it as the file to write instead.
    std::string command;
    const char* says;
  } const cases[] = {
      {"tables as text", "./ramp8-tables --text 2>&1 >/dev/full", "ramp8-tables: writing to standard output failed: "},
      {"the tables' help", "./ramp8-tables --help 2>&1 >/dev/full", "ramp8-tables: writing to standard output failed: "},
      {"the demo's report", "./ramp8-demo --frames 1 --png " + png + " 2>&1 >/dev/full",
       "ramp8-demo: writing to standard output failed: "},
      {"the demo's picture", "./ramp8-demo --frames 1 --png /dev/full", "ramp8-demo: WritePngRgb: writing /dev/full failed: "},
      {"the cycles' count", "./ramp8-cycles 1 2>&1 >/dev/full", "ramp8-cycles: writing to standard output failed: "},
      {"a dump", "./ramp8-replay --dump " + trace + " 2>&1 >/dev/full", "ramp8-replay: writing to standard output failed: "},
      {"a version", "./ramp8-replay --version 2>&1 >/dev/full", "ramp8-replay: writing to standard output failed: "},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.command);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.output;
    // The reason must be the system's own text, so the expected message is the row's prefix
    // followed directly by what strerror gives for ENOSPC.
    EXPECT_NE(run.output.find(std::string(c.says) + std::strerror(ENOSPC)), std::string::npos) << c.what << ":\n"
                                                                                               << run.output;
    EXPECT_EQ(run.output.find("wrote"), std::string::npos) << c.what;
  }
  // Clears what the report's row may have left, so the next run starts without the file; removing
  // a file that is not there is no error.
  std::filesystem::remove(png);
  // One frame is one frame.
  const ToolRun one = RunTool("./ramp8-demo --frames 1 --png " + png);
  // The comma after "1 frame" rules out "1 frames".
  EXPECT_NE(one.output.find("ramp8-demo: 1 frame, "), std::string::npos) << one.output;
  std::filesystem::remove(png);
}

TEST(CommandLine, TablesMakeTheirFolderAndSayWhatTheyWrote) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ramp8-tables-test" / "made" / "here";
  // Two parents up from "here" is ramp8-tables-test. Without that folder the tool has three levels
  // to make, not just the last.
  std::filesystem::remove_all(folder.parent_path().parent_path());
  const ToolRun run = RunTool("./ramp8-tables --png " + folder.string());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"palette.png", "rampmap.png", "shadetable.png"}) {
    // file_size throws when the file is missing, which ends the test as failed; the removal at the
    // start of the next run then clears the folder. The size bound keeps a file that was created
    // but hardly written from passing.
    EXPECT_TRUE(std::filesystem::file_size(folder / name) > 1000) << name;
    EXPECT_NE(run.output.find("wrote " + (folder / name).string()), std::string::npos) << run.output;
  }
  std::filesystem::remove_all(folder.parent_path().parent_path());
}

#else

// Keeps the suite visible on Windows as one skipped test, since RunTool and all that uses it are
// compiled out there.
TEST(CommandLine, LinuxBuildOnly) { GTEST_SKIP() << "the command lines are checked in the Linux build"; }

#endif

}  // namespace
