/*
 * Emulates a common-controls toolbar over a QToolBar: the constructor makes a child window whose
 * procedure hands every message to Message, which records image bases, adds and removes Button
 * entries paired with Qt actions, and answers state and geometry queries. TB_ADDBITMAP only
 * appends (bitmap, index) pairs to images_, so a button's iBitmap indexes that list and ImageOf
 * turns it into an icon when the button is added; bitmaps must therefore be added before the
 * buttons that use them. Added buttons sit after the browser's own actions, behind a separator
 * that goes again with the last of them. Clicks, arrow presses and tooltip requests go to target_
 * as WM_COMMAND or WM_NOTIFY and do nothing while it is null.
 */
#include "explorer/browser_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <cstring>

#include "platform/ui/qt/qt_backend.h"

namespace emberbox::explorer {

namespace {

// How many images each of the common controls' bitmaps holds.
constexpr int kStandardImages = 15, kViewImages = 13;

// QIcon::fromTheme takes the theme's named icon and falls back to the current style's standard
// pixmap when the theme has none.
QIcon Themed(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// The standard bitmap: cut, copy, paste, undo, redo, delete, new, open, save, print preview,
// properties, help, find, replace, print.
QIcon StandardImage(int index) {
  // Index 14 and every index outside 0..13 share the print picture, so any image offset still
  // gives an icon.
  switch (index) {
    case 0: return Themed("edit-cut", QStyle::SP_DialogDiscardButton);
    case 1: return Themed("edit-copy", QStyle::SP_FileIcon);
    case 2: return Themed("edit-paste", QStyle::SP_FileIcon);
    case 3: return Themed("edit-undo", QStyle::SP_ArrowBack);
    case 4: return Themed("edit-redo", QStyle::SP_ArrowForward);
    case 5: return Themed("edit-delete", QStyle::SP_TrashIcon);
    case 6: return Themed("document-new", QStyle::SP_FileIcon);
    case 7: return Themed("document-open", QStyle::SP_DialogOpenButton);
    case 8: return Themed("document-save", QStyle::SP_DialogSaveButton);
    case 9: return Themed("document-print-preview", QStyle::SP_FileDialogContentsView);
    case 10: return Themed("document-properties", QStyle::SP_FileDialogInfoView);
    case 11: return Themed("help-contents", QStyle::SP_DialogHelpButton);
    case 12: return Themed("edit-find", QStyle::SP_FileDialogContentsView);
    case 13: return Themed("edit-find-replace", QStyle::SP_FileDialogContentsView);
    default: return Themed("document-print", QStyle::SP_FileIcon);
  }
}

// The four view styles' pictures, drawn as the styles look: large squares, small squares with a
// name beside each in rows, the same in columns, and rows with columns of details.
QIcon StylePicture(int style) {
  // A transparent 16-pixel pixmap, so only the painted squares and lines show; the lines take the
  // palette's window text colour, the squares a fixed blue.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  const QColor icon(52, 101, 164);
  switch (style) {
    // Four 6x6 squares at (1,1), (9,1), (1,9) and (9,9).
    case 0:  // large icons
      for (int x : {1, 9}) {
        for (int y : {1, 9}) painter.fillRect(x, y, 6, 6, icon);
      }
      break;
    // Three rows at y 2, 7 and 12, two items each: a 3x3 square and a 2-pixel name line one pixel
    // lower, four to its right.
    case 1:  // small icons, in rows
      for (int y : {2, 7, 12}) {
        for (int x : {1, 9}) {
          painter.fillRect(x, y, 3, 3, icon);
          painter.fillRect(x + 4, y + 1, 2, 1, ink);
        }
      }
      break;
    // One item per row: a 3x3 square and a 9-pixel name line.
    case 2:  // list, in columns
      for (int y : {2, 7, 12}) {
        painter.fillRect(1, y, 3, 3, icon);
        painter.fillRect(5, y + 1, 9, 1, ink);
      }
      break;
    // Every style above 2: four rows 4 pixels apart, a 2x2 square raised one pixel and two detail
    // lines starting at x 4 and 11.
    default:  // details
      for (int y : {2, 6, 10, 14}) {
        painter.fillRect(1, y - 1, 2, 2, icon);
        painter.fillRect(4, y, 5, 1, ink);
        painter.fillRect(11, y, 4, 1, ink);
      }
      break;
  }
  // Painting ends before the pixmap becomes the icon.
  painter.end();
  return QIcon(pixmap);
}

// The view bitmap: large icons, small icons, list, details, sort by name, size, date and type,
// parent folder, connect and disconnect a network drive, new folder, the view menu.
QIcon ViewImage(int index) {
  // Indices 12 (the view menu) reuses the large-icons picture; 8 and 11 have their own icons; 4 to
  // 7, 9, 10 and any other index take the sort icon.
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: return StylePicture(index);
    case 8: return Themed("go-up", QStyle::SP_FileDialogToParent);
    case 11: return Themed("folder-new", QStyle::SP_FileDialogNewFolder);
    case 12: return StylePicture(0);
    default: return Themed("view-sort-ascending", QStyle::SP_FileDialogDetailedView);
  }
}

}  // namespace

// Only the newer kind starts with TBSTYLE_EX_DRAWDDARROWS, which is what makes Add give the Views
// button an arrow. The window procedure captures this, so the window must not outlive the object;
// the destructor destroys it.
BrowserToolbar::BrowserToolbar(QToolBar& bar, HWND parent, ToolbarKind kind)
    : bar_(bar), kind_(kind), extended_style_(kind == ToolbarKind::kViews ? TBSTYLE_EX_DRAWDDARROWS : 0) {
  handle_ = platform::CreateChildWindow(parent, [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return Message(message, wparam, lparam);
  });
  // The toolbar's points are the bar's (MapWindowPoints).
  if (handle_) platform::ui::qt::SetHostWidget(handle_, &bar_);
}

// The window goes before Clear, so the procedure that calls back into this object is gone while
// the buttons are torn down.
BrowserToolbar::~BrowserToolbar() {
  platform::ui::qt::SetHostWidget(handle_, nullptr);
  if (handle_) DestroyWindow(handle_);
  Clear();
}

// Removing from the back makes each Remove erase the last entry, and the leading separator goes
// with the final one. With images_ cleared, the next TB_ADDBITMAP base is 0 again; with target_
// null, clicks and tooltips go nowhere until SetTarget.
void BrowserToolbar::Clear() {
  while (!buttons_.empty()) Remove(buttons_.size() - 1);
  images_.clear();
  target_ = nullptr;
}

// A linear search that skips separators, whose idCommand means nothing; with duplicate ids the
// first added wins.
BrowserToolbar::Button* BrowserToolbar::Find(int id) {
  for (Button& button : buttons_) {
    if (!(button.data.fsStyle & TBSTYLE_SEP) && button.data.idCommand == id) return &button;
  }
  return nullptr;
}

// Shares the search with the non-const overload.
const BrowserToolbar::Button* BrowserToolbar::Find(int id) const {
  return const_cast<BrowserToolbar*>(this)->Find(id);
}

// widgetForAction gives the QToolButton the bar made for the action; an unknown id gives null.
QToolButton* BrowserToolbar::ButtonOf(int id) const {
  const Button* button = Find(id);
  return button ? qobject_cast<QToolButton*>(bar_.widgetForAction(button->action)) : nullptr;
}

QToolButton* BrowserToolbar::ArrowOf(int id) const {
  const Button* button = Find(id);
  return button && button->arrow ? qobject_cast<QToolButton*>(bar_.widgetForAction(button->arrow)) : nullptr;
}

// `index` is a button's iBitmap, a TB_ADDBITMAP base plus an offset: after the view bitmap (base
// 0, 13 images) and the standard one (base 13), iBitmap 13 + 10 = 23 finds (kStandard, 10), the
// properties icon. Out of range gives a null icon.
QIcon BrowserToolbar::ImageOf(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size())) return {};
  const auto& [bitmap, image] = images_[static_cast<size_t>(index)];
  return bitmap == Bitmap::kStandard ? StandardImage(image) : ViewImage(image);
}

void BrowserToolbar::Add(const TBBUTTON& data) {
  Button button;
  button.data = data;
  // Only the first added button, and only when the bar already holds the browser's actions, gets a
  // separator before it; first_added_ keeps it so Remove can take it away.
  if (buttons_.empty() && !bar_.actions().isEmpty()) first_added_ = bar_.addSeparator();
  // Separators are kept only so counts and TB_DELETEBUTTON indices match the view's; they get no
  // click or tooltip.
  if (data.fsStyle & TBSTYLE_SEP) {
    button.action = bar_.addSeparator();
    buttons_.push_back(button);
    return;
  }
  const int id = data.idCommand;
  // Icon only: iString is not read, so the action has no text.
  button.action = bar_.addAction(ImageOf(data.iBitmap), QString());
  button.action->setObjectName(QStringLiteral("Button%1").arg(id));
  button.action->setEnabled((data.fsState & TBSTATE_ENABLED) != 0);
  // A button that arrives checked is made checkable even without TBSTYLE_CHECK, so its mark can
  // show.
  button.action->setCheckable((data.fsStyle & TBSTYLE_CHECK) != 0 || (data.fsState & TBSTATE_CHECKED) != 0);
  button.action->setChecked((data.fsState & TBSTATE_CHECKED) != 0);
  // The lambda captures the id rather than the entry, because buttons_ may reallocate; Click finds
  // the entry again. The action is the connection's context, so it ends with the action.
  QObject::connect(button.action, &QAction::triggered, button.action, [this, id] { Click(id); });
  // The extended style is read at add time only: a later TB_SETEXTENDEDSTYLE neither adds nor
  // removes arrows on buttons already there.
  const bool arrow = (extended_style_ & TBSTYLE_EX_DRAWDDARROWS) && (id == kViewsButton || (data.fsStyle & TBSTYLE_DROPDOWN));
  if (arrow) {
    // A separate 14-pixel button placed right after the main one; its click goes to ClickArrow
    // (TBN_DROPDOWN), not Click.
    auto* drop = new QToolButton(&bar_);
    drop->setArrowType(Qt::DownArrow);
    drop->setAutoRaise(true);
    drop->setFixedWidth(14);
    drop->setObjectName(QStringLiteral("Arrow%1").arg(id));
    QObject::connect(drop, &QToolButton::clicked, drop, [this, id] { ClickArrow(id); });
    button.arrow = bar_.addWidget(drop);
  }
  // Pushed before ButtonOf, which finds the button through buttons_.
  buttons_.push_back(button);
  // Tooltips are asked of the view when they are wanted.
  if (QToolButton* tool = ButtonOf(id)) {
    tool->setObjectName(QStringLiteral("Button%1").arg(id));
    // The id rides on the widget, so the filter below can tell which command a tooltip is for.
    tool->setProperty("emberboxCommand", id);
    // The filter asks the view each time a tooltip is due, so the text follows the view's state.
    // It consumes every tooltip event, so the action's own empty tooltip never shows, and an empty
    // answer hides any tip already shown. Other events pass through.
    struct Tips : QObject {
      explicit Tips(BrowserToolbar& owner, QObject* parent) : QObject(parent), owner(owner) {}
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const std::string text = owner.TooltipOf(widget->property("emberboxCommand").toInt());
        auto* help = static_cast<QHelpEvent*>(event);
        if (text.empty()) {
          QToolTip::hideText();
        } else {
          QToolTip::showText(help->globalPos(), QString::fromStdString(text), widget);
        }
        return true;
      }
      BrowserToolbar& owner;
    };
    // Parented to the tool button, so the filter is deleted with it.
    tool->installEventFilter(new Tips(*this, tool));
  }
}

void BrowserToolbar::Remove(size_t index) {
  // Copied before erasing, so its actions can still be removed. `index` must be below the count:
  // TB_DELETEBUTTON checks it, and Clear passes only the last index.
  Button button = buttons_[index];
  buttons_.erase(buttons_.begin() + static_cast<std::ptrdiff_t>(index));
  if (button.arrow) {
    bar_.removeAction(button.arrow);
    delete button.arrow;
  }
  bar_.removeAction(button.action);
  delete button.action;
  // Once the last added button is gone the leading separator goes too, leaving the bar as the
  // browser built it.
  if (buttons_.empty() && first_added_) {
    bar_.removeAction(first_added_);
    delete first_added_;
    first_added_ = nullptr;
  }
}

std::string BrowserToolbar::TooltipOf(int id) const {
  if (!target_) return "";
  // lpszText starts at the struct's own szText buffer; the target either fills szText or points
  // lpszText elsewhere.
  TOOLTIPTEXTA tip{};
  tip.hdr.hwndFrom = handle_;
  tip.hdr.idFrom = static_cast<UINT_PTR>(id);
  tip.hdr.code = TTN_NEEDTEXTA;
  tip.lpszText = tip.szText;
  SendMessageA(target_, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&tip));
  // A null lpszText falls back to szText. The length is bounded by szText's size while the text is
  // in the struct's buffer, and by 1024 characters otherwise, so an unterminated answer still
  // ends.
  const char* text = tip.lpszText ? tip.lpszText : tip.szText;
  return std::string(text, strnlen(text, text == tip.szText ? sizeof tip.szText : 1024));
}

void BrowserToolbar::Click(int id) {
  const Button* button = Find(id);
  if (!button || !target_) return;
  // A check button's mark is the view's to set (TB_CHECKBUTTON), not the click's.
  button->action->setChecked((button->data.fsState & TBSTATE_CHECKED) != 0);
  int command = id;
  // On the newer toolbar Properties (12) goes out as 1008 and Views (1021) as 1009; every other id
  // is sent as it is, with lParam 0.
  if (kind_ == ToolbarKind::kViews) {
    if (id == kPropertiesButton) command = kNewPropertiesCommand;
    if (id == kViewsButton) command = kNewViewsCommand;
  }
  SendMessageA(target_, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void BrowserToolbar::ClickArrow(int id) {
  const Button* button = Find(id);
  if (!button || !target_) return;
  NMTOOLBARA note{};
  note.hdr.hwndFrom = handle_;
  // idFrom is 0; the button's id travels in iItem, and tbButton carries its stored data with the
  // current check state.
  note.hdr.idFrom = 0;
  note.hdr.code = TBN_DROPDOWN;
  note.iItem = id;
  note.tbButton = button->data;
  // Where the button is on the screen, for the menu the view drops down below it.
  if (QWidget* widget = bar_.widgetForAction(button->action)) {
    const QPoint top_left = widget->mapToGlobal(QPoint(0, 0));
    note.rcButton = {top_left.x(), top_left.y(), top_left.x() + widget->width(), top_left.y() + widget->height()};
  }
  SendMessageA(target_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

LRESULT BrowserToolbar::Message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Accepted and ignored: TBBUTTON has one size here.
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBITMAP: {
      const auto* bitmap = reinterpret_cast<const TBADDBITMAP*>(lparam);
      // Only the common controls' small standard and view bitmaps are known; a null pointer,
      // another module or another bitmap gives -1.
      if (!bitmap || bitmap->hInst != HINST_COMMCTRL) return -1;
      Bitmap kind;
      int count;
      if (bitmap->nID == IDB_STD_SMALL_COLOR) {
        kind = Bitmap::kStandard, count = kStandardImages;
      } else if (bitmap->nID == IDB_VIEW_SMALL_COLOR) {
        kind = Bitmap::kView, count = kViewImages;
      } else {
        return -1;
      }
      // Every call appends the whole set and returns the old count as its base: view then standard
      // gives 0 and 13, and adding a bitmap twice gives it a second base.
      const auto base = static_cast<LRESULT>(images_.size());
      for (int i = 0; i < count; ++i) images_.emplace_back(kind, i);
      return base;
    }
    case TB_ADDBUTTONSA: {
      const auto* buttons = reinterpret_cast<const TBBUTTON*>(lparam);
      if (!buttons) return FALSE;
      // wparam is the count; buttons keep their order, and a count of 0 still returns TRUE.
      for (WPARAM i = 0; i < wparam; ++i) Add(buttons[i]);
      return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ISBUTTONCHECKED: {
      Button* button = Find(static_cast<int>(wparam));
      // An unknown id gives FALSE for TB_CHECKBUTTON and -1 for TB_ISBUTTONCHECKED.
      if (!button) return message == TB_CHECKBUTTON ? FALSE : -1;
      if (message == TB_ISBUTTONCHECKED) return (button->data.fsState & TBSTATE_CHECKED) ? TRUE : FALSE;
      const bool check = LOWORD(lparam) != 0;
      // The mark is kept in fsState, which Click restores after Qt toggles it.
      button->data.fsState = static_cast<BYTE>(check ? button->data.fsState | TBSTATE_CHECKED
                                                     : button->data.fsState & ~TBSTATE_CHECKED);
      // Made checkable here, so a plain button can show a mark the view sets.
      button->action->setCheckable(true);
      button->action->setChecked(check);
      return TRUE;
    }
    // Counts added buttons and separators; the browser's own actions and the leading separator are
    // not counted.
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(buttons_.size());
    // wparam is an index into the added buttons, separators included, not a command id.
    case TB_DELETEBUTTON:
      if (wparam >= buttons_.size()) return FALSE;
      Remove(wparam);
      return TRUE;
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(extended_style_);
    case TB_SETEXTENDEDSTYLE: {
      const DWORD previous = extended_style_;
      // The new style applies only to buttons added after it.
      extended_style_ = static_cast<DWORD>(lparam);
      return static_cast<LRESULT>(previous);
    }
    // The geometry is in the bar's coordinates, which the constructor made the toolbar window's; a
    // button with an arrow reports both as one rectangle.
    case TB_GETRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      const Button* button = Find(static_cast<int>(wparam));
      QWidget* widget = button ? bar_.widgetForAction(button->action) : nullptr;
      if (!rect || !widget) return FALSE;
      QRect place = widget->geometry();
      if (QWidget* arrow = button->arrow ? bar_.widgetForAction(button->arrow) : nullptr) {
        place = place.united(arrow->geometry());
      }
      *rect = {place.left(), place.top(), place.right() + 1, place.bottom() + 1};
      return TRUE;
    }
    default: return 0;
  }
}

}  // namespace emberbox::explorer
