// The tools' command lines: --help lists every option and exits 0; a bad
// option or value exits 2 with a message naming the option, the value and
// what is allowed; output folders are made. Runs the programs of the build
// folder (the tests' working directory).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#if !defined(_WIN32)
}  // namespace
#include <sys/wait.h>
namespace {

struct ToolRun {
  int status;
  std::string output;  // standard output and error
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run{-1, ""};
  FILE* pipe = popen((arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CommandLine, HelpListsEveryOption) {
  struct Case {
    const char* tool;
    std::vector<const char*> options;
  } const cases[] = {
      {"./ramp8-tables", {"--gamma", "--ramp-sine", "--ramp-knee", "--base", "--system-palette", "--text", "--png",
                          "palette ENTRY R G B", "rampmap SLOT ENTRY", "shade ROW TEXEL ENTRY", "table16"}},
      {"./ramp8-demo", {"--device", "--output", "--gamma", "--size", "1..4096", "--depth", "--perspective",
                        "--palette", "--frames", "--out", "--png"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(std::string(c.tool) + " --help");
    EXPECT_EQ(run.status, 0) << c.tool;
    for (const char* o : c.options) EXPECT_NE(run.output.find(o), std::string::npos) << c.tool << " " << o;
  }
}

TEST(CommandLine, BadValuesNameTheOptionAndWhatIsAllowed) {
  struct Case {
    const char* command;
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
      {"./ramp8-demo --frames 0", "--frames 0"},
      {"./ramp8-demo --size 0x5", "--size 0x5"},
      {"./ramp8-demo --size 5000x10", "--size 5000x10"},
      {"./ramp8-demo --png --frames", "--png --frames: needs a file or folder name"},
      {"./ramp8-demo --depth maybe", "--depth maybe"},
      {"./ramp8-demo extra", "extra"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.command);
    EXPECT_EQ(run.status, 2) << c.command << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << " said:\n" << run.output;
  }
}

TEST(CommandLine, TablesMakeTheirFolderAndSayWhatTheyWrote) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ramp8-tables-test" / "made" / "here";
  std::filesystem::remove_all(folder.parent_path().parent_path());
  const ToolRun run = RunTool("./ramp8-tables --png " + folder.string());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"palette.png", "rampmap.png", "shadetable.png"}) {
    EXPECT_TRUE(std::filesystem::file_size(folder / name) > 1000) << name;
    EXPECT_NE(run.output.find("wrote " + (folder / name).string()), std::string::npos) << run.output;
  }
  std::filesystem::remove_all(folder.parent_path().parent_path());
}

#else

TEST(CommandLine, LinuxBuildOnly) { GTEST_SKIP() << "the command lines are checked in the Linux build"; }

#endif

}  // namespace
