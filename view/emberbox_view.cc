/*
 * Implements the bin's IShellView. Create makes an object holding the folder and the shell
 * allocator. CreateViewWindow takes a counted browser reference, builds the TView form in the
 * browser's window, fills it, merges toolbar buttons, splits the status bar and registers a drop
 * target. DestroyViewWindow undoes this in reverse. The shared menu handle lives in menu_ and is
 * always given back through ReleaseSharedMenu before a rebuild, an activation change or
 * destruction.
 */
#include "view/emberbox_view.h"

#include "platform/com/drop_registration.h"
#include "platform/com/task_allocator.h"
#include "restore/drag_staging.h"
#include "shell/drop_shred.h"
#include "shell/emberbox_folder.h"
#include "view/browser_menus.h"
#include "view/view_form.h"

namespace emberbox::view {

// UpdateViewButtons unchecks this before checking the new style's button, so one button stays
// checked even when a later view replaces an earlier one.
int LastViewButton = 0;

namespace {

// The toolbar button of each style (the older toolbar's view-mode buttons).
constexpr int kStyleButtons[] = {2, 3, 4, 5};

TBBUTTON Button(int image, int command, BYTE style = TBSTYLE_BUTTON) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = command;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = style;
  // -1 gives the button no text label.
  button.iString = -1;
  return button;
}

}  // namespace

TEmberboxView* TEmberboxView::Create(shell::TEmberboxFolder* folder) {
  IMalloc* malloc = nullptr;
  // Without the shell allocator no object is made, and no reference is taken on the folder.
  if (FAILED(SHGetMalloc(&malloc)) || !malloc) return nullptr;
  return new TEmberboxView(folder, malloc);
}

TEmberboxView::TEmberboxView(shell::TEmberboxFolder* folder, IMalloc* malloc) : folder_(folder), malloc_(malloc) {
  // Balanced by the Release in the destructor.
  folder_->AddRef();
}

TEmberboxView::~TEmberboxView() {
  // The form goes first, and the menu is given back while browser_ is still held, because
  // ReleaseSharedMenu needs the browser for RemoveMenusSB.
  form_.reset();
  ReleaseSharedMenu();
  if (browser_) browser_->Release();
  if (drop_target_) drop_target_->Release();
  malloc_->Release();
  folder_->Release();
}

HRESULT TEmberboxView::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = form_ ? form_->Handle() : nullptr;
  return S_OK;
}

HRESULT TEmberboxView::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT TEmberboxView::TranslateAccelerator(LPMSG message) {
  if (!message || message->message != WM_KEYDOWN || !form_) return E_NOTIMPL;
  return platform::ComCall([&]() -> HRESULT {
    if (message->wParam == VK_DELETE) {
      form_->Shred1Click();
      return S_OK;
    }
    // GetKeyState is negative while the key is down. E_NOTIMPL lets the browser still see Ctrl+A.
    if ((message->wParam == 'A' || message->wParam == 'a') && GetKeyState(VK_CONTROL) < 0) {
      for (int i = 0; i < form_->LVShred.item_count(); ++i) form_->LVShred.SetSelected(i, true);
    }
    return E_NOTIMPL;
  });
}

HRESULT TEmberboxView::EnableModeless(BOOL) { return E_NOTIMPL; }

HRESULT TEmberboxView::UIActivate(UINT state) {
  // Only the low byte is compared and stored, so state bits above it never count as a new state.
  const UINT low = state & 0xFF;
  if (low == ui_state_) return S_OK;
  platform::ComCall([&]() -> HRESULT {
    // The menu is released on every change. In the test, the active states' LVShredSelectItem call
    // is followed by a new menu and new status texts.
    ReleaseSharedMenu();
    if (form_) {
      if (low != SVUIA_DEACTIVATE) {
        form_->LVShredSelectItem(nullptr, false);
      } else {
        // After FormClose, RebuildSharedMenu sees Closing() and hands the browser no menu.
        form_->FormClose();
      }
    }
    return S_OK;
  });
  ui_state_ = low;
  return S_OK;
}

HRESULT TEmberboxView::Refresh() {
  platform::ComCall([&]() -> HRESULT {
    FillList();
    return S_OK;
  });
  return S_OK;
}

HRESULT TEmberboxView::CreateViewWindow(IShellView*, LPCFOLDERSETTINGS settings, IShellBrowser* browser, RECT* place,
                                        HWND* window) {
  if (!settings || !browser || !window) return E_INVALIDARG;
  *window = nullptr;
  view_mode_ = settings->ViewMode;
  folder_flags_ = settings->fFlags;
  // A second CreateViewWindow releases the earlier browser before holding the new one.
  if (browser_) browser_->Release();
  browser_ = browser;
  browser_->AddRef();
  browser_window_ = nullptr;
  // The result is not checked, so a browser that answers no window leaves browser_window_ null and
  // *window null; the remaining steps still run.
  browser_->GetWindow(&browser_window_);
  return platform::ComCall([&]() -> HRESULT {
    form_ = std::make_unique<TView>(this, browser_, browser_window_);
    *window = form_->Handle();
    if (place) form_->SetBounds({place->left, place->top, place->right - place->left, place->bottom - place->top});
    form_->Show();
    // The result is fixed here, but the fill, toolbar, status bar and drop target steps run either
    // way.
    const HRESULT result = *window ? S_OK : E_UNEXPECTED;

    // Items a drag out of an earlier view left staged (its process ended mid-drag) go back first.
    restore::PutBackStagedItems();
    FillList();
    MergeToolbar();
    SetupStatusBar();

    // The bin's drop target on the view window: items dropped into the open bin are sent to it.
    try {
      if (!drop_target_) {
        drop_target_ = new shell::TDropShred(nullptr);
        drop_target_->AddRef();
      }
      // Counted once per window and balanced by CoUninitialize in DestroyViewWindow; S_FALSE also
      // counts as success.
      if (!com_initialized_) com_initialized_ = SUCCEEDED(CoInitialize(nullptr));
      if (*window) RegisterDragDrop(*window, drop_target_);
    } catch (...) {
    }

    switch (view_mode_) {
      case FVM_ICON: form_->SetStyle(ViewStyle::kIcon); break;
      case FVM_SMALLICON: form_->SetStyle(ViewStyle::kSmallIcon); break;
      case FVM_LIST: form_->SetStyle(ViewStyle::kList); break;
      case FVM_DETAILS: form_->SetStyle(ViewStyle::kReport); break;
      // For example, mode 7 keeps the list style and checks button 4.
      default: break;  // the list style the form was made with
    }
    UpdateViewButtons();
    return result;
  });
}

HRESULT TEmberboxView::DestroyViewWindow() {
  platform::ComCall([&]() -> HRESULT {
    // Revoked while the form's handle still exists.
    if (form_ && form_->Handle()) RevokeDragDrop(form_->Handle());
    ReleaseSharedMenu();
    // browser_ is cleared before the form goes, and the reference is released only after it.
    IShellBrowser* browser = browser_;
    browser_ = nullptr;
    form_.reset();
    if (browser) browser->Release();
    if (com_initialized_) CoUninitialize();
    com_initialized_ = false;
    return S_OK;
  });
  return S_OK;
}

HRESULT TEmberboxView::GetCurrentInfo(LPFOLDERSETTINGS settings) {
  if (!form_) return E_NOTIMPL;
  if (!settings) return E_POINTER;
  // Styles 0 to 3 added to FVM_ICON (1) give modes 1 to 4, e.g. report 3 gives FVM_DETAILS 4.
  settings->ViewMode = FVM_ICON + static_cast<UINT>(form_->Style());
  settings->fFlags = FWF_AUTOARRANGE;
  return S_OK;
}

HRESULT TEmberboxView::AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) { return E_NOTIMPL; }
HRESULT TEmberboxView::SaveViewState() { return E_NOTIMPL; }
HRESULT TEmberboxView::SelectItem(LPCITEMIDLIST, UINT) { return E_NOTIMPL; }
HRESULT TEmberboxView::GetItemObject(UINT, REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOTIMPL;
}

void TEmberboxView::FillList() {
  if (form_) form_->FillList();
}

void TEmberboxView::MergeToolbar() {
  HWND toolbar = nullptr;
  browser_->GetControlWindow(FCW_TOOLBAR, &toolbar);
  form_->toolbar_window = toolbar;
  new_toolbar_ = toolbar && (SendMessageA(toolbar, TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DRAWDDARROWS) != 0;

  LRESULT view_base = 0, standard_base = 0;
  browser_->SendControlMsg(FCW_TOOLBAR, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0, nullptr);
  TBADDBITMAP views{HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR};
  // Each answer is the index of the bitmap's first image; with an answer of 20, the large-icons
  // button uses image 20 + VIEW_LARGEICONS.
  browser_->SendControlMsg(FCW_TOOLBAR, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&views), &view_base);
  TBADDBITMAP standard{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  browser_->SendControlMsg(FCW_TOOLBAR, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard), &standard_base);

  const int view = static_cast<int>(view_base), std_base = static_cast<int>(standard_base);
  // Six slots: Properties, a separator and up to four view buttons; the newer toolbar uses only
  // three.
  TBBUTTON buttons[6];
  UINT count = 0;
  buttons[count++] = Button(std_base + STD_PROPERTIES, 12);
  buttons[count++] = Button(0, 0, TBSTYLE_SEP);
  if (new_toolbar_) {
    buttons[count++] = Button(view + VIEW_VIEWMENU, kNextStyleCommand);
  } else {
    buttons[count++] = Button(view + VIEW_LARGEICONS, 2);
    buttons[count++] = Button(view + VIEW_SMALLICONS, 3);
    buttons[count++] = Button(view + VIEW_LIST, 4);
    buttons[count++] = Button(view + VIEW_DETAILS, 5);
  }
  // The block the browser gets comes from the shell's allocator and goes back to it after the call.
  auto* block = static_cast<TBBUTTON*>(malloc_->Alloc(sizeof buttons));
  if (block) {
    std::copy(buttons, buttons + count, block);
    try {
      browser_->SetToolbarItems(block, count, FCT_MERGE);
    } catch (...) {
    }
  }
  UpdateViewButtons();
  malloc_->Free(block);
}

void TEmberboxView::UpdateViewButtons() {
  if (new_toolbar_ || !browser_ || !form_) return;
  // lParam 0 unchecks the previous button before the current one is checked.
  if (LastViewButton != 0) {
    browser_->SendControlMsg(FCW_TOOLBAR, TB_CHECKBUTTON, static_cast<WPARAM>(LastViewButton), 0, nullptr);
  }
  const int current = kStyleButtons[static_cast<int>(form_->Style())];
  browser_->SendControlMsg(FCW_TOOLBAR, TB_CHECKBUTTON, static_cast<WPARAM>(current), 1, nullptr);
  LastViewButton = current;
}

void TEmberboxView::SetupStatusBar() {
  browser_->SendControlMsg(FCW_STATUS, SB_SIMPLE, FALSE, 0, nullptr);
  // The first part ends at x 150; -1 stretches the second to the bar's right edge.
  int edges[2] = {150, -1};
  browser_->SendControlMsg(FCW_STATUS, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges), nullptr);
}

void TEmberboxView::ReleaseSharedMenu() {
  if (!menu_) return;
  // Without a browser the menu is still destroyed.
  if (browser_) browser_->RemoveMenusSB(menu_);
  DestroyMenu(menu_);
  menu_ = nullptr;
}

void TEmberboxView::RebuildSharedMenu() {
  ReleaseSharedMenu();
  // A deactivated view hands the browser no menu: its window runs no command any more.
  if (!browser_ || !form_ || form_->Closing()) return;
  // Any selection enables Restore and Emberize selected, and any item enables Emberize all.
  menu_ = BuildSharedMenu(browser_, form_->LVShred.selected_count() > 0, form_->LVShred.item_count());
}

void TEmberboxView::UpdateMenuStates() {
  if (menu_ && form_) view::UpdateMenuStates(menu_, form_->Style(), form_->LVShred.item_count());
}

namespace {

IUnknown* MakeShellView(shell::TEmberboxFolder* folder) {
  TEmberboxView* view = TEmberboxView::Create(folder);
  // The pointer goes out through the IShellView base, and a failed Create passes null on.
  return view ? static_cast<IShellView*>(view) : nullptr;
}

}  // namespace

void InstallShellView() { shell::SetShellViewMaker(&MakeShellView); }

}  // namespace emberbox::view
