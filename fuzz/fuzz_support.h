// What the fuzz targets share: a check that stops the run, one temporary machine per fuzzing process,
// and a reader that takes the parts of one input in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/temp_machine.h"

// Stops the run when a property of the reader does not hold: libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace emberbox::fuzz {

// The temporary machine of this process (drive C: fixed), made at the first call and removed when the
// process exits. Made once, not per input, so that a target runs fast. When TMPDIR is not set it
// lies in /dev/shm (when that can be written), where the registry's syncs cost little.
testing::TempMachine& Machine();

// The parts of one input, taken from its front: small numbers and flags first, then pieces of text,
// the rest last. Past the end every part is zero or empty, so any input is a valid one.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte();
  std::uint16_t Word();       // little-endian
  std::uint32_t DoubleWord(); // little-endian
  bool Flag() { return Byte() & 1; }
  // A piece of `length` bytes (fewer at the end).
  std::string_view Take(size_t length);
  // A piece whose length is the next byte, at most `longest`.
  std::string_view Piece(size_t longest) { return Take(Byte() % (longest + 1)); }
  // What is left.
  std::string_view Rest();

 private:
  std::string_view rest_;
};

}  // namespace emberbox::fuzz
