#include "explorer/shell_hooks.h"

#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "explorer/bin_actions.h"
#include "explorer/item_sources.h"
#include "platform/ui/message_box.h"

namespace emberbox::explorer {

namespace {

// The local files a drop carries.
std::vector<std::string> LocalFiles(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

class PlainShellHooks : public ShellHooks {
 public:
  bool ContextMenu(QWidget&, const Selection&, QPoint) override { return false; }

  bool AcceptsDrop(const ShellItem* target, const QMimeData& data) override {
    return target && IsBin(*target) && !LocalFiles(data).empty();
  }

  bool Drop(QWidget&, const ShellItem* target, const QMimeData& data, QPoint) override {
    if (!AcceptsDrop(target, data)) return false;
    std::vector<std::string> errors;
    const bool sent = SendToBin(LocalFiles(data), &errors);
    if (!errors.empty()) {
      std::string text = "Some items could not be sent to the Emberbox:";
      for (const std::string& error : errors) text += "\r" + error;
      MessageBoxA(nullptr, text.c_str(), "Emberbox", MB_OK | MB_ICONWARNING);
    }
    return sent;
  }
};

std::unique_ptr<ShellHooks>& Installed() {
  static std::unique_ptr<ShellHooks> hooks = MakePlainShellHooks();
  return hooks;
}

}  // namespace

std::unique_ptr<ShellHooks> MakePlainShellHooks() { return std::make_unique<PlainShellHooks>(); }

ShellHooks& CurrentShellHooks() { return *Installed(); }

void InstallShellHooks(std::unique_ptr<ShellHooks> hooks) { Installed() = std::move(hooks); }

}  // namespace emberbox::explorer
