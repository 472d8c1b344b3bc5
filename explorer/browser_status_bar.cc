/*
 * Emulates a status bar window on a Qt status bar. The child window made in the constructor takes
 * status bar messages and stores the simple flag, the part edges and the texts. Layout then makes
 * the Qt labels match them: one stretching label in simple mode, otherwise one sunken label per
 * part. Transient texts use the Qt bar's own message line.
 */
#include "explorer/browser_status_bar.h"

#include <QLabel>
#include <algorithm>
#include <cstring>

namespace emberbox::explorer {

BrowserStatusBar::BrowserStatusBar(QStatusBar& bar, HWND parent) : bar_(bar) {
  simple_label_ = new QLabel(&bar_);
  simple_label_->setObjectName(QStringLiteral("SimplePart"));
  bar_.addWidget(simple_label_, 1);
  // Messages sent to handle_ reach Message; the destructor destroys this window before deleting
  // the labels that Message lays out.
  handle_ = platform::CreateChildWindow(parent, [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return Message(message, wparam, lparam);
  });
}

BrowserStatusBar::~BrowserStatusBar() {
  if (handle_) DestroyWindow(handle_);
  // The bar stays with its window; the parts go with this.
  for (QLabel* label : labels_) {
    bar_.removeWidget(label);
    delete label;
  }
  bar_.removeWidget(simple_label_);
  delete simple_label_;
}

void BrowserStatusBar::Reset() {
  simple_ = true;
  simple_text_.clear();
  edges_.clear();
  texts_.clear();
  Layout();
}

std::vector<std::string> BrowserStatusBar::Texts() const {
  if (simple_) return {simple_text_};
  return texts_;
}

void BrowserStatusBar::ShowTransient(const std::string& text) { bar_.showMessage(QString::fromStdString(text)); }
void BrowserStatusBar::ClearTransient() { bar_.clearMessage(); }

void BrowserStatusBar::Layout() {
  simple_label_->setText(QString::fromStdString(simple_text_));
  simple_label_->setVisible(simple_);
  // The parts are made again whenever their number or edges change; texts alone are set in place.
  bool same = labels_.size() == edges_.size();
  // Each label keeps, in its "edge" property, the edge it was made for, and that is compared with
  // edges_.
  for (size_t i = 0; same && i < labels_.size(); ++i) same = labels_[i]->property("edge").toInt() == edges_[i];
  if (!same) {
    for (QLabel* label : labels_) {
      bar_.removeWidget(label);
      delete label;
    }
    labels_.clear();
    int left = 0;
    for (size_t i = 0; i < edges_.size(); ++i) {
      auto* label = new QLabel(&bar_);
      label->setObjectName(QStringLiteral("Part%1").arg(i));
      label->setProperty("edge", edges_[i]);
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      if (edges_[i] < 0) {
        bar_.addWidget(label, 1);
      } else {
        // A fixed part is as wide as its edge minus the previous fixed edge: edges 100 and 250
        // give widths 100 and 150. A negative edge stretches and leaves left where it was.
        label->setFixedWidth(std::max(0, edges_[i] - left));
        left = edges_[i];
        bar_.addWidget(label);
      }
      labels_.push_back(label);
    }
  }
  for (size_t i = 0; i < labels_.size(); ++i) {
    // SB_SETPARTS resizes texts_ with edges_, and Reset clears both, so each label has a text.
    labels_[i]->setText(QString::fromStdString(texts_[i]));
    labels_[i]->setVisible(!simple_);
  }
}

LRESULT BrowserStatusBar::Message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case SB_SIMPLE:
      simple_ = wparam != 0;
      Layout();
      return 0;
    case SB_SETPARTS: {
      const auto* edges = reinterpret_cast<const int*>(lparam);
      // A null array, no parts or more than 256 parts are refused, and the old parts stay.
      if (!edges || wparam == 0 || wparam > 256) return FALSE;
      edges_.assign(edges, edges + wparam);
      texts_.resize(edges_.size());
      Layout();
      return TRUE;
    }
    case SB_GETPARTS: {
      if (auto* edges = reinterpret_cast<int*>(lparam)) {
        for (size_t i = 0; i < edges_.size() && i < wparam; ++i) edges[i] = edges_[i];
      }
      // Simple mode reports one part, whatever parts are set.
      return static_cast<LRESULT>(simple_ ? 1 : edges_.size());
    }
    case SB_SETTEXTA: {
      // Only the low byte of wparam selects the part; any higher bits are ignored.
      const int part = static_cast<int>(wparam & 0xFF);
      const auto* text = reinterpret_cast<const char*>(lparam);
      std::string value = text ? text : "";
      if (part == kSimplePart) {
        simple_text_ = std::move(value);
      } else if (part >= 0 && static_cast<size_t>(part) < texts_.size()) {
        texts_[static_cast<size_t>(part)] = std::move(value);
      } else {
        return FALSE;
      }
      Layout();
      return TRUE;
    }
    case SB_GETTEXTA: {
      const int part = static_cast<int>(wparam & 0xFF);
      // In simple mode every part reads the simple text.
      const std::string* text = part == kSimplePart || simple_ ? &simple_text_
                                : static_cast<size_t>(part) < texts_.size() ? &texts_[static_cast<size_t>(part)]
                                                                            : nullptr;
      if (!text) return 0;
      // The caller's buffer must hold the text and its terminator; the returned length leaves the
      // terminator out.
      if (auto* buffer = reinterpret_cast<char*>(lparam)) std::memcpy(buffer, text->c_str(), text->size() + 1);
      return static_cast<LRESULT>(text->size());
    }
    default: return 0;
  }
}

}  // namespace emberbox::explorer
