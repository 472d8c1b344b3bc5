// Processes of the bin killed with SIGKILL in the middle of sends, restores, shreds and compactions:
// at every fault point an uninterrupted run reaches (the Nth file create, write, flush, rename, delete
// or registry write) and at random moments. After each kill the state on disk is checked as it was
// left, then again after the next send (which may reuse a stored name the dead process freed) and
// after a compaction.
//
// EMBERBOX_CRASH_KILLS=N asks for about N kills in all, the sweeps included (a few hundred by default);
// EMBERBOX_CRASH_SEED repeats the random choices of a run.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

#include "crash/bin_world.h"
#include "intake/send_to_bin.h"
#include "store/class_ids.h"
#include "platform/com/com.h"
#include "platform/base/fault_injection.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "restore/restore_items.h"
#include "shred/shred_run.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"
#include "store/shred_item.h"
#include "testing/registry_dump.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::crash {
namespace {

// One step of the bin's work, on items of the world by number.
struct Action {
  enum Kind { kSend, kRestore, kRestoreTo, kShred, kCompact } kind;
  std::vector<int> items;
};

constexpr char kRestoreFolder[] = "C:\\restored";

// The fixture every scenario starts from: files and folders on two fixed drives, with extensions that
// repeat so that stored names collide and get reused.
struct Fixture {
  int a, b, c, photos, notes, x, y, folder;
  std::vector<int> all() const { return {a, b, c, photos, notes, x, y, folder}; }
};

Fixture MakeFixture(BinWorld& world, std::mt19937& random) {
  auto size = [&random](size_t base) { return base + random() % base; };
  Fixture f;
  f.a = world.MakeFile("C:\\docs\\a.txt", size(2048));
  f.b = world.MakeFile("C:\\docs\\b.txt", size(32768));
  f.c = world.MakeFile("C:\\docs\\c", size(512));
  f.photos = world.MakeFolder("C:\\docs\\Photos.2020", 3, size(2048));
  f.notes = world.MakeFile("C:\\notes.txt", size(1024));
  f.x = world.MakeFile("D:\\work\\x.txt", size(4096));
  f.y = world.MakeFile("D:\\work\\y.doc", size(512));
  f.folder = world.MakeFolder("D:\\work\\Folder", 2, size(8192));
  return f;
}

// The stored path the bin lists for an item sent from `original` ("" when none).
std::string StoredPathOf(const std::string& original) {
  for (const store::BinPair& pair : store::ListBinPairs()) {
    if (platform::EqualsIgnoreCase(pair.original_path, original)) return pair.stored_path;
  }
  return "";
}

// Runs one action in this process, as a person would: every question is answered Yes.
void RunAction(BinWorld& world, const Action& action, testing::ScriptedUi& ui) {
  switch (action.kind) {
    case Action::kSend: {
      std::string buffer;
      for (int id : action.items) buffer += world.item(id).original + '\0';
      buffer += '\0';
      buffer.resize(action.items.size() * 260 + 2, '\0');
      intake::ExtPreparateData(buffer.data(), static_cast<int>(action.items.size()), true);
      break;
    }
    case Action::kRestore:
    case Action::kRestoreTo: {
      std::vector<restore::RestoreItem> items;
      for (int id : action.items) {
        const std::string& original = world.item(id).original;
        items.push_back({original, StoredPathOf(original)});
        ui->AnswerForm([](platform::ui::Form& form) { form["BYes"].Click(); });
      }
      if (action.kind == Action::kRestore) restore::RestoreItems(items);
      else restore::RestoreItemsTo(items, kRestoreFolder);
      break;
    }
    case Action::kShred: {
      std::vector<std::string> paths;
      for (int id : action.items) paths.push_back(StoredPathOf(world.item(id).original));
      ui->Answer(IDYES);
      shred::ShredItems(paths, true, nullptr);
      break;
    }
    case Action::kCompact:
      store::CompactIndexFiles();
      break;
  }
}

// What the world allows while `action` runs: restored items may be in their new folder, shredded
// ones gone.
void Allow(BinWorld& world, const Action& action) {
  for (int id : action.items) {
    Item& item = world.item(id);
    if (action.kind == Action::kRestoreTo) {
      item.places.push_back(std::string(kRestoreFolder) + "\\" + std::string(store::DisplayNameOf(item.original)));
    }
    if (action.kind == Action::kShred) item.may_vanish = true;
  }
}

struct Scenario {
  const char* name;
  // Makes the world's items and runs what comes before the work under test; returns that work.
  std::function<std::vector<Action>(BinWorld&, std::mt19937&, testing::ScriptedUi&)> prepare;
};

const Scenario kScenarios[] = {
    {"send",
     [](BinWorld& world, std::mt19937& random, testing::ScriptedUi& ui) {
       Fixture f = MakeFixture(world, random);
       RunAction(world, {Action::kSend, {f.notes}}, ui);
       return std::vector<Action>{{Action::kSend, {f.a, f.b, f.c, f.photos, f.x, f.y, f.folder}}};
     }},
    {"restore",
     [](BinWorld& world, std::mt19937& random, testing::ScriptedUi& ui) {
       Fixture f = MakeFixture(world, random);
       RunAction(world, {Action::kSend, f.all()}, ui);
       // A newer file where notes.txt was: the restore replaces it (the person answers Yes).
       int newer = world.MakeFile("C:\\notes.txt", 700);
       world.item(newer).may_vanish = true;
       world.item(newer).replaced_by = f.notes;
       return std::vector<Action>{{Action::kRestore, {f.a, f.photos, f.notes, f.x}},
                                  {Action::kRestoreTo, {f.c, f.y}}};
     }},
    {"shred",
     [](BinWorld& world, std::mt19937& random, testing::ScriptedUi& ui) {
       Fixture f = MakeFixture(world, random);
       RunAction(world, {Action::kSend, f.all()}, ui);
       return std::vector<Action>{{Action::kShred, {f.b, f.photos, f.x, f.folder}}};
     }},
    {"compact",
     [](BinWorld& world, std::mt19937& random, testing::ScriptedUi& ui) {
       Fixture f = MakeFixture(world, random);
       RunAction(world, {Action::kSend, f.all()}, ui);
       // Items taken out of the bin by other means (a drag out of the view) leave their pairs behind.
       for (int id : {f.a, f.photos, f.y}) {
         const std::string from = world.Host(StoredPathOf(world.item(id).original));
         std::filesystem::rename(from, world.Host(world.item(id).original));
       }
       return std::vector<Action>{{Action::kCompact, {}}};
     }},
};

// How a child ended.
struct Outcome {
  bool killed = false;
  char point = 0;  // the kind of fault point it was killed at ('0' + FaultPoint), 0 for a timed kill
};

// Runs `work` in a child process. With `kill_at` > 0 the child kills itself at that fault point; with
// `kill_after` > 0 microseconds the parent kills it then.
Outcome RunInChild(const std::function<void()>& work, int kill_at, long kill_after) {
  int report[2];
  if (pipe(report) != 0) ADD_FAILURE() << "pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int reached = 0;
    if (kill_at > 0) {
      platform::SetFaultHook([&reached, kill_at, fd = report[1]](platform::FaultPoint point) {
        // Reads: nothing durable happens there.
        if (point == platform::FaultPoint::kShellInfo || point == platform::FaultPoint::kFileSize) return false;
        if (++reached == kill_at) {
          char kind = static_cast<char>('0' + static_cast<int>(point));
          if (write(fd, &kind, 1) != 1) _exit(3);
          raise(SIGKILL);
        }
        return false;
      });
    }
    work();
    _exit(0);
  }
  close(report[1]);
  if (kill_after > 0) {
    usleep(static_cast<useconds_t>(kill_after));
    kill(pid, SIGKILL);
  }
  Outcome outcome;
  char kind = 0;
  if (read(report[0], &kind, 1) == 1) outcome.point = kind;
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!outcome.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    ADD_FAILURE() << "the child ended with status " << status;
  }
  return outcome;
}

Outcome RunChild(BinWorld& world, const std::vector<Action>& actions, testing::ScriptedUi& ui, int kill_at,
                 long kill_after) {
  return RunInChild([&] { for (const Action& action : actions) RunAction(world, action, ui); }, kill_at, kill_after);
}

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.AddDrive('D');
    // The icon's registry entry, so that every icon update writes the registry.
    const std::string key = std::string("CLSID\\") + kEmberboxFolderClsid + "\\DefaultIcon";
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    for (const char* name : {"EMPTY", "FULL"}) {
      const std::string value = std::string("nowhere.so,-10") + (name[0] == 'E' ? "1" : "2");
      RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(handle);
  }

  // Checks the world as the killed child left it, then after the next send and a compaction.
  void CheckAfter(const std::string& where, bool killed) {
    if (killed) ++kills_;
    Expect(where + ", as left", "index files whole", world_.CheckIndexFiles(), killed);
    Expect(where + ", as left", "registry intact", world_.CheckRegistry(), killed);
    Expect(where + ", as left", "items kept, pairs right", world_.CheckItems(), killed);
    Expect(where + ", as left", "a trusted summary of names exact", world_.CheckNameSummaries(), killed);
    // The next send, as a person would run it: its names may be the ones the dead process freed.
    const int probes[] = {world_.MakeFile("C:\\probe\\p1.txt", 300), world_.MakeFile("C:\\probe\\p2", 300),
                          world_.MakeFile("D:\\probe\\p3.txt", 300), world_.MakeFolder("C:\\probe\\Pics.2020", 1, 300),
                          world_.MakeFile("C:\\probe\\p4.txt", 300)};
    RunAction(world_, {Action::kSend, {std::begin(probes), std::end(probes)}}, ui_);
    Expect(where + ", after the next send", "items kept, pairs right after the next send", world_.CheckItems(), killed);
    Expect(where + ", after the next send", "a trusted summary of names exact after the next send",
           world_.CheckNameSummaries(), killed);
    store::CompactIndexFiles();
    Expect(where + ", after a compaction", "index files whole", world_.CheckIndexFiles(), false);
    Expect(where + ", after a compaction", "items kept, pairs right after a compaction", world_.CheckItems(), killed);
  }

  void Expect(const std::string& where, const std::string& invariant, const Faults& faults, bool count) {
    if (count) ++checked_[invariant];
    for (const std::string& fault : faults) {
      ++failures_;
      // Faults of one shape are told once, with how often they were met.
      auto [shape, fresh] = shapes_.try_emplace(Shape(where + ": " + fault), 0, where + ": " + fault);
      ++shape->second.first;
      (void)fresh;
    }
  }

  // A fault's text without the numbers that change from kill to kill.
  static std::string Shape(const std::string& text) {
    std::string shape;
    for (size_t i = 0; i < text.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (shape.empty() || shape.back() != '#') shape += '#';
      } else {
        shape += text[i];
      }
    }
    return shape;
  }

  // Prepares a scenario afresh; returns the work to run in the child.
  std::vector<Action> Prepare(const Scenario& scenario, std::mt19937& random) {
    world_.Reset();
    std::vector<Action> actions = scenario.prepare(world_, random, ui_);
    Faults before = world_.CheckItems();  // also learns where each item lies
    for (const std::string& fault : before) ADD_FAILURE() << scenario.name << ", before: " << fault;
    for (const Action& action : actions) Allow(world_, action);
    return actions;
  }

  void Report() {
    std::printf("%d kills (%d at fault points, %d at random moments); %d faults\n", kills_, point_kills_,
                timed_kills_, failures_);
    for (const auto& [kind, count] : kinds_) std::printf("  killed at a %s point: %d\n", kind.c_str(), count);
    for (const auto& [invariant, count] : checked_) std::printf("  %-45s checked after %d kills\n", invariant.c_str(), count);
    for (const auto& [shape, seen] : shapes_) ADD_FAILURE() << seen.first << " times, e.g. " << seen.second;
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
  BinWorld world_{machine_};
  int kills_ = 0, point_kills_ = 0, timed_kills_ = 0, failures_ = 0;
  std::map<std::string, int> kinds_;
  std::map<std::string, int> checked_;
  std::map<std::string, std::pair<int, std::string>> shapes_;  // shape -> (times, first example)
};

const char* PointName(char point) {
  static const char* names[] = {"write", "flush", "create", "rename", "delete", "registry", "shell info", "file size"};
  int i = point - '0';
  return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "?";
}

TEST_F(KillTest, NoKillLosesAnItemOrItsWayBack) {
  const unsigned seed = static_cast<unsigned>(EnvNumber("EMBERBOX_CRASH_SEED", std::random_device{}()));
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::map<std::string, double> durations;  // microseconds of an uninterrupted run

  // Every fault point an uninterrupted run reaches, in turn.
  for (const Scenario& scenario : kScenarios) {
    for (int n = 1;; ++n) {
      std::vector<Action> actions = Prepare(scenario, random);
      auto start = std::chrono::steady_clock::now();
      Outcome outcome = RunChild(world_, actions, ui_, n, 0);
      if (!outcome.killed) {
        durations[scenario.name] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        CheckAfter(std::string(scenario.name) + ", uninterrupted", false);
        break;
      }
      ++point_kills_;
      ++kinds_[PointName(outcome.point)];
      CheckAfter(std::string(scenario.name) + ", killed at fault point " + std::to_string(n) + " (" +
                     PointName(outcome.point) + ")",
                 true);
      if (n > 2000) {
        ADD_FAILURE() << scenario.name << " never ends";
        break;
      }
    }
  }

  // Random moments, spread over each scenario's run.
  const long wanted = EnvNumber("EMBERBOX_CRASH_KILLS", 0);
  const int per_scenario = wanted > kills_ ? static_cast<int>((wanted - kills_) / std::size(kScenarios)) : 40;
  for (const Scenario& scenario : kScenarios) {
    const double span = std::max(durations[scenario.name], 200.0);
    for (int done = 0, tries = 0; done < per_scenario && tries < 4 * per_scenario; ++tries) {
      std::vector<Action> actions = Prepare(scenario, random);
      const long delay = 1 + static_cast<long>(std::uniform_real_distribution<double>(0, span)(random));
      Outcome outcome = RunChild(world_, actions, ui_, 0, delay);
      if (outcome.killed) {
        ++done;
        ++timed_kills_;
      }
      CheckAfter(std::string(scenario.name) + ", killed after " + std::to_string(delay) + " us", outcome.killed);
    }
  }
  Report();
  EXPECT_EQ(failures_, 0);
}

// Registration killed at every fault point it reaches: each registry write, and the Send To
// shortcut's create, write, flush and rename. What the dead process left must be usable: the registry
// database whole, the shortcut missing or whole (a temporary file of the save may stay behind, hidden
// by its leading dot), and a registration run after it ends exactly where an uninterrupted one does.
TEST(RegistrationKillTest, RegisteringAgainAfterAnyKillGivesTheWholeRegistration) {
  void* module = dlopen(EMBERBOX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto register_server = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr);
  auto fresh_machine = [] {
    auto machine = std::make_unique<testing::TempMachine>();
    testing::MakeHostFolders(machine->Host('C', "SendTo"));
    const std::string folder = "C:\\SendTo";
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "SendTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    return machine;
  };
  testing::RegistryDump whole;
  std::string whole_link;
  {
    auto machine = fresh_machine();
    ASSERT_EQ(register_server(), S_OK);
    whole = testing::DumpRegistry({"HKCR", "HKLM", "HKCU"});
    whole_link = testing::ReadHostFile(machine->Host('C', "SendTo/Emberbox.lnk"));
  }
  std::map<std::string, int> kinds;
  int kills = 0;
  for (int n = 1;; ++n) {
    auto machine = fresh_machine();
    BinWorld world(*machine);
    Outcome outcome = RunInChild([&] { register_server(); }, n, 0);
    if (!outcome.killed) break;
    ++kills;
    ++kinds[PointName(outcome.point)];
    const std::string where = "killed at fault point " + std::to_string(n) + " (" + PointName(outcome.point) + ")";
    for (const std::string& fault : world.CheckRegistry()) ADD_FAILURE() << where << ": " << fault;
    const std::string link = machine->Host('C', "SendTo/Emberbox.lnk");
    if (testing::HostExists(link)) {
      EXPECT_EQ(testing::ReadHostFile(link), whole_link) << where;
    }
    EXPECT_EQ(register_server(), S_OK) << where;
    const testing::RegistryDump again = testing::DumpRegistry({"HKCR", "HKLM", "HKCU"});
    EXPECT_EQ(again, whole) << where << "\n" << testing::DumpDifference(again, whole);
    EXPECT_EQ(testing::ReadHostFile(link), whole_link) << where;
    if (n > 500) {
      ADD_FAILURE() << "registration never ends";
      break;
    }
  }
  std::printf("registration: %d kills\n", kills);
  for (const auto& [kind, count] : kinds) std::printf("  killed at a %s point: %d\n", kind.c_str(), count);
  EXPECT_GT(kinds["registry"], 50);
  EXPECT_EQ(kinds["rename"], 1);  // the shortcut's
  dlclose(module);
}

}  // namespace
}  // namespace emberbox::crash
