#include "platform/files/name_table.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <set>
#include <string>

namespace emberbox::platform {
namespace {

// The table against a plain set of exact names, through a long run of adds and removes that makes it
// grow, fill with removed marks and give their text back.
TEST(NameTableTest, AgreesWithASetThroughGrowthAndRemoval) {
  NameTable table;
  std::set<std::string> names;
  auto check = [&](const std::string& probe) {
    std::string smallest;
    for (const std::string& name : names) {
      if (name.size() == probe.size() && strcasecmp(name.c_str(), probe.c_str()) == 0) {
        smallest = name;
        break;  // the set is in byte order
      }
    }
    EXPECT_EQ(table.Smallest(probe), smallest) << probe;
    EXPECT_EQ(table.Contains(probe), !smallest.empty()) << probe;
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; ++i) {
      std::string name = "C" + std::to_string(i) + (i % 3 == 0 ? ".TXT" : ".txt");
      table.Add(name);
      names.insert(name);
      if (i % 7 == 0) {
        table.Add("c" + std::to_string(i) + ".txt");  // another case of a name
        names.insert("c" + std::to_string(i) + ".txt");
      }
    }
    table.Add("C1.txt");  // an exact name is kept once
    for (int i = 0; i < 3000; i += 2) {
      std::string name = "C" + std::to_string(i) + (i % 3 == 0 ? ".TXT" : ".txt");
      table.Remove(name);
      names.erase(name);
    }
    table.Remove("never.there");
    EXPECT_EQ(table.size(), names.size());
    for (const char* probe : {"c0.txt", "C7.TXT", "c14.txt", "C21.Txt", "c1.txt", "C2999.TXT", "never.there", ""}) {
      check(probe);
    }
  }
  std::multiset<std::string> visited;
  table.ForEach([&](std::string_view name) { visited.emplace(name); });
  EXPECT_EQ(visited, std::multiset<std::string>(names.begin(), names.end()));
}

}  // namespace
}  // namespace emberbox::platform
