/*
 * Converts points between two windows' coordinates through an origin function installed at run
 * time and held atomically, so setting and reading it take no lock.
 */
#include "platform/windows/window_places.h"

#include <atomic>

#include "platform/com/drop_files.h"

namespace {

std::atomic<bool (*)(HWND, LONG*, LONG*)> origin_source{nullptr};

void OriginOf(HWND window, LONG* x, LONG* y) {
  *x = *y = 0;
  bool (*origin)(HWND, LONG*, LONG*) = origin_source.load();
  if (window && origin && !origin(window, x, y)) *x = *y = 0;
}

}  // namespace

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  LONG from_x, from_y, to_x, to_y;
  OriginOf(from, &from_x, &from_y);
  OriginOf(to, &to_x, &to_y);
  const LONG dx = from_x - to_x, dy = from_y - to_y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Each offset keeps only its low 16 bits: dx = -100 gives 0xFF9C in the low word, which reads
  // back as -100 when taken as a signed short.
  return static_cast<int>((static_cast<DWORD>(dx) & 0xFFFF) | (static_cast<DWORD>(dy) & 0xFFFF) << 16);
}

namespace emberbox::platform {

void SetWindowOriginSource(bool (*origin)(HWND window, LONG* x, LONG* y)) { origin_source.store(origin); }

}  // namespace emberbox::platform
