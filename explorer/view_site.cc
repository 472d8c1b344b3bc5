/*
 * Hosts a shell view object inside a Qt browser window. ViewSite owns the view and its folder, and
 * gives the view a ShellBrowser through which it merges menus, sets status text and reaches the
 * toolbar and status controls. Host replaces any earlier view, and Release undoes hosting step by
 * step. An application-wide event filter passes some keys from the host's widgets to the view.
 */
#include "explorer/view_site.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "platform/com/com_object.h"
#include "platform/com/utf_conversion.h"
#include "platform/shell/desktop_drop.h"
#include "platform/shell/shell_desktop.h"
#include "platform/ui/qt/key_state.h"
#include "platform/ui/qt/qt_backend.h"
#include "store/desktop_bin_item.h"

namespace emberbox::explorer {

// The browser object a hosted view holds. It outlives the site when the view keeps a reference
// longer; then it answers E_FAIL.
class ShellBrowser : public platform::Implements<platform::TInterfacedObject, IShellBrowser> {
 public:
  explicit ShellBrowser(ViewSite* site) : site_(site) {}
  // After this, every call that needs the site fails with E_FAIL, even while the view still holds
  // the object.
  void Forget() { site_ = nullptr; }

  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    if (!site_) return E_FAIL;
    *window = site_->browser_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override {
    if (!site_) return E_FAIL;
    if (!IsMenu(shared)) return E_INVALIDARG;
    InsertBrowserMenus(shared, site_->state_);
    if (widths) {
      // File; Edit and View; Help: the container's groups.
      widths->width[0] = 1;
      widths->width[2] = 2;
      widths->width[4] = 1;
    }
    return S_OK;
  }
  HRESULT SetMenuSB(HMENU shared, HOLEMENU, HWND) override {
    if (!site_) return E_FAIL;
    // A null or no-longer-valid menu puts the site's own menu back.
    site_->menus_.Show(shared && IsMenu(shared) ? shared : site_->own_menu_);
    return S_OK;
  }
  HRESULT RemoveMenusSB(HMENU shared) override {
    if (!site_) return E_FAIL;
    if (!IsMenu(shared)) return E_INVALIDARG;
    RemoveBrowserMenus(shared);
    // The site's menu returns only when the removed menu is the one shown.
    if (site_->menus_.shown() == shared) site_->menus_.Show(site_->own_menu_);
    return S_OK;
  }
  HRESULT SetStatusTextSB(const WCHAR* text) override {
    if (!site_) return E_FAIL;
    site_->status_.ShowTransient(text ? platform::WideToUtf8(text) : std::string());
    return S_OK;
  }
  HRESULT EnableModelessSB(BOOL) override { return S_OK; }
  HRESULT TranslateAcceleratorSB(LPMSG, WORD) override { return S_FALSE; }
  HRESULT BrowseObject(LPCITEMIDLIST, UINT) override { return E_NOTIMPL; }
  HRESULT GetViewStateStream(DWORD, IUnknown** stream) override {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetControlWindow(UINT id, HWND* window) override {
    if (!window) return E_POINTER;
    *window = Control(id);
    return *window ? S_OK : E_FAIL;
  }
  HRESULT SendControlMsg(UINT id, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
    HWND control = Control(id);
    if (!control) return E_FAIL;
    const LRESULT answer = SendMessageA(control, message, wparam, lparam);
    if (result) *result = answer;
    return S_OK;
  }
  HRESULT QueryActiveShellView(IShellView** view) override {
    if (!view) return E_POINTER;
    *view = site_ ? site_->view_ : nullptr;
    if (!*view) return E_FAIL;
    (*view)->AddRef();
    return S_OK;
  }
  HRESULT OnViewWindowActive(IShellView*) override { return site_ ? S_OK : E_FAIL; }
  HRESULT SetToolbarItems(LPTBBUTTONSB buttons, UINT count, UINT) override {
    HWND toolbar = Control(FCW_TOOLBAR);
    if (!toolbar) return E_FAIL;
    if (!buttons && count) return E_INVALIDARG;
    return SendMessageA(toolbar, TB_ADDBUTTONSA, count, reinterpret_cast<LPARAM>(buttons)) ? S_OK : E_FAIL;
  }

 protected:
  void* GetInterface(REFIID riid) override {
    // IOleWindow, the base of IShellBrowser, is answered with this same object.
    if (IsEqualIID(riid, IID_IOleWindow)) return static_cast<IOleWindow*>(this);
    return Implements::GetInterface(riid);
  }

 private:
  // Only the toolbar and status ids map to controls; other ids, and a forgotten site, give null.
  HWND Control(UINT id) const {
    if (!site_) return nullptr;
    if (id == FCW_TOOLBAR) return site_->toolbar_.handle();
    if (id == FCW_STATUS) return site_->status_.handle();
    return nullptr;
  }

  ViewSite* site_;
};

// Both out pointers are nulled first, so any failure leaves them null. The bin's id is freed once
// bound, and on success the caller owns one reference to each.
HRESULT CreateBinView(HWND owner, IShellFolder** folder, IShellView** view) {
  if (!folder || !view) return E_POINTER;
  *folder = nullptr;
  *view = nullptr;
  LPITEMIDLIST bin = store::FindBinItemID();
  if (!bin) return E_FAIL;
  IShellFolder* bound = nullptr;
  HRESULT hr = platform::BindToDesktopItem(bin, IID_IShellFolder, reinterpret_cast<void**>(&bound));
  ILFree(bin);
  if (FAILED(hr)) return hr;
  hr = bound->CreateViewObject(owner, IID_IShellView, reinterpret_cast<void**>(view));
  if (FAILED(hr)) {
    *view = nullptr;
    bound->Release();
    return hr;
  }
  *folder = bound;
  return S_OK;
}

ViewSite::ViewSite(HWND browser, QToolBar& toolbar, QStatusBar& status, QMenuBar& menu_bar, QWidget& host,
                   ToolbarKind kind, std::function<void(UINT)> browser_command)
    : browser_(browser),
      host_(host),
      toolbar_(toolbar, browser, kind),
      status_(status, browser),
      menus_(menu_bar, std::move(browser_command), [this](const std::string& text) {
        if (text.empty()) {
          status_.ClearTransient();
        } else {
          status_.ShowTransient(text);
        }
      }) {
  state_.toolbar = kind;
  // The site holds one reference of its own, given back in the destructor.
  site_ = new ShellBrowser(this);
  site_->AddRef();
  platform::ui::qt::SetHostWidget(browser_, &host_);
  SetMenuState(state_);
  // Installed on the whole application, so key presses of any widget inside the host reach
  // eventFilter.
  qApp->installEventFilter(this);
}

// The filter goes first, and the view is released while the site can still answer it. The browser
// object is detached before its reference is dropped, since a view may still hold it.
ViewSite::~ViewSite() {
  qApp->removeEventFilter(this);
  Release();
  platform::ui::qt::SetHostWidget(browser_, nullptr);
  site_->Forget();
  site_->Release();
  if (own_menu_) DestroyMenu(own_menu_);
}

IShellBrowser* ViewSite::browser() const { return site_; }

// The new menu is built before the old one is destroyed. It is shown when no view is hosted, when
// the old own menu was shown, or when nothing is shown, so a view's merged menu stays up.
void ViewSite::SetMenuState(const BrowserMenuState& state) {
  state_ = state;
  HMENU old = own_menu_;
  own_menu_ = CreateMenu();
  InsertBrowserMenus(own_menu_, state_);
  if (!view_ || menus_.shown() == old || !menus_.shown()) menus_.Show(own_menu_);
  if (old) DestroyMenu(old);
}

bool ViewSite::Host(IShellView* view, IUnknown* folder, UINT view_mode) {
  // Any earlier view goes first, so at most one is hosted; a null view leaves none.
  Release();
  if (!view) return false;
  // OLE is started once while a view is hosted, and ended by Release.
  if (!ole_) ole_ = SUCCEEDED(OleInitialize(nullptr));
  view_ = view;
  view_->AddRef();
  folder_ = folder;
  if (folder_) folder_->AddRef();
  const FOLDERSETTINGS settings{view_mode, 0};
  RECT place{0, 0, host_.width(), host_.height()};
  HWND window = nullptr;
  const HRESULT hr = view_->CreateViewWindow(nullptr, &settings, site_, &place, &window);
  // On failure, everything taken above is handed back and the controls are emptied, leaving the
  // site as it is with no view.
  if (FAILED(hr) || !window) {
    view_->DestroyViewWindow();
    view_->Release();
    view_ = nullptr;
    if (folder_) folder_->Release();
    folder_ = nullptr;
    toolbar_.Clear();
    status_.Reset();
    return false;
  }
  view_window_ = window;
  toolbar_.SetTarget(window);
  menus_.SetTarget(window);
  view_->UIActivate(SVUIA_ACTIVATE_FOCUS);
  // The focus goes to the view, as activating it with the focus says.
  for (QWidget* widget : host_.findChildren<QWidget*>()) {
    if (widget->isVisibleTo(&host_) && (widget->focusPolicy() & Qt::TabFocus)) {
      widget->setFocus();
      break;
    }
  }
  return true;
}

void ViewSite::Release() {
  if (view_) {
    // The pointer is kept in a local so the view is deactivated and its window destroyed before
    // the site's reference is dropped.
    IShellView* view = view_;
    view->UIActivate(SVUIA_DEACTIVATE);
    view->DestroyViewWindow();
    view_ = nullptr;
    view_window_ = nullptr;
    view->Release();
  }
  // The folder goes after its view.
  if (folder_) {
    folder_->Release();
    folder_ = nullptr;
  }
  toolbar_.Clear();
  status_.Reset();
  menus_.SetTarget(nullptr);
  menus_.Show(own_menu_);
  if (ole_) {
    OleUninitialize();
    ole_ = false;
  }
}

void ViewSite::Refresh() {
  if (view_window_) SendMessageA(view_window_, WM_SETTINGCHANGE, 0, 0);
}

bool ViewSite::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !view_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != &host_ && !host_.isAncestorOf(widget))) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  WPARAM virtual_key = 0;
  // Delete and Ctrl+A are the only keys passed on, as VK_DELETE and 'A'; others stay with Qt.
  if (key->key() == Qt::Key_Delete) virtual_key = VK_DELETE;
  if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) virtual_key = 'A';
  if (!virtual_key) return false;
  MSG message{view_window_, WM_KEYDOWN, virtual_key, 0, 0, 0, 0};
  platform::ui::qt::KeyEventScope scope(key->modifiers());
  // The key is consumed only when the view translates it (S_OK); otherwise Qt handles it as usual.
  return view_->TranslateAccelerator(&message) == S_OK;
}

}  // namespace emberbox::explorer
