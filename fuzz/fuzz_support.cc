/*
 * Makes one temporary machine per process, first pointing TMPDIR at /dev/shm when TMPDIR is unset
 * and that folder is writable, and reads an input's parts from its front, giving zero or empty
 * once it runs out.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

namespace emberbox::fuzz {

namespace {

bool PreferMemoryFolder() {
  if (std::getenv("TMPDIR") || access("/dev/shm", W_OK) != 0) return false;
  setenv("TMPDIR", "/dev/shm", 1);
  return true;
}

}  // namespace

testing::TempMachine& Machine() {
  // Set up before the machine below, so TMPDIR is already set when the machine is made.
  [[maybe_unused]] static const bool in_memory = PreferMemoryFolder();
  static testing::TempMachine machine;
  return machine;
}

std::uint8_t InputReader::Byte() {
  if (rest_.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return byte;
}

std::uint16_t InputReader::Word() {
  const std::uint16_t low = Byte();
  // Low byte first: 0x34 then 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::uint32_t InputReader::DoubleWord() {
  const std::uint32_t low = Word();
  return low | (std::uint32_t{Word()} << 16);
}

std::string_view InputReader::Take(size_t length) {
  const std::string_view piece = rest_.substr(0, length);
  rest_.remove_prefix(piece.size());
  return piece;
}

std::string_view InputReader::Rest() { return Take(rest_.size()); }

}  // namespace emberbox::fuzz
