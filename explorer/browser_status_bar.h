// The status bar of a browser window as the common controls' status bar a hosted folder view talks
// to: a child window of the browser (windows.h) answering SB_SIMPLE, SB_SETPARTS, SB_GETPARTS,
// SB_SETTEXTA and SB_GETTEXTA (shell_view.h) over a real Qt status bar. In parts mode each part is a
// label as wide as its right edge says (-1: to the end of the bar); in simple mode one text (part
// 255) fills the bar. A transient text (a menu item's help) shows over the parts until cleared.
#pragma once

#include <QStatusBar>
#include <string>
#include <vector>

#include "platform/shell/shell_view.h"

class QLabel;

namespace emberbox::explorer {

inline constexpr int kSimplePart = 255;

class BrowserStatusBar {
 public:
  BrowserStatusBar(QStatusBar& bar, HWND parent);
  ~BrowserStatusBar();
  BrowserStatusBar(const BrowserStatusBar&) = delete;
  BrowserStatusBar& operator=(const BrowserStatusBar&) = delete;

  HWND handle() const { return handle_; }
  // Back to one simple part with no text (a view went).
  void Reset();
  // The texts the parts show, in order (simple mode: the simple text alone).
  std::vector<std::string> Texts() const;
  bool simple() const { return simple_; }
  // A transient text over the parts, and its end.
  void ShowTransient(const std::string& text);
  void ClearTransient();

 private:
  LRESULT Message(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();

  QStatusBar& bar_;
  HWND handle_ = nullptr;
  bool simple_ = true;
  std::string simple_text_;
  std::vector<int> edges_;
  std::vector<std::string> texts_;
  std::vector<QLabel*> labels_;
  QLabel* simple_label_ = nullptr;
};

}  // namespace emberbox::explorer
