// TFMConfirm: "Confirm File Replace", asked when a restored item's path is taken by a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/base/windef.h"

namespace emberbox::restore {

class TFMConfirm : public platform::ui::Form {
 public:
  TFMConfirm();
  platform::ui::Control& LThis;
  platform::ui::Control& LBytes1;
  platform::ui::Control& LModified1;
  platform::ui::Control& LBytes2;
  platform::ui::Control& LModified2;
};

// A file's last-write time as a local file time; none when the path is missing, is a folder or has no
// valid date.
std::optional<FILETIME> GetFileDate(const std::string& path);

// "Wednesday, July 28, 1999" + separator + "3:58:56 PM": a local file time in the long date and time
// formats; "" when it is no date.
std::string LongDateTime(const FILETIME& local, const char* separator);

// Asks whether the file at `existing` may be replaced by the binned item at `stored`. True for Yes.
bool ConfirmReplace(const std::string& existing, const std::string& stored);

}  // namespace emberbox::restore
