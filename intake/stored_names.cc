#include "intake/stored_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/files/find_file.h"
#include "platform/files/paths.h"

namespace emberbox::intake {

namespace {

std::string Key(char letter, std::string_view extension) {
  return platform::FoldCase(std::string(1, letter)) + platform::FoldCase(extension);
}

}  // namespace

std::string_view StoredExtension(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

StoredNames::StoredNames(const std::string& bin_folder) {
  platform::VisitFolderNames(bin_folder, [this](std::string_view name) { Taken(name); });
}

void StoredNames::Taken(std::string_view name) {
  // Only names of the stored form can be handed out: a letter, a counter without leading zeros, and
  // nothing or one dotted extension.
  if (name.size() < 2 || !std::isdigit(static_cast<unsigned char>(name[1])) || name[1] == '0') return;
  size_t end = 1;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  std::string_view extension = name.substr(end);
  if (!extension.empty() && (extension[0] != '.' || extension.find('.', 1) != std::string_view::npos)) return;
  if (end - 1 > 9) return;  // beyond any counter a bin reaches
  unsigned long counter = 0;
  std::from_chars(name.data() + 1, name.data() + end, counter);
  used_[Key(name[0], extension)].Add(counter);
}

void StoredNames::Counters::Add(unsigned long counter) {
  if (counter >= kDense) {
    sparse.insert(counter);
    return;
  }
  if (counter >= dense.size()) dense.resize(std::max<size_t>(counter + 1, dense.size() * 2));
  dense[counter] = true;
}

std::string StoredNames::Choose(std::string_view path) {
  std::string_view extension = StoredExtension(path);
  const std::string key = Key(path[0], extension);
  const auto& used = used_[key];
  unsigned long& lowest = lowest_.try_emplace(key, 1).first->second;
  while (used.Has(lowest)) ++lowest;
  return std::string(1, path[0]) + std::to_string(lowest) + std::string(extension);
}

}  // namespace emberbox::intake
