/*
 * Builds a world of test files and folders on the machine's drives, remembers each item it makes
 * by its original path and a signature of its content, and checks what the bins hold against those
 * records. Reset empties every fixed drive's folder and prepares the bin folders again; MakeFile
 * and MakeFolder create items and return their ids. Each Check method returns a list of faults:
 * index files as CR LF line pairs, the registry database's integrity, the name summaries against
 * the names in use, and where each item lies. CheckItems also updates each item's stored path and
 * gone flag, so each call builds on what the one before found.
 */
#include "crash/bin_world.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/files/change_stamps.h"
#include "platform/files/paths.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"
#include "store/name_summary.h"

namespace emberbox::crash {

namespace fs = std::filesystem;

namespace {

// Bytes of their own for the `n`th file a world makes: a readable header, then a pseudo-random tail.
std::string Content(int n, size_t size) {
  // When size is smaller than the header, the header is returned whole and so is longer than
  // asked. The state is seeded from n and stepped by shifts and xors, so different n give
  // different tails, and each MakeFile or MakeFolder call takes a fresh n, so no two files share
  // content.
  std::string text = "emberbox crash test file " + std::to_string(n) + "\n";
  std::uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(n + 1);
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text += static_cast<char>('a' + state % 26);
  }
  return text;
}

// Bookkeeping entries of a bin folder that are not items: the index file, its .new companion, the
// desktop ini file and the name summary file. CheckItems skips them when it gathers what the bins
// hold.
bool IsIndexEntry(const std::string& name) {
  return name == store::kIndexFileName || name == store::kDesktopIniName || name == store::kNameSummaryFileName ||
         name == std::string(store::kIndexFileName) + ".new";
}

// "c.txt 12" for a stored name "C12.TXT"; "" for a name of another form.
std::string StoredKey(std::string_view name) {
  // Trace for "C12.TXT": name[0] is the letter C, name[1] is '1', end moves over "12" to 3, the
  // extension is ".TXT", and the result is FoldCase("C.TXT") + " 12". A counter starting with 0,
  // such as "C0.TXT", is refused here.
  if (name.size() < 2 || !std::isalpha(static_cast<unsigned char>(name[0])) || name[1] < '1' || name[1] > '9') return "";
  size_t end = 1;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  const std::string_view extension = name.substr(end);
  // At most nine digits are taken, and an extension must start with its only dot: "C12X" and
  // "C1.A.B" both give "".
  if (end > 10 || (!extension.empty() && (extension[0] != '.' || extension.find('.', 1) != std::string_view::npos))) {
    return "";
  }
  return platform::FoldCase(std::string(1, name[0]) + std::string(extension)) + " " + std::string(name.substr(1, end - 1));
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void BinWorld::Reset() {
  items_.clear();
  for (char drive : store::GetFixedDrives()) {
    const std::string folder = machine_.DriveFolder(drive);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      // Read-only items must not stop the clean-up.
      for (auto it = fs::recursive_directory_iterator(entry.path(), ignored); it != fs::recursive_directory_iterator();
           it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      fs::remove_all(entry.path(), ignored);
    }
  }
  store::PrepareBinFolders();
}

// Worked case: "C:\a\b.txt" gives drive 'C' and "a/b.txt". A bare "C:\" gives an empty relative
// path. windows_path must not be empty, since its first character is taken as the drive.
std::string BinWorld::Host(const std::string& windows_path) const {
  std::string relative = windows_path.size() > 3 ? windows_path.substr(3) : "";
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return machine_.Host(windows_path[0], relative);
}

int BinWorld::MakeFile(const std::string& path, size_t size) {
  const std::string host = Host(path);
  // The item's id is its index in items_. Later checks find the item by the signature taken here,
  // so its bytes must stay unchanged until a command moves them.
  testing::MakeHostFolders(fs::path(host).parent_path().string());
  testing::WriteHostFile(host, Content(next_content_++, size));
  items_.push_back(Item{path, Signature(host), {path}, false, -1, "", false});
  return static_cast<int>(items_.size()) - 1;
}

int BinWorld::MakeFolder(const std::string& path, int files, size_t size) {
  const std::string host = Host(path);
  // The inner folder is made even when files is 0, so every made folder has a subfolder. With
  // files = 3 the files are f0.txt, inner/f1.txt and f2.txt.
  testing::MakeHostFolders(host + "/inner");
  for (int i = 0; i < files; ++i) {
    // Half the files one level down, so a folder's shred has folders of its own to remove.
    std::string name = (i % 2 ? "/inner/f" : "/f") + std::to_string(i) + ".txt";
    testing::WriteHostFile(host + name, Content(next_content_++, size));
  }
  items_.push_back(Item{path, Signature(host), {path}, false, -1, "", false});
  return static_cast<int>(items_.size()) - 1;
}

// Gives "" for nothing there, "F" plus the bytes for a file, and "?" for any other kind.
// symlink_status does not follow links, so a link also gives "?". A folder gives "D" followed by
// each file's relative name, size and bytes, NUL-separated. The map sorts them by name, so the
// signature does not depend on listing order. Empty subfolders add nothing.
std::string BinWorld::Signature(const std::string& host) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(host, error);
  if (error || !fs::exists(status)) return "";
  if (fs::is_regular_file(status)) return "F" + testing::ReadHostFile(host);
  if (!fs::is_directory(status)) return "?";
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(host, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file()) files[fs::relative(it->path(), host).string()] = testing::ReadHostFile(it->path());
  }
  std::string signature = "D";
  for (const auto& [name, bytes] : files) signature += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
  return signature;
}

Faults BinWorld::CheckIndexFiles() const {
  Faults faults;
  for (char drive : store::GetFixedDrives()) {
    const std::string index = store::IndexFilePath(drive);
    const std::string host = Host(index);
    if (!testing::HostExists(host)) continue;
    const std::string text = testing::ReadHostFile(host);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      // A trailing fragment with no CR LF is a fault, and the lines before it are still checked.
      size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) {
        faults.push_back(index + " ends without CR LF: " + Quote(text.substr(pos)));
        break;
      }
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    // Lines alternate: an even line is an original path, and the odd line after it is its stored
    // path.
    if (lines.size() % 2) faults.push_back(index + " holds " + std::to_string(lines.size()) + " lines, not pairs");
    const std::string bin = std::string{drive, ':', '\\'} + store::kBinFolderName + "\\";
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty() || lines[i].find_first_of("\r\n") != std::string::npos) {
        faults.push_back(index + " line " + std::to_string(i) + " is broken: " + Quote(lines[i]));
      } else if (i % 2 && !platform::EqualsIgnoreCase(lines[i].substr(0, bin.size()), bin)) {
        faults.push_back(index + " pairs " + Quote(lines[i - 1]) + " with " + Quote(lines[i]) + ", outside its bin");
      }
    }
    store::IndexLines read;
    // The store's own loader must read as many lines as the raw split found, so both readers agree
    // on the file.
    if (!store::LoadIndexLines(index, &read)) {
      faults.push_back(index + " cannot be read");
    } else if (read.lines.size() != lines.size()) {
      faults.push_back(index + " reads as " + std::to_string(read.lines.size()) + " lines, not " +
                       std::to_string(lines.size()));
    }
  }
  return faults;
}

Faults BinWorld::CheckRegistry() const {
  const std::string path = machine_.home() + "/registry.db";
  // A world with no registry database has nothing to check, and that is not a fault.
  if (!testing::HostExists(path)) return {};
  sqlite3* db = nullptr;
  Faults faults;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    faults.push_back("the registry database cannot be opened: " + std::string(sqlite3_errmsg(db)));
  } else {
    // Waits up to ten seconds for a lock held by another connection instead of failing at once
    // with busy.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) {
      faults.push_back("the registry database cannot be checked: " + std::string(sqlite3_errmsg(db)));
    } else {
      int rc;
      // integrity_check returns the single row "ok" when the database is sound; every other row
      // describes a problem.
      while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        std::string row = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (row != "ok") faults.push_back("registry: " + row);
      }
      if (rc != SQLITE_DONE) faults.push_back("registry check failed: " + std::string(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(check);
  }
  // Called even when opening failed, since sqlite can hand back a handle together with the error.
  sqlite3_close_v2(db);
  return faults;
}

Faults BinWorld::CheckNameSummaries() const {
  Faults faults;
  for (char drive : store::GetFixedDrives()) {
    const std::string bin = std::string{static_cast<char>(std::toupper(drive)), ':', '\\'} + store::kBinFolderName;
    store::NameSummary summary;
    platform::ChangeStamps folder;
    std::int64_t begun = 0;
    // Only a summary that loads is checked against the bin.
    if (!store::NameSummaryFile(bin).Load(&summary, &folder, &begun)) continue;  // the next send reads the folder
    std::set<std::string> least, most;  // what the summary must name, and what it may
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Host(bin), error)) {
      const std::string key = StoredKey(entry.path().filename().string());
      // Every stored-form name found in the bin folder must be named by the summary.
      if (!key.empty()) least.insert(key), most.insert(key);
    }
    const std::string index = testing::ReadHostFile(Host(bin + "\\" + store::kIndexFileName));
    const std::vector<std::string_view> lines = store::SplitIndexText(index);
    size_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The end offset of line i within the index text. This takes the views as pointing into
      // index, so the subtraction measures from its start.
      offset = static_cast<size_t>(lines[i].data() - index.data()) + lines[i].size();
      // Only odd lines, the stored paths, carry stored names.
      if (i % 2 == 0) continue;
      // With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole line is used.
      const std::string key = StoredKey(lines[i].substr(lines[i].rfind('\\') + 1));
      if (key.empty()) continue;
      most.insert(key);
      // Index lines ending at or before read_to were read when the summary was made, so their
      // names must be in it. Names on later lines may be missing from it, but they are not free.
      if (offset <= summary.index.read_to) least.insert(key);
    }
    std::set<std::string> named;
    for (const auto& [key, ranges] : summary.used) {
      for (const store::CounterRange& range : ranges) {
        // A range with first 3 and last 5 under key "c.txt" names "c.txt 3", "c.txt 4" and "c.txt
        // 5".
        for (std::uint64_t counter = range.first; counter <= range.last; ++counter) named.insert(key + " " + std::to_string(counter));
      }
    }
    for (const std::string& key : least) {
      if (!named.count(key)) faults.push_back(bin + ": the trusted summary of names misses " + key);
    }
    for (const std::string& key : named) {
      // A name the summary holds that is neither in the folder nor in the index is a fault.
      if (!most.count(key)) faults.push_back(bin + ": the trusted summary of names holds " + key + ", which is free");
    }
  }
  return faults;
}

Faults BinWorld::CheckItems() {
  Faults faults;
  // What the bin lists, by stored path; and what every bin folder holds, by signature.
  std::unordered_map<std::string, std::string> listed;  // folded stored path -> original path
  const std::vector<store::BinPair> pairs = store::ListBinPairs();
  // Keyed by folded stored path so the bin lookups below ignore case.
  for (const store::BinPair& pair : pairs) listed.emplace(platform::FoldCase(pair.stored_path), pair.original_path);
  std::unordered_map<std::string, std::vector<std::string>> in_bins;  // signature -> stored paths
  for (char drive : store::GetFixedDrives()) {
    const std::string bin = std::string{static_cast<char>(std::toupper(drive)), ':', '\\'} + store::kBinFolderName;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Host(bin), error)) {
      const std::string name = entry.path().filename().string();
      if (IsIndexEntry(name)) continue;
      // Keyed by content signature, so an item is found in the bins whatever stored name it was
      // given.
      in_bins[Signature(entry.path().string())].push_back(bin + "\\" + name);
    }
  }

  std::unordered_map<std::string, int> by_content;
  for (size_t id = 0; id < items_.size(); ++id) {
    Item& item = items_[id];
    if (item.gone) continue;
    // Pairs whose stored content belongs to a live item are skipped in the last loop, having been
    // checked here.
    by_content[item.content] = static_cast<int>(id);
    const std::string what = "the item from " + item.original;
    std::vector<std::string> outside;
    for (const std::string& place : item.places) {
      // Places outside the bin where the item's exact content still lies.
      if (Signature(Host(place)) == item.content) outside.push_back(place);
    }
    auto stored = in_bins.find(item.content);
    const size_t in_bin = stored == in_bins.end() ? 0 : stored->second.size();
    // For example, one copy still at its original path and one in the bin makes two places and one
    // fault.
    if (outside.size() + in_bin > 1) faults.push_back(what + " lies in " + std::to_string(outside.size() + in_bin) + " places");
    if (in_bin) {
      // Only the first bin copy is checked against the listed pairs; more than one has already
      // been reported as a fault.
      const std::string& at = stored->second.front();
      auto pair = listed.find(platform::FoldCase(at));
      if (pair == listed.end()) {
        faults.push_back(what + " lies in the bin as " + at + " with no way back (no listed pair)");
      } else if (!platform::EqualsIgnoreCase(pair->second, item.original)) {
        faults.push_back(what + " lies in the bin as " + at + " but is listed as coming from " + pair->second);
      }
      // Remembered so that a later call can tell a partly shredded item, or report where a lost
      // one lay.
      item.stored = at;
      continue;
    }
    if (!outside.empty()) {
      item.stored.clear();
      continue;
    }
    // Found nowhere: a fault unless the item was allowed to vanish.
    if (!item.may_vanish) {
      // Lost, or changed where it lies: say which.
      std::string at = item.stored.empty() ? item.original : item.stored;
      faults.push_back(what + " is lost" +
                       (testing::HostExists(Host(at)) ? " (" + at + " holds something else)" : " (nothing at " + at + ")"));
      continue;
    }
    if (item.replaced_by >= 0) {
      const Item& replacement = items_[item.replaced_by];
      if (Signature(Host(item.original)) != replacement.content) {
        faults.push_back(what + " was replaced, but " + item.original + " does not hold its replacement");
      }
    }
    // Shredded, or still being shredded where it lay in the bin.
    if (item.stored.empty() || !testing::HostExists(Host(item.stored))) item.gone = true;
  }

  for (const store::BinPair& pair : pairs) {
    const std::string signature = Signature(Host(pair.stored_path));
    auto owner = by_content.find(signature);
    if (owner != by_content.end()) continue;  // checked with its item above
    // An item partly shredded keeps its place and its pair.
    bool shredding = false;
    for (const Item& item : items_) {
      // A pair whose stored path belongs to an item allowed to vanish counts as a shred in
      // progress, not as an orphan pair.
      if (item.may_vanish && platform::EqualsIgnoreCase(item.stored, pair.stored_path)) {
        shredding = true;
        if (!platform::EqualsIgnoreCase(item.original, pair.original_path)) {
          faults.push_back("the item from " + item.original + " being shredded as " + item.stored +
                           " is listed as coming from " + pair.original_path);
        }
      }
    }
    if (!shredding) {
      faults.push_back("the bin lists " + pair.stored_path + " as coming from " + pair.original_path +
                       ", but it holds none of the items sent from there");
    }
  }
  return faults;
}

}  // namespace emberbox::crash
