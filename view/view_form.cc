#include "view/view_form.h"

#include <cstring>

#include "platform/com/utf_conversion.h"
#include "platform/files/find_file.h"
#include "platform/files/file_time.h"
#include "platform/files/host_names.h"
#include "platform/ui/property_sheet.h"
#include "restore/bin_icon.h"
#include "restore/drag_tidy.h"
#include "restore/restore_items.h"
#include "shred/view_shred.h"
#include "store/bin_folder_entries.h"
#include "store/bin_listing.h"
#include "store/file_services.h"
#include "store/index_file.h"
#include "view/emberbox_view.h"
#include "view/item_columns.h"
#include "view/status_texts.h"

namespace emberbox::view {

namespace {

using namespace platform::ui;
using enum platform::ui::ControlKind;

constexpr ControlProperties kRadio{.radio_item = true, .group_index = 1};

// Timer1: the tidy step a second after a drop, and its looks at an open question every half second.
constexpr int kTidyDelay = 1000;
constexpr int kDialogCheckInterval = 500;

constexpr ControlLayout kViewItems[] = {
    {kMenuItem, "Largeicons1", {}, "La&rge icons", kRadio},
    {kMenuItem, "smallicons1", {}, "S&mall icons", kRadio},
    {kMenuItem, "list1", {}, "&List", kRadio},
    {kMenuItem, "report1", {}, "&Details", kRadio},
};

// A caption of "-" makes a separator.
constexpr ControlLayout kItemMenu[] = {
    {kMenuItem, "View1", {}, "&View", {}, kViewItems},
    {kMenuItem, "N2", {}, "-"},
    {kMenuItem, "Shred1", {}, "Emberize &selected", {.shortcut = "Del"}},
    {kMenuItem, "EmptyEmberbox1", {}, "Emberize &all"},
    {kMenuItem, "N1", {}, "-"},
    {kMenuItem, "Restore1", {}, "R&estore"},
    {kMenuItem, "N3", {}, "-"},
    {kMenuItem, "Properties1", {}, "P&roperties...", {.is_default = true}},
};

// The Views drop-down's items, each with the hint the status bar shows while it is highlighted.
constexpr ControlProperties ViewsItem(const char* hint) {
  return {.radio_item = true, .group_index = 1, .hint = hint};
}
constexpr ControlLayout kViewsMenu[] = {
    {kMenuItem, "L1", {}, "La&rge icons", ViewsItem("View as large icons")},
    {kMenuItem, "S1", {}, "S&mall icons", ViewsItem("View as small icons")},
    {kMenuItem, "L2", {}, "&List", ViewsItem("View as list")},
    {kMenuItem, "R2", {}, "&Report", ViewsItem("View as report")},
};

constexpr ControlLayout kControls[] = {
    {kListView, "LVShred", {0, 0, 464, 234}, "", {.popup_menu = "PM", .multi_select = true, .sort_by_caption = true}},
    {kPopupMenu, "PM", {}, "", {}, kItemMenu},
    {kPopupMenu, "PMView", {}, "", {}, kViewsMenu},
    {kTimer, "Timer1", {}, "", {.interval = kTidyDelay}},
};

constexpr FormLayout kLayout{"TView", "", 464, 234, kControls};

constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_CLOSE = 0x0010;



// Checks `item` and clears the other radio items of its menu.
void CheckRadio(Control& item) {
  for (const auto& sibling : item.parent()->children()) {
    if (sibling->radio_item && sibling->group_index == item.group_index) sibling->SetChecked(sibling.get() == &item);
  }
}

// What a list item's data holds: its record's texts and numbers (a record's fixed fields would hold
// a kilobyte per row, mostly zeros; its display name is its original path's last part) and its file's
// bytes.
struct ListedRecord {
  std::string original_path, stored_path, type_name;
  std::int32_t size = -1, icon_index = 0;
  std::int64_t bytes = -1;
};

// The date column of a stored file: its last-write time as an MS-DOS date and time, read without
// time-zone conversion ("" when it does not convert).
std::string DateText(const FILETIME& last_write) {
  WORD dos_date, dos_time;
  if (!FileTimeToDosDateTime(&last_write, &dos_date, &dos_time)) return "";
  return ShortDateTimeText(SplitDosDateTime(dos_date, dos_time));
}

// Whether a stored item is a file, with its date column and its bytes: from the bin folders as read
// for this fill, or, for an item they did not hold, looked up on its own. False for a folder or an
// item that cannot be found.
bool LookUpStoredFile(const store::BinFolderEntries& entries, const std::string& stored, std::string* date,
                      std::int64_t* bytes) {
  if (const platform::FolderEntry* entry = entries.Known(stored)) {
    if (entry->is_folder) return false;
    *bytes = static_cast<std::int64_t>(entry->size);
    *date = DateText(entry->last_write);
    return true;
  }
  if (!store::IsExistingFile(stored.c_str())) return false;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(stored.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  *bytes = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  *date = DateText(data.ftLastWriteTime);
  return true;
}

std::string Field(const char (&field)[260]) { return std::string(field, strnlen(field, sizeof field)); }

}  // namespace

TView::TView(TEmberboxView* view, IShellBrowser* browser, HWND parent)
    : Form(kLayout),
      LVShred(AsListView((*this)["LVShred"])),
      PM((*this)["PM"]),
      PMView((*this)["PMView"]),
      Timer1((*this)["Timer1"]),
      Largeicons1((*this)["Largeicons1"]),
      smallicons1((*this)["smallicons1"]),
      list1((*this)["list1"]),
      report1((*this)["report1"]),
      Shred1((*this)["Shred1"]),
      EmptyEmberbox1((*this)["EmptyEmberbox1"]),
      Restore1((*this)["Restore1"]),
      Properties1((*this)["Properties1"]),
      L1((*this)["L1"]),
      S1((*this)["S1"]),
      L2((*this)["L2"]),
      R2((*this)["R2"]),
      browser_(browser),
      view_(view) {
  browser_->AddRef();
  view_->AddRef();
  LVShred.SetColumns({{"Name", 125}, {"Original location", 150}, {"Date Deleted", 130}, {"Type", 100},
                      {"Size", 40, true}});
  report1.SetChecked(true);
  Timer1.SetEnabled(false);

  LVShred.OnSelectItem = [this](ListView& list, int index, bool selected) {
    LVShredSelectItem(&list.items()[static_cast<size_t>(index)], selected);
  };
  LVShred.OnDblClick = [this](ListView&) { LVShredDblClick(); };
  LVShred.OnResize = [this](ListView&) { LVShredResize(); };
  LVShred.OnMouseDown = [this](ListView&, const MouseEvent& e) { LVShredMouseDown(e); };
  LVShred.OnMouseMove = [this](ListView&, const MouseEvent& e) { LVShredMouseMove(e); };
  LVShred.OnMouseUp = [this](ListView&, const MouseEvent& e) { LVShredMouseUp(e); };
  PM.OnPopup = [this](Control&) { PMPopup(); };
  PMView.OnHighlight = [this](Control&, Control* item) { ShowHint(item ? item->hint : ""); };
  OnActivate = [this](Form&) { FormActivate(); };
  Largeicons1.OnClick = [this](Control& c) { StyleMenuClick(c, ViewStyle::kIcon); };
  smallicons1.OnClick = [this](Control& c) { StyleMenuClick(c, ViewStyle::kSmallIcon); };
  list1.OnClick = [this](Control& c) { StyleMenuClick(c, ViewStyle::kList); };
  report1.OnClick = [this](Control& c) { StyleMenuClick(c, ViewStyle::kReport); };
  L1.OnClick = [this](Control&) { SetStyle(ViewStyle::kIcon); };
  S1.OnClick = [this](Control&) { SetStyle(ViewStyle::kSmallIcon); };
  L2.OnClick = [this](Control&) { SetStyle(ViewStyle::kList); };
  R2.OnClick = [this](Control&) { SetStyle(ViewStyle::kReport); };
  Shred1.OnClick = [this](Control&) { Shred1Click(); };
  EmptyEmberbox1.OnClick = [this](Control&) { EmptyEmberbox1Click(); };
  Restore1.OnClick = [this](Control&) { Restore1Click(); };
  Properties1.OnClick = [this](Control&) { Properties1Click(); };
  Timer1.OnTimer = [this](Control&) { Timer1Timer(); };

  window_ = platform::CreateChildWindow(parent, [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return WndProc(message, wparam, lparam);
  });
  if (window_) SetHostWindow(window_);
}

TView::~TView() {
  destroying_ = true;
  Hide();
  if (window_) DestroyWindow(window_);
  LVShred.OnSelectItem = nullptr;
  toolbar_window = nullptr;
  browser_->Release();
  view_->Release();
}

store::TShredItem TView::ItemOf(const ListItem& item) {
  const auto& listed = *static_cast<const ListedRecord*>(item.data.get());
  store::TShredItem record{};
  // The texts came from fields of the same size, so each fits again.
  store::SetShredField(record.OriginalPath, listed.original_path);
  store::SetShredField(record.StoredPath, listed.stored_path);
  store::SetShredField(record.DisplayName, store::DisplayNameOf(listed.original_path));
  store::SetShredField(record.TypeName, listed.type_name);
  record.Size = listed.size;
  record.IconIndex = listed.icon_index;
  return record;
}

std::int64_t TView::BytesOf(const ListItem& item) { return static_cast<const ListedRecord*>(item.data.get())->bytes; }

std::vector<BinRow> TView::SelectedRows() const {
  std::vector<BinRow> rows;
  for (const ListItem& item : LVShred.items()) {
    if (!item.selected) continue;
    const store::TShredItem& record = ItemOf(item);
    BinRow& row = rows.emplace_back();
    row.name = item.caption;
    row.original_path = store::TrimPath(Field(record.OriginalPath));
    row.stored_path = store::TrimPath(Field(record.StoredPath));
    row.type_name = Field(record.TypeName);
    row.icon_index = record.IconIndex;
    row.size = BytesOf(item);
    row.is_file = row.size >= 0;
  }
  return rows;
}

ViewStyle TView::Style() const { return static_cast<ViewStyle>(LVShred.view_style()); }

void TView::SetStyle(ViewStyle style) { LVShred.SetViewStyle(static_cast<platform::ui::ViewStyle>(style)); }

void TView::FillList() {
  LVShred.BeginUpdate();
  LVShred.Clear();
  sel_count_ = 0;
  sel_bytes_ = 0;
  item_count_ = 0;
  total_bytes_ = 0;
  try {
    // The items the bin folder's enumerator hands out, made as it makes them, from one read of the bin
    // folders that also gives each file's date and bytes: not a second read of every folder for those.
    store::BinFolderEntries entries;
    store::BinListing listing;
    store::ListBinPairs(&listing, entries.Lookup());
    LVShred.ReserveItems(listing.pairs.size());
    for (const store::BinPairView& pair : listing.pairs) {
      store::TShredItem record;
      store::MakeShredItem({std::string(pair.original_path), std::string(pair.stored_path)}, &record);
      store::FillShredItem(&record, entries);
      auto listed = std::make_shared<ListedRecord>();
      listed->original_path = Field(record.OriginalPath);
      listed->stored_path = Field(record.StoredPath);
      listed->type_name = Field(record.TypeName);
      listed->size = record.Size;
      listed->icon_index = record.IconIndex;
      ListItem item;
      item.caption = platform::HostNameOf(Field(record.DisplayName));
      item.image_index = record.IconIndex;
      std::string date;
      // The record holds the low 32 bits of the size only: a file past 2 GiB is measured anew.
      const bool file = LookUpStoredFile(entries, listed->stored_path, &date, &listed->bytes);
      if (file) {
        total_bytes_ += listed->bytes;
      } else {
        listed->bytes = -1;
      }
      // Location, date, type, size; each text is moved in, not copied.
      item.sub_items.reserve(4);
      item.sub_items.push_back(file ? ShownOriginalLocation(listed->original_path) : std::string());
      item.sub_items.push_back(std::move(date));
      item.sub_items.push_back(listed->type_name);
      item.sub_items.push_back(file ? SizeColumnText(listed->bytes) : std::string());
      item.data = std::move(listed);
      LVShred.AddItem(std::move(item));
    }
  } catch (...) {
    // The items added so far stay.
  }
  item_count_ = LVShred.item_count();
  LVShred.EndUpdate();
  LVShredSelectItem(nullptr, false);
}

void TView::LVShredSelectItem(const ListItem* item, bool selected) {
  if (destroying_) return;
  view_->RebuildSharedMenu();
  if (item) {
    const std::int64_t bytes = BytesOf(*item);
    const int sign = selected ? 1 : -1;
    sel_count_ += sign;
    if (bytes > 0) sel_bytes_ += sign * bytes;
  }
  if (sel_count_ < 0) sel_count_ = 0;
  if (sel_bytes_ < 0) sel_bytes_ = 0;
  WriteStatus();
}

void TView::WriteStatus() {
  const std::string count = CountStatusText(sel_count_, item_count_);
  const std::string size = SizeStatusText(sel_count_ < 1 ? total_bytes_ : sel_bytes_);
  browser_->SendControlMsg(FCW_STATUS, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(count.c_str()), nullptr);
  browser_->SendControlMsg(FCW_STATUS, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(size.c_str()), nullptr);
}

void TView::FormActivate() {
  if (destroying_) return;
  browser_->OnViewWindowActive(view_);
  LVShred.SetFocus();
  LVShred.Resized();
}

void TView::ShowHint(const std::string& hint) {
  // An empty hint takes back the one shown.
  const std::u16string wide = platform::Utf8ToWide(hint);
  browser_->SetStatusTextSB(wide.c_str());
}

void TView::LVShredDblClick() {
  drag_state_.DoubleClick();  // the double click's own press starts no drag
  Properties1Click();
}

void TView::LVShredMouseDown(const MouseEvent& event) {
  const auto button = event.button == platform::ui::MouseButton::kLeft    ? restore::MouseButton::kLeft
                      : event.button == platform::ui::MouseButton::kRight ? restore::MouseButton::kRight
                                                                          : restore::MouseButton::kMiddle;
  drag_state_.MouseDown(button, LVShred.ItemAt(event.x, event.y) >= 0, event.x, event.y);
}

void TView::LVShredMouseMove(const MouseEvent& event) {
  if (drag_state_.MouseMove(event.x, event.y) && LVShred.selected_count() > 0) drag_.StartDragOut();
}

void TView::LVShredMouseUp(const MouseEvent&) { drag_state_.MouseUp(); }

std::vector<store::TShredItem> TView::SelectedShredItems() {
  std::vector<store::TShredItem> records;
  for (const ListItem& item : LVShred.items()) {
    if (item.selected) records.push_back(ItemOf(item));
  }
  return records;
}

void TView::StartTidyTimer() {
  Timer1.interval = kTidyDelay;
  Timer1.SetEnabled(true);
}

void TView::LVShredResize() { LVShred.Repaint(); }

void TView::StyleMenuClick(Control& item, ViewStyle style) {
  SetStyle(style);
  CheckRadio(item);
  view_->UpdateViewButtons();
}

std::vector<std::string> TView::StoredPaths(bool selected_only) const {
  std::vector<std::string> paths;
  for (const ListItem& item : LVShred.items()) {
    if (!selected_only || item.selected) paths.push_back(shred::TrimmedStoredPath(ItemOf(item)));
  }
  return paths;
}

void TView::Shred1Click() {
  if (LVShred.selected_count() == 0) return;
  shred::ShredStoredItems(StoredPaths(true));
}

void TView::EmptyEmberbox1Click() { shred::ShredStoredItems(StoredPaths(false)); }

void TView::Restore1Click() {
  if (LVShred.selected_count() == 0) return;
  std::vector<restore::RestoreItem> items;
  for (const ListItem& item : LVShred.items()) {
    if (!item.selected) continue;
    const store::TShredItem& record = ItemOf(item);
    items.push_back({store::TrimPath(Field(record.OriginalPath)), store::TrimPath(Field(record.StoredPath))});
  }
  restore::RestoreItems(items);
}

namespace {
PropertiesCommand properties_command = nullptr;
}  // namespace

void SetPropertiesCommand(PropertiesCommand command) { properties_command = command; }

void TView::Properties1Click() {
  if (properties_command) properties_command(*this);
}

void TView::PMPopup() {
  const bool selection = LVShred.selected_count() > 0;
  Restore1.SetEnabled(selection);
  Shred1.SetEnabled(selection);
  EmptyEmberbox1.SetEnabled(LVShred.item_count() > 0);
  Properties1.SetEnabled(true);
  Control* const marks[] = {&Largeicons1, &smallicons1, &list1, &report1};
  CheckRadio(*marks[static_cast<int>(Style())]);
}

void TView::Timer1Timer() {
  Timer1.SetEnabled(false);
  // A question still open (the drop target asking whether to replace a file) holds the tidy step
  // back. The timer looks again every half second rather than blocking this thread: the question may
  // be one this very thread asks, inside the drop, and it must stay answerable.
  if (restore::StandardDialogOpen()) {
    Timer1.interval = kDialogCheckInterval;
    Timer1.SetEnabled(true);
    return;
  }
  Timer1.interval = kTidyDelay;
  // Puts back what the target left, drops the pairs of what it moved away and refreshes the icon,
  // which refills this list.
  restore::TidyAfterDragOutNow();
}

void TView::SettingChanged() {
  try {
    view_->Refresh();
  } catch (...) {
  }
}

LRESULT TView::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (destroying_) return 0;
  if (!closing_) {
    switch (message) {
      case WM_NOTIFY: HandleNotify(wparam, reinterpret_cast<NMHDR*>(lparam)); break;
      case WM_COMMAND: HandleCommand(wparam); break;
      case WM_INITMENUPOPUP:
        if (view_->HasSharedMenu()) view_->UpdateMenuStates();
        break;
      case WM_MENUSELECT: ShowMenuHelp(static_cast<unsigned>(wparam & 0xFFFF)); break;
      default: break;
    }
  }
  switch (message) {
    case WM_SETTINGCHANGE: SettingChanged(); break;
    case WM_SETFOCUS: FormActivate(); break;
    case WM_CLOSE: FormClose(); break;
    default: break;
  }
  return 0;
}

}  // namespace emberbox::view
