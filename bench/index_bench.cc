// The bin's listing and compaction of one index file of 100,000 live pairs, against three floors
// measured in the same run: reading the same file line by line; that and reading the bin folder's
// names once (the least that learns which stored items exist); and reading the lines with a stat(2)
// of each stored item (what testing each item on its own costs at the least).
//
//   build/bench/index_bench [--pairs=N] [google benchmark flags]
#include <dirent.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/com/com.h"
#include "store/bin_folders.h"
#include "store/enum_shred.h"
#include "store/index_file.h"
#include "testing/temp_machine.h"

namespace {

using emberbox::testing::TempMachine;

int pairs = 100000;
TempMachine* machine = nullptr;
std::string index_host;  // the index file's host path
std::string index_text;  // its content, to restore after a compaction

void MakeBin() {
  machine = new TempMachine;
  emberbox::store::PrepareBinFolders();
  const std::string bin = machine->Host('C', "EMBERIZE");
  for (int i = 1; i <= pairs; ++i) {
    std::string n = std::to_string(i);
    std::ofstream(bin + "/C" + n + ".txt");
    index_text += "C:\\Users\\ada\\Documents\\Projects\\report-" + n + ".txt\r\nC:\\EMBERIZE\\C" + n + ".txt\r\n";
  }
  index_host = bin + "/info.shr";
  std::ofstream(index_host, std::ios::binary) << index_text;
}

void BM_ReadLines(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(index_host, std::ios::binary);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}

void BM_ReadLinesAndStat(benchmark::State& state) {
  const std::string bin = machine->Host('C', "EMBERIZE/");
  for (auto _ : state) {
    std::ifstream in(index_host, std::ios::binary);
    std::string original, stored;
    size_t live = 0;
    while (std::getline(in, original) && std::getline(in, stored)) {
      struct stat st;
      std::string name = stored.substr(stored.rfind('\\') + 1);
      name.pop_back();  // the CR
      live += stat((bin + name).c_str(), &st) == 0;
    }
    benchmark::DoNotOptimize(live);
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}

void BM_ReadLinesAndFolder(benchmark::State& state) {
  const std::string bin = machine->Host('C', "EMBERIZE");
  for (auto _ : state) {
    std::ifstream in(index_host, std::ios::binary);
    std::string line;
    size_t lines = 0, entries = 0;
    while (std::getline(in, line)) ++lines;
    DIR* dir = opendir(bin.c_str());
    while (readdir(dir)) ++entries;
    closedir(dir);
    benchmark::DoNotOptimize(lines + entries);
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}

void BM_Listing(benchmark::State& state) {
  CoInitialize(nullptr);
  for (auto _ : state) {
    auto* e = emberbox::store::TEnumShred::Create();
    e->AddRef();
    if (e->Count() != static_cast<size_t>(pairs)) state.SkipWithError("the listing lost pairs");
    e->Release();
  }
  CoUninitialize();
  state.SetItemsProcessed(state.iterations() * pairs);
}

void BM_Compaction(benchmark::State& state) {
  for (auto _ : state) {
    if (!emberbox::store::CompactIndexFile("C:\\EMBERIZE\\info.shr")) state.SkipWithError("compaction failed");
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}

// Prints each figure as a ratio to the two floors after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* floors[] = {"BM_ReadLines", "BM_ReadLinesAndFolder", "BM_ReadLinesAndStat"};
    for (const char* floor : floors) {
      if (times_[floor] <= 0) return;
    }
    std::printf("\n%d pairs; ratios to the floors measured in this run (reading the index's lines; and\n"
                "reading the bin folder once; and a stat(2) of each stored item):\n", pairs);
    for (const char* name : {"BM_Listing", "BM_Compaction"}) {
      if (!times_.count(name)) continue;
      std::printf("  %-14s", name);
      for (const char* floor : floors) std::printf("  %6.2fx", times_[name] / times_[floor]);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesAndStat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesAndFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) pairs = std::atoi(argv[i] + 8);
  }
  benchmark::Initialize(&argc, argv);
  MakeBin();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  delete machine;
  return 0;
}
