#include "restore/confirm_replace.h"

#include <cstdio>

#include "platform/files/file_time.h"
#include "platform/files/file_attributes.h"
#include "platform/files/find_file.h"
#include "store/index_file.h"

namespace emberbox::restore {

using platform::ui::Bounds;
using platform::ui::ControlKind;

namespace {

platform::ui::Control& Build(platform::ui::Form& form) {
  form.font = {8, 0, false};
  form.Add(ControlKind::kImage, "Image1", Bounds{15, 9, 34, 34});
  platform::ui::Control* l_this =
      form.Add(ControlKind::kLabel, "LThis", Bounds{60, 9, 328, 34}, "This folder already contains a file called");
  l_this->auto_size = false;
  form.Add(ControlKind::kLabel, "Label1", Bounds{60, 57, 0, 0}, "Would you like to replace the existing file");
  form.Add(ControlKind::kImage, "IFirst", Bounds{81, 81, 34, 34});
  form.Add(ControlKind::kLabel, "LBytes1", Bounds{126, 81, 0, 0}, "1000 bytes");
  form.Add(ControlKind::kLabel, "LModified1", Bounds{126, 99, 244, 13}, "modified on Wednesday, July 28, 1999, 3:58:56 PM");
  form.Add(ControlKind::kLabel, "Label2", Bounds{60, 126, 0, 0}, "with this one?");
  form.Add(ControlKind::kImage, "ISecond", Bounds{81, 150, 34, 34});
  form.Add(ControlKind::kLabel, "LBytes2", Bounds{126, 150, 0, 0});
  form.Add(ControlKind::kLabel, "LModified2", Bounds{126, 168, 244, 13});
  platform::ui::Control* yes = form.Add(ControlKind::kButton, "BYes", Bounds{243, 192, 75, 25}, "&Yes");
  yes->is_default = true;
  yes->modal_result = platform::ui::mrOk;
  platform::ui::Control* no = form.Add(ControlKind::kButton, "BNo", Bounds{327, 192, 75, 25}, "&No");
  no->is_cancel = true;
  no->modal_result = platform::ui::mrCancel;
  return *l_this;
}

std::string Bytes(const std::string& path) { return std::to_string(store::GetStoredItemSize(path)) + " bytes"; }

}  // namespace

TFMConfirm::TFMConfirm()
    : Form("TFMConfirm", "Confirm File Replace", 418, 226),
      LThis(Build(*this)),
      LBytes1((*this)["LBytes1"]),
      LModified1((*this)["LModified1"]),
      LBytes2((*this)["LBytes2"]),
      LModified2((*this)["LModified2"]) {}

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
  if (!FileTimeToSystemTime(&local, &t) || t.wDayOfWeek > 6 || t.wMonth < 1 || t.wMonth > 12) return "";
  const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour, t.wMinute, t.wSecond, t.wHour < 12 ? "AM" : "PM");
  return std::string(kDays[t.wDayOfWeek]) + ", " + kMonths[t.wMonth - 1] + " " + std::to_string(t.wDay) + ", " +
         std::to_string(t.wYear) + separator + time;
}

bool ConfirmReplace(const std::string& existing, const std::string& stored) {
  TFMConfirm dialog;
  dialog.LThis.SetCaption("This folder already contains a file called " + existing);
  dialog.LBytes1.SetCaption(Bytes(existing));
  dialog.LBytes2.SetCaption(Bytes(stored));
  if (auto date = GetFileDate(existing)) {
    if (std::string text = LongDateTime(*date, ",  "); !text.empty()) dialog.LModified1.SetCaption(text);
  }
  if (auto date = GetFileDate(stored)) {
    if (std::string text = LongDateTime(*date, ", "); !text.empty()) dialog.LModified2.SetCaption(text);
  }
  return dialog.ShowModal() == platform::ui::mrOk;
}

}  // namespace emberbox::restore
