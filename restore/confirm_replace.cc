#include "restore/confirm_replace.h"

#include <ctime>

#include "platform/file_time.h"
#include "platform/find_file.h"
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

std::optional<std::int64_t> GetFileDate(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  FILETIME local;
  if ((data.dwFileAttributes & 0x10) || !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return std::nullopt;
  return platform::TimespecFromFileTime(local).tv_sec;
}

std::string LongDateTime(std::int64_t local_seconds, const char* separator) {
  std::time_t t = static_cast<std::time_t>(local_seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "";  // already local: no zone is applied again
  char date[128], time[64];
  if (!std::strftime(date, sizeof date, "%A, %B %-d, %Y", &tm) || !std::strftime(time, sizeof time, "%-I:%M:%S %p", &tm)) {
    return "";
  }
  return std::string(date) + separator + time;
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
