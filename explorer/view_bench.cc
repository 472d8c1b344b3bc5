// Listing a bin into the bin's own view, against `emberbox list` of the same bin, in one run on one
// machine: the view (the bin opened in a browser window of the explorer, through the folder's view
// object, until its list holds every row and has been painted once) may take at most 1.5 times what the
// command line takes (its whole process, start and output to /dev/null included). Qt's own start-up
// (the application object, the platform plugin) comes before either clock starts.
//
// Beside the times it prints what the view's fill costs in memory, measured in the first view run of
// each size: how much the process's resident set grew from before the window was made to once its list
// was painted, and the most it grew meanwhile (the peak, from the kernel's high-water mark, reset before
// the window is made). Freed heap is handed back to the system before each measure, so an earlier run's
// leftovers are not counted as reused for free.
//
//   build/explorer/view_bench [ITEMS...]     (RUNS=N: the median of N runs each, default 5)
//
// ITEMS defaults to 10000; several sizes are timed one after the other in the same process, in
// ascending order. Drawn by Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <malloc.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/bin_actions.h"
#include "explorer/browser_window.h"
#include "platform/base/process_heap.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A line "Name:   1234 kB" of /proc/self/status, in MiB; 0 when missing.
double StatusMiB(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
  }
  return 0;
}

// Starts the resident set's high-water mark afresh at the current size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The bin's list in `window`; null while it has none.
emberbox::platform::ui::qt::ListViewWidget* ListOf(emberbox::explorer::BrowserWindow& window) {
  return window.view_host().findChild<emberbox::platform::ui::qt::ListViewWidget*>();
}

// Notes each paint of the watched viewports: the list counts as shown once a paint of its current view
// has been handled with every row in the model.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// The bin: `items` small files of drive C:, recorded as sent from C:\docs. Files of a smaller bin made
// before are kept and taken over.
void MakeBin(emberbox::testing::TempMachine& machine, int items, int made_before) {
  std::ofstream index(machine.Host('C', "EMBERIZE/info.shr"), std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= items; ++i) {
    const std::string n = std::to_string(i);
    if (i > made_before) std::ofstream(machine.Host('C', "EMBERIZE/C" + n + ".txt")) << "item " << n;
    index << "C:\\docs\\report " << n << ".txt\r\nC:\\EMBERIZE\\C" << n << ".txt\r\n";
  }
}

struct Memory {
  double grown = 0, peak = 0;  // MiB over the resident set before the window
};

// Opens the bin's view, waits until its list holds `items` rows and has been painted, and closes it.
// Returns the seconds taken, or a negative number when the list did not get there in two minutes.
double TimeView(int items, Memory* memory) {
  malloc_trim(0);
  const double before = StatusMiB("VmRSS");
  ResetPeak();
  const Clock::time_point start = Clock::now();
  double seconds = -1;
  {
    emberbox::explorer::BrowserWindow window(emberbox::explorer::BrowserWindow::Bin("Emberbox", "user-trash-full"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    PaintWatch watch;
    QObject* watched = nullptr;
    while (Seconds(start) < 120) {
      auto* list = ListOf(window);
      if (list && list->current().viewport() != watched) {
        if (watched) watched->removeEventFilter(&watch);
        watched = list->current().viewport();
        watched->installEventFilter(&watch);
        watch.painted = false;
      }
      // A paint seen during the last processEvents counts only when the rows were all there already.
      const bool full = list && list->current().model()->rowCount() >= items;
      if (full) watch.painted = false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (full && watch.painted) {
        seconds = Seconds(start);
        break;
      }
    }
    if (watched) watched->removeEventFilter(&watch);
    memory->grown = StatusMiB("VmRSS") - before;
    memory->peak = StatusMiB("VmHWM") - before;
    if (seconds < 0) {
      std::fprintf(stderr, "the view showed %d of %d rows after two minutes\n",
                   ListOf(window) ? ListOf(window)->current().model()->rowCount() : -1, items);
    }
  }
  QCoreApplication::processEvents();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  emberbox::platform::PrepareProcessHeap();  // as the explorer's main does
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes.push_back(10000);
  std::sort(sizes.begin(), sizes.end());
  const int runs = std::max(1, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 5);
  QApplication app(argc, argv);
  emberbox::platform::ui::qt::ServeWindowsFromQt();
  emberbox::testing::TempMachine machine;
  setenv("EMBERBOX_MODULE", EMBERBOX_MODULE_PATH, 1);
  emberbox::platform::ui::SetBackend(std::make_unique<emberbox::platform::ui::qt::QtBackend>());
  if (emberbox::explorer::RegisterModuleOnFirstStart().empty()) {
    std::fprintf(stderr, "the bin's library could not be registered\n");
    return 2;
  }
  emberbox::store::PrepareBinFolders();

  const std::string list_command = std::string(EMBERBOX_CLI_PATH) + " list > /dev/null";
  std::printf("%9s %12s %12s %8s %14s %14s   (median of %d runs; target: view / list at most %.1f)\n", "items",
              "list (s)", "view (s)", "ratio", "RSS grown MiB", "RSS peak MiB", runs, kTarget);
  bool met = true;
  int made = 0;
  for (int items : sizes) {
    MakeBin(machine, items, made);
    made = std::max(made, items);
    std::vector<double> cli, view;
    Memory memory;
    for (int run = 0; run < runs; ++run) {
      const Clock::time_point start = Clock::now();
      if (std::system(list_command.c_str()) != 0) {
        std::fprintf(stderr, "emberbox list failed\n");
        return 2;
      }
      cli.push_back(Seconds(start));
      Memory measured;
      const double seconds = TimeView(items, &measured);
      if (seconds < 0) return 2;
      if (run == 0) memory = measured;
      view.push_back(seconds);
    }
    const double ratio = Median(view) / Median(cli);
    met = met && ratio <= kTarget;
    std::printf("%9d %12.3f %12.3f %8.2f %14.1f %14.1f   %s\n", items, Median(cli), Median(view), ratio, memory.grown,
                memory.peak, ratio <= kTarget ? "met" : "MISSED");
    std::fflush(stdout);
  }
  std::printf("%s\n", met ? "target met" : "target MISSED");
  emberbox::platform::ui::SetBackend(nullptr);
  return 0;
}
