// A drag out of the bin for the explorer's test under a real X server, as the bin's view starts one: a
// small window at a place given on the command line that, when the mouse is pressed and moved on it,
// drags the binned item whose original path ends with NAME (found in drive C:'s index), through the
// view's drag callback and the toolkit's drag. After a drop it runs the view's tidy step a second later,
// prints how the drag ended and exits.
//   bin_drag_source X Y NAME
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_backend.h"
#include "restore/drag_interface.h"
#include "restore/drag_tidy.h"
#include "store/bin_folders.h"
#include "store/index_file.h"

namespace {

using namespace emberbox;

class Source : public QLabel, public restore::TDragOwner {
 public:
  explicit Source(store::TShredItem item) : QLabel(QStringLiteral("Binned item")), item_(item) {
    setAlignment(Qt::AlignCenter);
    setWindowTitle(QStringLiteral("Bin drag source"));
  }

  std::vector<store::TShredItem> SelectedShredItems() override { return {item_}; }
  void StartTidyTimer() override { tidy_ = true; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || dragging_) return;
    dragging_ = true;
    const HRESULT result = drag_.StartDragOut();
    std::printf("drag result 0x%08x, tidy %d\n", static_cast<unsigned>(result), tidy_ ? 1 : 0);
    std::fflush(stdout);
    QTimer::singleShot(tidy_ ? 1000 : 0, [this] {
      if (tidy_) restore::TidyAfterDragOut();
      QApplication::quit();
    });
  }

 private:
  store::TShredItem item_;
  restore::TDragInterface drag_{*this};
  bool dragging_ = false;
  bool tidy_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: bin_drag_source X Y NAME\n");
    return 2;
  }
  store::IndexLines index;
  if (!store::LoadIndexLines(store::IndexFilePath('c'), &index)) {
    std::fprintf(stderr, "bin_drag_source: no index on C:\n");
    return 1;
  }
  const std::string name = std::string("\\") + argv[3];
  store::TShredItem item{};
  bool found = false;
  for (size_t i = 0; i + 1 < index.lines.size() && !found; i += 2) {
    if (!index.lines[i].ends_with(name)) continue;
    store::SetShredField(item.OriginalPath, index.lines[i]);
    store::SetShredField(item.StoredPath, index.lines[i + 1]);
    found = true;
  }
  if (!found) {
    std::fprintf(stderr, "bin_drag_source: nothing binned is called %s\n", argv[3]);
    return 1;
  }
  platform::ui::SetBackend(std::make_unique<platform::ui::qt::QtBackend>());
  int status = 0;
  {
    Source source(item);
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 200, 120);
    source.show();
    status = app.exec();
  }
  platform::ui::SetBackend(nullptr);
  return status;
}
