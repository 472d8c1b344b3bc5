// Several processes working on the same bins at once: four senders of 1,000 items each, sending through
// the host's export in sends of many items, a compactor in a loop and a restorer taking items back out
// while the senders still come in (so the names it frees are handed out again at once), and a person
// putting files into the bin folder by hand under the next stored names and deleting some again.
// Afterwards no item and no pair is lost, nothing put in by hand is replaced, no stored name is
// recorded twice, and every pair names its own item.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <cstdio>
#include <gtest/gtest.h>
#include <set>

#include "crash/bin_world.h"
#include "intake/send_to_bin.h"
#include "platform/files/paths.h"
#include "restore/restore_items.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/index_file.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::crash {
namespace {

constexpr int kSenders = 4;
constexpr int kItemsPerSender = 1000;
constexpr int kItemsPerSend = 100;

// Runs `body` in a child process; returns its pid.
template <typename Body>
pid_t Spawn(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The child's exit status, or 100 + its signal.
int Reap(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ConcurrencyTest, SendersACompactorAndARestorerLoseNothing) {
  testing::TempMachine machine;
  machine.AddDrive('D');
  testing::ScriptedUi ui;
  BinWorld world(machine);
  world.Reset();

  // Each sender's items: files on both drives, some without an extension, some folders; names that
  // repeat between senders, so that their stored names collide.
  std::vector<std::vector<int>> sent(kSenders);
  std::set<std::string> to_restore;  // original paths the restorer takes back
  for (int s = 0; s < kSenders; ++s) {
    for (int i = 0; i < kItemsPerSender; ++i) {
      const std::string folder = std::string(i % 4 == 3 ? "D" : "C") + ":\\s" + std::to_string(s) + "\\";
      const std::string name = "f" + std::to_string(i);
      int id = i % 50 == 0   ? world.MakeFolder(folder + name + ".dir", 2, 64)
               : i % 10 == 0 ? world.MakeFile(folder + name, 64)
                             : world.MakeFile(folder + name + ".txt", 64);
      sent[s].push_back(id);
      if (s < 2 && i % 5 == 1) to_restore.insert(world.item(id).original);
    }
  }
  const std::string stop = machine.root() + "/senders-done";

  std::vector<pid_t> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.push_back(Spawn([&, s] {
      for (int first = 0; first < kItemsPerSender; first += kItemsPerSend) {
        std::string buffer;
        for (int i = first; i < first + kItemsPerSend; ++i) buffer += world.item(sent[s][i]).original + '\0';
        buffer += '\0';
        buffer.resize(kItemsPerSend * 260 + 2, '\0');
        intake::ExtPreparateData(buffer.data(), kItemsPerSend, true);
      }
      return 0;
    }));
  }
  const std::string compactions = machine.root() + "/compactions";
  pid_t compactor = Spawn([&] {
    int runs = 0;
    while (!testing::HostExists(stop)) {
      store::CompactIndexFiles();
      ++runs;
    }
    testing::WriteHostFile(compactions, std::to_string(runs));
    return 0;
  });
  const std::string restored = machine.root() + "/restored";
  pid_t restorer = Spawn([&] {
    // Takes back whatever of its items the bin lists, over and over, until the senders are done and
    // nothing of them is left in the bin.
    int done = 0;
    for (bool last = false;;) {
      const bool senders_done = testing::HostExists(stop);
      std::vector<restore::RestoreItem> items;
      for (const store::BinPair& pair : store::ListBinPairs()) {
        if (to_restore.count(pair.original_path)) items.push_back({pair.original_path, pair.stored_path});
      }
      for (restore::RestoreOutcome outcome : restore::RestoreItems(items)) done += outcome == restore::RestoreOutcome::kRestored;
      if (items.empty()) usleep(2000);
      if (last) break;
      last = senders_done;
    }
    testing::WriteHostFile(restored, std::to_string(done));
    return 0;
  });

  // A person working in the bin folder by hand meanwhile: putting in files under stored names a little
  // ahead of the senders (names a sender's summary takes for free), and deleting some of them again.
  // Only names no pair names: a file put in under the name of a pair left by a restored item would be
  // listed as that item, as it would be without any sender.
  const std::string hand_log = machine.root() + "/by-hand";
  const std::string bin = machine.Host('C', "EMBERIZE");
  pid_t person = Spawn([&] {
    std::string made;
    for (int round = 0; !testing::HostExists(stop) && round < 400; ++round) {
      int highest = 0;
      auto consider = [&highest](std::string_view name) {
        if (name.size() > 5 && name[0] == 'C' && name.ends_with(".txt") && std::isdigit(static_cast<unsigned char>(name[1]))) {
          highest = std::max(highest, std::atoi(std::string(name.substr(1)).c_str()));
        }
      };
      for (const auto& entry : std::filesystem::directory_iterator(bin)) consider(entry.path().filename().string());
      const std::string index = testing::ReadHostFile(bin + "/info.shr");
      for (size_t at = index.find("EMBERIZE\\"); at != std::string::npos; at = index.find("EMBERIZE\\", at + 1)) {
        const size_t start = at + 9;
        consider(std::string_view(index).substr(start, index.find('\r', start) - start));
      }
      const std::string name = "C" + std::to_string(highest + 1 + round % 3) + ".txt";
      const int fd = open((bin + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        const std::string content = "by hand " + name;
        (void)!write(fd, content.data(), content.size());
        close(fd);
        // A pair that came meanwhile for an item moved in and restored at once would list the file.
        const bool named = testing::ReadHostFile(bin + "/info.shr").find("EMBERIZE\\" + name + "\r") != std::string::npos;
        if (round % 4 == 0 || named) {
          unlink((bin + "/" + name).c_str());  // deleted again beside a running send
        } else {
          made += name + "\n";
        }
      }
      usleep(3000);
    }
    testing::WriteHostFile(hand_log, made);
    return 0;
  });

  for (pid_t pid : senders) EXPECT_EQ(Reap(pid), 0);
  testing::WriteHostFile(stop, "");
  EXPECT_EQ(Reap(person), 0);
  // Nothing the person put in was replaced by an item.
  int by_hand = 0;
  const std::string log = testing::ReadHostFile(hand_log);
  for (std::string_view rest = log; !rest.empty(); ++by_hand) {
    const std::string name(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(name.size() + 1);
    EXPECT_EQ(testing::ReadHostFile(bin + "/" + name), "by hand " + name);
  }
  std::printf("%d files put into the bin folder by hand meanwhile\n", by_hand);
  EXPECT_GT(by_hand, 0);
  EXPECT_EQ(Reap(compactor), 0);
  EXPECT_EQ(Reap(restorer), 0);
  const int runs = std::stoi(testing::ReadHostFile(compactions));
  const int taken_back = std::stoi(testing::ReadHostFile(restored));
  std::printf("%d items sent by %d processes, %d compactions, %d items restored meanwhile\n",
              kSenders * kItemsPerSender, kSenders, runs, taken_back);
  EXPECT_GT(runs, 1);
  EXPECT_EQ(taken_back, static_cast<int>(to_restore.size()));

  // Every item lies where it was or in the bin under a pair that names it, and nothing else is listed.
  for (const std::string& fault : world.CheckItems()) ADD_FAILURE() << fault;
  for (const std::string& fault : world.CheckIndexFiles()) ADD_FAILURE() << fault;
  for (const std::string& fault : world.CheckRegistry()) ADD_FAILURE() << fault;
  int in_bin = 0, back = 0;
  for (const Item& item : world.items()) {
    const bool restored_item = to_restore.count(item.original) > 0;
    EXPECT_EQ(item.stored.empty(), restored_item) << item.original;
    (item.stored.empty() ? back : in_bin) += 1;
  }
  EXPECT_EQ(back, static_cast<int>(to_restore.size()));

  // Every pair of the index files, live or not, records a stored name once: no item was ever sent
  // under a name that a pair still named.
  const size_t listed = store::ListBinPairs().size();
  EXPECT_EQ(listed, static_cast<size_t>(in_bin));
  for (char drive : store::GetFixedDrives()) {
    store::IndexLines index;
    ASSERT_TRUE(store::LoadIndexLines(store::IndexFilePath(drive), &index));
    std::set<std::string> names;
    for (size_t i = 1; i < index.lines.size(); i += 2) {
      EXPECT_TRUE(names.insert(platform::FoldCase(index.lines[i])).second) << "recorded twice: " << index.lines[i];
    }
  }
}

}  // namespace
}  // namespace emberbox::crash
