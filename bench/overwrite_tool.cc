// Runs the overwrite engine or the shred run on host paths, for the overwrite benchmark script.
//
//   overwrite_tool pass FILE PASSES [--verify]   PASSES passes of OverwriteFile over FILE (fill byte 0),
//                                                then with --verify the last one read back (VerifyFill)
//   overwrite_tool tree FOLDER [--verify]        the shred run over FOLDER: one pass, delete, no progress
//                                                window; with --verify every file read back
//
// Drive C: is mapped to the path's folder for the run. Prints the peak resident memory in KiB.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/terminal_backend.h"
#include "shred/overwrite.h"
#include "shred/shred_run.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: overwrite_tool pass FILE PASSES | tree FOLDER\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path target = fs::absolute(argv[2]);
  const std::string machine = fs::temp_directory_path() / "emberbox-overwrite-bench";
  fs::create_directories(machine);
  setenv("EMBERBOX_HOME", machine.c_str(), 1);
  setenv("EMBERBOX_DRIVES", ("C: " + target.parent_path().string() + " fixed").c_str(), 1);
  const std::string windows = "C:\\" + target.filename().string();
  bool ok = true;
  const bool verify = std::string(argv[argc - 1]) == "--verify";
  if (mode == "pass" && argc == 4 + verify) {
    int passes = std::atoi(argv[3]);
    for (int i = 0; i < passes && ok; ++i) ok = emberbox::shred::OverwriteFile(windows, 0);
    if (ok && verify) ok = emberbox::shred::VerifyFill(windows, 0, nullptr, nullptr);
  } else if (mode == "tree" && argc == 3 + verify) {
    emberbox::platform::ui::TerminalBackend::Options quiet;
    quiet.assume_yes = true;
    quiet.out = std::fopen("/dev/null", "w");
    emberbox::platform::ui::SetBackend(std::make_unique<emberbox::platform::ui::TerminalBackend>(quiet));
    emberbox::shred::TShredOptions options{1, 1, 0, 0};
    const emberbox::shred::ShredRunExtras extras{verify ? emberbox::shred::VerifyPasses::kLastPass
                                                        : emberbox::shred::VerifyPasses::kNo};
    emberbox::shred::ShredItems({windows}, false, &options, nullptr, &extras);
    ok = !fs::exists(target);
  } else {
    std::fprintf(stderr, "usage: overwrite_tool pass FILE PASSES [--verify] | tree FOLDER [--verify]\n");
    return 2;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return ok ? 0 : 1;
}
