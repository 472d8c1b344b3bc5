// One send into a bin that already holds 50,000 ".txt" items, against one into an empty bin, in the
// same run: the stored name must not be found by probing the disk name by name. And sends of 1,000
// files, for the cost per item.
//
//   build/bench/send_bench [google benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "intake/send_to_bin.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace {

constexpr int kItems = 50000;

// A machine whose bin holds `items` files C1.txt ... and whose C:\f.txt is sent again and again.
void Send(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  emberbox::testing::TempMachine machine;
  emberbox::store::PrepareBinFolders();
  for (int i = 1; i <= items; ++i) std::ofstream(machine.Host('C', "EMBERIZE/C" + std::to_string(i) + ".txt"));
  const std::string source = machine.Host('C', "f.txt");
  const std::string stored = machine.Host('C', "EMBERIZE/C" + std::to_string(items + 1) + ".txt");
  const std::string index = machine.Host('C', "EMBERIZE/info.shr");
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(source) << "x";
    std::ofstream(index, std::ios::trunc);
    state.ResumeTiming();
    emberbox::intake::SendToBin(true, {"C:\\f.txt"}, nullptr, false);
    state.PauseTiming();
    if (!std::filesystem::exists(stored)) state.SkipWithError("the item did not get the next free name");
    std::filesystem::remove(stored);
    state.ResumeTiming();
  }
}

// One send of 1,000 files into a bin whose index already holds `pairs` pairs of items still there: the
// cost per item (each pair written before its item is moved, under the index's lock) and what reading
// the index once per send adds.
void SendMany(benchmark::State& state) {
  constexpr int kSent = 1000;
  const int pairs = static_cast<int>(state.range(0));
  emberbox::testing::TempMachine machine;
  emberbox::store::PrepareBinFolders();
  std::string index_text;
  for (int i = 1; i <= pairs; ++i) {
    std::ofstream(machine.Host('C', "EMBERIZE/C" + std::to_string(i) + ".txt"));
    index_text += "C:\\old\\f" + std::to_string(i) + ".txt\r\nC:\\EMBERIZE\\C" + std::to_string(i) + ".txt\r\n";
  }
  const std::string index = machine.Host('C', "EMBERIZE/info.shr");
  std::filesystem::create_directories(machine.Host('C', "new"));
  std::vector<std::string> paths;
  for (int i = 0; i < kSent; ++i) paths.push_back("C:\\new\\g" + std::to_string(i) + ".txt");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kSent; ++i) std::ofstream(machine.Host('C', "new/g" + std::to_string(i) + ".txt")) << "x";
    std::ofstream(index, std::ios::trunc | std::ios::binary) << index_text;
    state.ResumeTiming();
    emberbox::intake::SendToBin(true, paths, nullptr, false);
    state.PauseTiming();
    for (int i = pairs + 1; i <= pairs + kSent; ++i) {
      if (!std::filesystem::remove(machine.Host('C', "EMBERIZE/C" + std::to_string(i) + ".txt"))) {
        state.SkipWithError("an item did not get the next free name");
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSent);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.benchmark_name().rfind("Send/", 0) == 0) {
        times_.push_back(run.GetAdjustedRealTime());
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (times_.size() == 2 && times_[0] > 0) {
      std::printf("\nA send into a bin of %d .txt items costs %.2fx one into an empty bin.\n", kItems,
                  times_[1] / times_[0]);
    }
  }

 private:
  std::vector<double> times_;
};

}  // namespace

BENCHMARK(Send)->Arg(0)->Arg(kItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(SendMany)->Arg(0)->Arg(kItems)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
