// Fuzzes the drive table's text: parsed as it is, as the environment variable EMBERBOX_DRIVES gives it
// (through the cached table and the calls that use it), and as the machine's "drives" file gives it.
//
// Input: one byte of flags (bit 0: entries separated by ';', else by line; bit 1: read it from the
// environment too; bit 2: from the drives file too), then the table's text.
//
// A table that parses has each letter once, in order, with an absolute, clean folder and a known type,
// and reads back the same from its own entries; one that does not names where it went wrong. The
// environment and the file give exactly what the parse gives, and the drive calls agree with it.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/files/drives.h"
#include "platform/base/error_report.h"
#include "platform/base/last_error.h"
#include "platform/base/machine.h"

namespace {

namespace platform = emberbox::platform;

bool SameDrives(const std::vector<platform::Drive>& a, const std::vector<platform::Drive>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].letter != b[i].letter || a[i].folder != b[i].folder || a[i].type != b[i].type) return false;
  }
  return true;
}

bool CleanFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  if (folder == "/") return true;
  if (folder.back() == '/') return false;
  const std::string slashed = folder + "/";
  for (std::string_view part : {"//", "/./", "/../"}) {
    if (slashed.find(part) != std::string::npos) return false;
  }
  return true;
}

void CheckParsed(char separator, bool ok, const std::vector<platform::Drive>& drives,
                 const std::string& error) {
  if (!ok) {
    FUZZ_CHECK(error.rfind("fuzz", 0) == 0);
    FUZZ_CHECK(error.find(separator == '\n' ? " line " : " entry ") != std::string::npos);
    return;
  }
  std::string entries;
  char previous = '@';
  for (const platform::Drive& drive : drives) {
    FUZZ_CHECK(drive.letter > previous && drive.letter <= 'Z');
    previous = drive.letter;
    FUZZ_CHECK(CleanFolder(drive.folder));
    FUZZ_CHECK(platform::DriveTypeFromName(platform::DriveTypeName(drive.type)) == drive.type);
    entries += std::string{drive.letter, ':', ' '} + drive.folder + " " + platform::DriveTypeName(drive.type) + separator;
  }
  FUZZ_CHECK(drives.size() <= 26);
  // The table's own entries, written out, read back the same; a folder whose name ends in a blank
  // ("/x /" is the folder "x ") cannot be written out so.
  for (const platform::Drive& drive : drives) {
    if (std::isspace(static_cast<unsigned char>(drive.folder.back()))) return;
  }
  std::vector<platform::Drive> again;
  std::string again_error;
  FUZZ_CHECK(platform::ParseDriveTable(entries, separator, "again", &again, &again_error));
  FUZZ_CHECK(SameDrives(again, drives));
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CheckFromEnvironment(const std::string& text) {
  std::vector<platform::Drive> drives;
  std::string error;
  const bool ok = platform::ParseDriveTable(text, ';', "EMBERBOX_DRIVES", &drives, &error);
  setenv("EMBERBOX_DRIVES", text.c_str(), 1);
  const auto table = platform::CurrentDriveTable();
  FUZZ_CHECK((table != nullptr) == ok);
  const DWORD mask = GetLogicalDrives();
  if (!ok) {
    FUZZ_CHECK(mask == 0 && GetLastError() == ERROR_BAD_CONFIGURATION);
    FUZZ_CHECK(GetDriveTypeA("C:\\") == DRIVE_NO_ROOT_DIR);
    return;
  }
  FUZZ_CHECK(SameDrives(table->drives, drives));
  DWORD letters = 0;
  for (const platform::Drive& drive : drives) {
    letters |= DWORD{1} << (drive.letter - 'A');
    const std::string root{drive.letter, ':', '\\'};
    FUZZ_CHECK(GetDriveTypeA(root.c_str()) == (IsFolder(drive.folder) ? drive.type : DRIVE_NO_ROOT_DIR));
  }
  FUZZ_CHECK(mask == letters);
}

void CheckFromFile(const std::string& text) {
  std::vector<platform::Drive> drives;
  std::string error;
  const std::string file = platform::MachinePath("drives");
  const bool ok = platform::ParseDriveTable(text, '\n', file, &drives, &error);
  unsetenv("EMBERBOX_DRIVES");
  emberbox::testing::WriteHostFile(file, text);
  platform::DriveTable table;
  std::string load_error;
  FUZZ_CHECK(platform::LoadDriveTable(&table, &load_error) == ok);
  FUZZ_CHECK(table.source == file);
  if (ok) FUZZ_CHECK(SameDrives(table.drives, drives));
  if (!ok) FUZZ_CHECK(load_error == error);
  unlink(file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string machine_drives = [] {
    emberbox::fuzz::Machine();
    platform::SetErrorReporter([](const std::string&, const std::string&) {});  // bad tables are expected
    return std::string(std::getenv("EMBERBOX_DRIVES"));
  }();
  emberbox::fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const char separator = (flags & 1) ? ';' : '\n';
  const std::string_view text = input.Rest();

  std::vector<platform::Drive> drives;
  std::string error;
  const bool ok = platform::ParseDriveTable(text, separator, "fuzz", &drives, &error);
  CheckParsed(separator, ok, drives, error);

  const std::string c_text(text.substr(0, text.find('\0')));
  if (flags & 2) CheckFromEnvironment(c_text);
  if (flags & 4) CheckFromFile(std::string(text));
  setenv("EMBERBOX_DRIVES", machine_drives.c_str(), 1);
  return 0;
}
