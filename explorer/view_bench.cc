// Listing a bin of 10,000 items into the bin's own view, against `emberbox list` of the same bin, in
// one run on one machine: the view (the bin opened in a browser window of the explorer, through the
// folder's view object, until its list shows every row) may take at most twice what the command line
// takes (its whole process, start and output to /dev/null included).
//
//   build/explorer/view_bench [ITEMS]      (RUNS=N: the median of N runs each, default 5)
//
// Drawn by Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/bin_actions.h"
#include "explorer/browser_window.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The rows the bin's view shows in `window`; -1 while it has no list yet.
int Rows(emberbox::explorer::BrowserWindow& window) {
  auto* list = window.view_host().findChild<emberbox::platform::ui::qt::ListViewWidget*>();
  return list ? list->current().model()->rowCount() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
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

  // The bin: `items` small files of drive C:, recorded as sent from C:\docs.
  emberbox::store::PrepareBinFolders();
  {
    std::ofstream index(machine.Host('C', "EMBERIZE/info.shr"), std::ios::binary);
    for (int i = 1; i <= items; ++i) {
      const std::string n = std::to_string(i);
      std::ofstream(machine.Host('C', "EMBERIZE/C" + n + ".txt")) << "item " << n;
      index << "C:\\docs\\report " << n << ".txt\r\nC:\\EMBERIZE\\C" << n << ".txt\r\n";
    }
  }

  const std::string list_command = std::string(EMBERBOX_CLI_PATH) + " list > /dev/null";
  std::vector<double> cli, view;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    if (std::system(list_command.c_str()) != 0) {
      std::fprintf(stderr, "emberbox list failed\n");
      return 2;
    }
    cli.push_back(Seconds(start));

    start = Clock::now();
    {
      emberbox::explorer::BrowserWindow window(emberbox::explorer::BrowserWindow::Bin("Emberbox", "user-trash-full"));
      window.setAttribute(Qt::WA_DeleteOnClose, false);
      window.show();
      while (Rows(window) < items) {
        if (Seconds(start) > 120) {
          std::fprintf(stderr, "the view showed %d of %d rows after two minutes\n", Rows(window), items);
          return 2;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      view.push_back(Seconds(start));
    }
    QCoreApplication::processEvents();
  }

  const double cli_median = Median(cli), view_median = Median(view);
  const double ratio = view_median / cli_median;
  std::printf("items                 %d (median of %d runs)\n", items, runs);
  std::printf("emberbox list         %.3f s\n", cli_median);
  std::printf("bin view listing      %.3f s\n", view_median);
  std::printf("view / list           %.2f (target at most 2): %s\n", ratio, ratio <= 2.0 ? "met" : "MISSED");
  emberbox::platform::ui::SetBackend(nullptr);
  return 0;
}
