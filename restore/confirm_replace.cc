/*
 * Builds and runs the modal "Confirm File Replace" form from a fixed control layout. It fills in
 * the existing file's name, the sizes of both items, one shared type icon and each file's
 * last-write time. GetFileDate reads a file's time as local time, LongDateTime turns that time
 * into long date and time text, and ConfirmReplace puts the results on the labels before showing
 * the form. A date line is set only when both of those steps succeed.
 */
#include "restore/confirm_replace.h"

#include <cstdio>

#include "platform/files/file_time.h"
#include "platform/files/file_attributes.h"
#include "platform/files/find_file.h"
#include "platform/shell/shell_file_info.h"
#include "store/index_file.h"

namespace emberbox::restore {

namespace {

using enum platform::ui::ControlKind;

// Captions here are the form's first texts; ConfirmReplace overwrites LThis and both size labels
// every time, and the two modified labels only when a date is found.
constexpr platform::ui::ControlLayout kControls[] = {
    {kImage, "Image1", {15, 9, 34, 34}, "", {.picture = "folder"}},
    {kLabel, "LThis", {60, 9, 328, 34}, "This folder already contains a file called", {.auto_size = false}},
    {kLabel, "Label1", {60, 57, 0, 0}, "Would you like to replace the existing file"},
    {kImage, "IFirst", {81, 81, 34, 34}},
    {kLabel, "LBytes1", {126, 81, 0, 0}, "1000 bytes"},
    {kLabel, "LModified1", {126, 99, 244, 13}, "modified on Wednesday, July 28, 1999, 3:58:56 PM"},
    {kLabel, "Label2", {60, 126, 0, 0}, "with this one?"},
    {kImage, "ISecond", {81, 150, 34, 34}},
    {kLabel, "LBytes2", {126, 150, 0, 0}},
    {kLabel, "LModified2", {126, 168, 244, 13}},
    {kButton, "BYes", {243, 192, 75, 25}, "&Yes", {.modal_result = platform::ui::mrOk, .is_default = true}},
    {kButton, "BNo", {327, 192, 75, 25}, "&No", {.modal_result = platform::ui::mrCancel, .is_cancel = true}},
};

constexpr platform::ui::FormLayout kLayout{"TFMConfirm", "Confirm File Replace", 418, 226, kControls};

std::string Bytes(const std::string& path) { return std::to_string(store::GetStoredItemSize(path)) + " bytes"; }

}  // namespace

// Each reference is bound by name to a control the layout created, so these names must match
// entries of kControls.
TFMConfirm::TFMConfirm()
    : Form(kLayout),
      LThis((*this)["LThis"]),
      LBytes1((*this)["LBytes1"]),
      LModified1((*this)["LModified1"]),
      LBytes2((*this)["LBytes2"]),
      LModified2((*this)["LModified2"]) {}

// Looks the path up with one FindFirstFileA call and closes the search at once; a missing path, a
// folder, or a time that cannot be turned into local time gives no value.
std::optional<FILETIME> GetFileDate(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  FILETIME local;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) {
    return std::nullopt;
  }
  return local;
}

std::string LongDateTime(const FILETIME& local, const char* separator) {
  static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  SYSTEMTIME t;
  // Converts to calendar fields and checks the weekday and month before they index the name
  // tables, so an invalid time yields "" instead of reading outside them.
  if (!FileTimeToSystemTime(&local, &t) || t.wDayOfWeek > 6 || t.wMonth < 1 || t.wMonth > 12) return "";
  // Maps the 24-hour clock to 12 hours: hour 0 gives 12 AM, 12 gives 12 PM, and 15 gives 3 PM.
  const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
  char time[32];
  // For 15:58:56 this writes "3:58:56 PM"; minutes and seconds are padded to two digits, and the
  // hour is not.
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour, t.wMinute, t.wSecond, t.wHour < 12 ? "AM" : "PM");
  return std::string(kDays[t.wDayOfWeek]) + ", " + kMonths[t.wMonth - 1] + " " + std::to_string(t.wDay) + ", " +
         std::to_string(t.wYear) + separator + time;
}

bool ConfirmReplace(const std::string& existing, const std::string& stored) {
  TFMConfirm dialog;
  dialog.LThis.SetCaption("This folder already contains a file called " + existing);
  dialog.LBytes1.SetCaption(Bytes(existing));
  dialog.LBytes2.SetCaption(Bytes(stored));
  // Both files show the icon of the existing one's type: they are the same file in two versions.
  const std::string picture = platform::LookOfName(existing, false).icon_name;
  dialog["IFirst"].SetPicture(picture);
  dialog["ISecond"].SetPicture(picture);
  if (auto date = GetFileDate(existing)) {
    // The existing file's line puts a comma and two spaces before the time, and the stored one a
    // comma and one space; an empty text leaves the label unchanged.
    if (std::string text = LongDateTime(*date, ",  "); !text.empty()) dialog.LModified1.SetCaption(text);
  }
  if (auto date = GetFileDate(stored)) {
    if (std::string text = LongDateTime(*date, ", "); !text.empty()) dialog.LModified2.SetCaption(text);
  }
  // Only Yes, whose modal result is mrOk, gives true; No, which is also the cancel button, and any
  // other result give false.
  return dialog.ShowModal() == platform::ui::mrOk;
}

}  // namespace emberbox::restore
