// TEmberboxView: the bin's view object, which the bin folder hands the browser for IID_IShellView. It
// owns the view window (the TView form), places it in the browser's window, and is the view's only
// channel to the browser: it merges the view's buttons into the browser's toolbar, splits the status
// bar into two parts, hands the browser the shared menu (browser_menus.h) and takes it back, and turns
// the browser's key presses into view commands.
//
// What the browser must do: answer GetWindow with a window of this process (the view window becomes
// its child), GetControlWindow(FCW_TOOLBAR) with its toolbar window (which answers
// TB_GETEXTENDEDSTYLE; bit TBSTYLE_EX_DRAWDDARROWS makes it the newer toolbar with one Views button
// instead of four view-mode buttons), SendControlMsg for FCW_TOOLBAR and FCW_STATUS, InsertMenusSB with
// popups whose item ids are FCIDM_MENU_FILE/EDIT/VIEW/HELP, SetMenuSB, RemoveMenusSB, SetStatusTextSB,
// SetToolbarItems and OnViewWindowActive. Pointers travel in lParam: TB_ADDBITMAP a TBADDBITMAP (the
// answer is the first image's index), SB_SETPARTS an int[wParam] of right edges ({150, -1}),
// SB_SETTEXTA the text of part wParam, TB_GETRECT (sent to the toolbar window) a RECT the toolbar
// fills with the button's place in screen coordinates, where the Views drop-down opens.
// It sends the view window WM_COMMAND, WM_NOTIFY (TBN_DROPDOWN with an NMTOOLBARA, TTN_NEEDTEXTA
// with a TOOLTIPTEXTA), WM_INITMENUPOPUP, WM_MENUSELECT and WM_SETFOCUS (when the view gets the
// focus), calls Refresh (or sends the view window WM_SETTINGCHANGE) on its refresh command, and passes
// key presses to TranslateAccelerator. Drops on the view window go to the target registered on it
// (RegisteredDropTarget, drop_registration.h).
//
// Every method runs on the browser window's thread; no error leaves one.
#pragma once

#include <memory>

#include "platform/com/com_object.h"
#include "platform/com/drop_target.h"
#include "platform/shell/shell_view.h"
#include "view/view_commands.h"

namespace emberbox::shell {
class TEmberboxFolder;
}

namespace emberbox::view {

class TView;

// The command id of the view-mode toolbar button checked last, shared by every view of the process;
// 0 before any.
extern int LastViewButton;

class TEmberboxView : public platform::Implements<platform::TInterfacedObject, IShellView> {
 public:
  // A view of `folder`, which it holds (counted) for its whole life, so that a browser that lets go
  // of the folder early leaves the view's refills working. No reference yet; null when the shell's
  // allocator cannot be had.
  static TEmberboxView* Create(shell::TEmberboxFolder* folder);

  // The view window; null before CreateViewWindow and after DestroyViewWindow. S_OK.
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter_mode) override;
  // WM_KEYDOWN of Delete: shreds the selection (asking first), S_OK. Ctrl+A: selects every item and
  // still answers E_NOTIMPL. Anything else, or no view window: E_NOTIMPL.
  HRESULT TranslateAccelerator(LPMSG message) override;
  HRESULT EnableModeless(BOOL enable) override;
  // A state other than the last one: the shared menu is given back; an active state builds a new
  // one and writes the status texts, SVUIA_DEACTIVATE makes the view window deaf to commands. S_OK.
  HRESULT UIActivate(UINT state) override;
  // Refills the list. S_OK.
  HRESULT Refresh() override;
  // Makes the view window as a child of the browser's window at `place`, fills the list, merges the
  // toolbar, splits the status bar, registers the bin's drop target on the window and sets the list
  // style from `settings`. S_OK; E_UNEXPECTED when no window came out or a step failed.
  HRESULT CreateViewWindow(IShellView* previous, LPCFOLDERSETTINGS settings, IShellBrowser* browser, RECT* place,
                           HWND* window) override;
  // Revokes the drop target, releases the browser and frees the form. S_OK.
  HRESULT DestroyViewWindow() override;
  // The list's style as a view mode, with FWF_AUTOARRANGE. E_NOTIMPL without a view window.
  HRESULT GetCurrentInfo(LPFOLDERSETTINGS settings) override;
  HRESULT AddPropertySheetPages(DWORD reserved, LPFNSVADDPROPSHEETPAGE add_page, LPARAM lparam) override;
  HRESULT SaveViewState() override;
  HRESULT SelectItem(LPCITEMIDLIST item, UINT flags) override;
  HRESULT GetItemObject(UINT item, REFIID riid, void** object) override;

  // For the view window.
  void FillList();
  // Checks the toolbar's button of the current style (the older toolbar only).
  void UpdateViewButtons();
  // Gives the shared menu back to the browser and destroys it.
  void ReleaseSharedMenu();
  // Releases the shared menu and builds a new one from the list's selection and items.
  void RebuildSharedMenu();
  void UpdateMenuStates();
  bool HasSharedMenu() const { return menu_ != nullptr; }
  bool NewToolbar() const { return new_toolbar_; }
  TView* Form() const { return form_.get(); }

 private:
  TEmberboxView(shell::TEmberboxFolder* folder, IMalloc* malloc);
  ~TEmberboxView() override;

  void MergeToolbar();
  void SetupStatusBar();

  UINT view_mode_ = 0;
  UINT folder_flags_ = 0;
  IShellBrowser* browser_ = nullptr;
  shell::TEmberboxFolder* folder_;
  HWND browser_window_ = nullptr;
  IMalloc* malloc_;
  IDropTarget* drop_target_ = nullptr;
  HMENU menu_ = nullptr;
  UINT ui_state_ = SVUIA_DEACTIVATE;
  bool new_toolbar_ = false;
  bool com_initialized_ = false;  // balanced when the window goes
  std::unique_ptr<TView> form_;
};

// Lets the bin folder hand out this view for IID_IShellView. Called when the module starts.
void InstallShellView();

}  // namespace emberbox::view
