/*
 * Lists the links in the user's Send To folder and sends paths through one of them.
 * SendThroughLink loads the link with the shell link object and takes its target ID list. It then
 * swaps that list for the desktop's own copy of the item through FindDesktopItem and drops the
 * paths there through DropOnDesktopItem. Each failure on the way stops the chain and, when `error`
 * is given, leaves a reason there.
 */
#include "platform/shell/send_to.h"

#include <algorithm>

#include "platform/com/utf_conversion.h"
#include "platform/files/find_file.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "platform/shell/shell_link.h"

namespace emberbox::platform {

std::string SendToFolder() { return ReadStringValue(HKEY_CURRENT_USER, kShellFoldersKey, "SendTo"); }

std::vector<SendToLink> SendToLinks() {
  std::vector<SendToLink> links;
  std::string folder = SendToFolder();
  if (folder.empty()) return links;
  if (folder.back() != '\\') folder += '\\';
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA((folder + "*.lnk").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return links;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = data.cFileName;
    // Each found name is checked again: names of four characters or fewer, or not ending in ".lnk"
    // in any case, are skipped. "Bin.lnk" gives name "Bin" and path folder + "Bin.lnk".
    if (name.size() <= 4 || !EqualsIgnoreCase(name.substr(name.size() - 4), ".lnk")) continue;
    links.push_back({name.substr(0, name.size() - 4), folder + name});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // Sorted by name ignoring case, whatever order the folder listing returned.
  std::sort(links.begin(), links.end(),
            [](const SendToLink& a, const SendToLink& b) { return CompareIgnoreCase(a.name, b.name) < 0; });
  return links;
}

DropOutcome SendThroughLink(const std::string& link, const std::vector<std::string>& paths, std::string* error) {
  DropOutcome outcome;
  IShellLinkA* shell_link = nullptr;
  IPersistFile* file = nullptr;
  outcome.result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&shell_link));
  if (FAILED(outcome.result)) {
    if (error) *error = "the shell link object cannot be had: " + HresultMessage(outcome.result);
    return outcome;
  }
  LPITEMIDLIST target = nullptr;
  outcome.result = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(outcome.result)) {
    outcome.result = file->Load(Utf8ToWide(link).c_str(), 0);
    file->Release();
  }
  if (SUCCEEDED(outcome.result)) outcome.result = shell_link->GetIDList(&target);
  shell_link->Release();
  // Only S_OK with a list counts. S_FALSE from GetIDList, a failed load and a missing interface
  // all end here as E_FAIL with the same message.
  if (outcome.result != S_OK || !target) {
    if (error) *error = link + ": not a link to an item";
    outcome.result = E_FAIL;
    ILFree(target);
    return outcome;
  }
  // The copy comes from the desktop's enumerator, so the bind and drop below work on an item the
  // desktop made; the link's own list is freed right after.
  LPITEMIDLIST item = FindDesktopItem(target);
  ILFree(target);
  if (!item) {
    if (error) *error = link + ": its target is not on the desktop";
    outcome.result = E_FAIL;
    return outcome;
  }
  outcome = DropOnDesktopItem(item, paths);
  ILFree(item);
  // A drop the target declined comes back from DriveDrop as E_ABORT and is reported here like any
  // other failure.
  if (FAILED(outcome.result) && error) *error = "the drop failed: " + HresultMessage(outcome.result);
  return outcome;
}

}  // namespace emberbox::platform
